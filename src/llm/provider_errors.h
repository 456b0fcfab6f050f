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

namespace stackmere::llm {

// The longest detail taken from an error body without an "error" member,
// counted in Unicode scalar values.
inline constexpr size_t kRefusalDetailChars = 300;

// "404 Not Found"; a status without a standard reason phrase gets
// "<unknown status code>" after its number.
std::string status_line(long status);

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

// Whether `host` (as http::ParsedUrl::host() gives it) is this machine's own:
// "localhost", "127.0.0.1", "0.0.0.0" or "[::1]".
bool is_local_host(std::string_view host);

// The ways a request can fail without a usable response, as the client
// tells them apart.
enum class TransportFault {
  Builder,   // the request could not be made (a header value that is not allowed)
  Connect,   // name resolution, refused or unreachable, TLS handshake, connect time-out
  Send,      // sending or waiting for the response head failed or timed out
  Body,      // reading the body failed or timed out
  Redirect,  // too many redirects, or one that could not be followed
  Decode,    // a body read as JSON is not JSON
};

// The client's own description of a fault: "builder error", "error sending
// request", "request or response body error", "error decoding response body",
// "error following redirect"; all but the first end with " for url ({url})".
std::string fault_description(TransportFault fault, const http::ParsedUrl& url);

// The Model error of a transport failure of a request to `url`: for a
// connection failure the local-server or provider text chosen by the host,
// otherwise fault_description.
AppError transport_error_message(TransportFault fault, const http::ParsedUrl& url);

}  // namespace stackmere::llm
