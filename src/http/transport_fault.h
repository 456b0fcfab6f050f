// How an outbound request failed without a usable response, and the texts
// the clients give such failures: the kinds of transport fault, the rule
// that tells a connection that was never made from a broken request, the
// status line of a response and whether a host is this machine's own.
//
// What this file deliberately does not do: choose a request's error kind or
// the wording a caller puts around these texts (the model client and the web
// services client each do).
//
// Threading: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

#include "http/endpoint_url.h"

namespace stackmere::http {

// The ways a request can fail without a usable response, as the clients
// tell them apart.
enum class TransportFault {
  Builder,   // the request could not be made (a header value that is not allowed)
  Connect,   // name resolution, refused or unreachable, TLS handshake, connect time-out
  Send,      // sending or waiting for the response head failed or timed out
  Body,      // reading the body failed or timed out
  Redirect,  // too many redirects, or one that could not be followed
  Decode,    // a body read as JSON is not JSON
};

// Whether a libcurl result code (a CURLcode) means the connection was never
// made (name lookup, connect, TLS handshake or certificate), so the failure
// reads as a connection failure rather than a broken request.
bool is_connect_phase_code(int curl_code);

// The client's own description of a fault: "builder error", "error sending
// request", "request or response body error", "error decoding response body",
// "error following redirect"; all but the first end with " for url ({url})",
// the URL shown without any credentials it carries.
std::string fault_description(TransportFault fault, const ParsedUrl& url);

// "404 Not Found"; a status without a standard reason phrase gets
// "<unknown status code>" after its number.
std::string status_line(long status);

// The text for a response whose status is from 400 to 599: "HTTP status
// client error (404 Not Found) for url (...)", or "server error" for 5xx.
std::string failed_status_description(long status, const ParsedUrl& url);

// Whether `host` (as ParsedUrl::host() gives it) is this machine's own:
// "localhost", "127.0.0.1", "0.0.0.0" or "[::1]".
bool is_local_host(std::string_view host);

}  // namespace stackmere::http
