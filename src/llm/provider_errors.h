// The texts of failed requests to the model endpoint: a refusal (a status
// outside 200-299 and the provider's error body), a transport failure (no
// response, judged by the host the request went to), and the provider's error
// object. Every function returns or produces a Model AppError; none of them
// sees the API key, so no key can reach an error text from here.
//
// What this file deliberately does not do: send requests or decide which
// transport failure happened (provider_client.cpp does).
//
// Threading: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json.h"
#include "http/endpoint_url.h"
#include "http/transport_fault.h"

namespace stackmere::llm {

// The longest detail taken from an error body without an "error" member,
// counted in Unicode scalar values.
inline constexpr size_t kRefusalDetailChars = 300;

// The text of a provider's error member: its "message" when that is a JSON
// string, otherwise the member written as compact JSON (a bare string keeps
// its quotes).
std::string provider_error_message(const Json& error);

// The status check of a whole response. A status from 200 to 299 passes.
// Otherwise the body (UTF-8, invalid sequences replaced by U+FFFD) gives the
// detail: the "error" member of a JSON object through provider_error_message,
// else its first kRefusalDetailChars characters; a blank detail becomes the
// status line. Failure: Model "provider refused the request: {detail}".
Status check_response_status(long status, std::string_view body);

// The Model error of a transport failure of a request to `url`: for a
// connection failure the local-server or provider text chosen by the host,
// otherwise http::fault_description.
AppError transport_error_message(http::TransportFault fault, const http::ParsedUrl& url);

}  // namespace stackmere::llm
