// HTTP/1.1 request heads for serve mode: the request line and headers of one
// request, parsed from the bytes received so far. Bodies are framed by
// Content-Length only; chunked request bodies are refused, since no client of
// serve mode (the page's fetch, test tools) sends them.
//
// Pure parsing: no sockets, no allocation beyond the returned request.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stackmere::serve {

struct HttpRequest {
  std::string method;   // as sent, e.g. "GET"
  std::string target;   // the request target, e.g. "/ipc/list_cards?x=1"
  int minor_version = 1;  // HTTP/1.<minor>
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed
  std::string body;

  // The first header named `name` (case-insensitive), or null.
  const std::string* header(std::string_view name) const;
  // The target before any '?' (still percent-encoded).
  std::string_view path() const;
  // The percent-decoded value of query parameter `key`, or nullopt.
  std::optional<std::string> query_param(std::string_view key) const;
  // Whether the connection stays open after the reply (HTTP/1.1 unless
  // "Connection: close"; HTTP/1.0 only with "Connection: keep-alive").
  bool keep_alive() const;
};

enum class HeadStatus {
  Incomplete,   // the blank line ending the head has not arrived yet
  Complete,     // `request` and `head_size` / `content_length` are set
  Malformed,    // answer 400 and close
  TooLarge,     // the head exceeds the limit: answer 431 and close
  Unsupported,  // a Transfer-Encoding body: answer 501 and close
};

struct HeadParse {
  HeadStatus status = HeadStatus::Incomplete;
  HttpRequest request;        // body still empty
  size_t head_size = 0;       // bytes of `buffer` the head took, blank line included
  size_t content_length = 0;  // bytes of body that follow the head
  std::string error;          // why, for Malformed / Unsupported
};

// Parses the head at the start of `buffer`. Lines end in CRLF; header names
// are tokens; a repeated Content-Length must repeat the same value.
HeadParse parse_request_head(std::string_view buffer, size_t max_head_size);

// Case-insensitive comparison of ASCII text (header names, tokens).
bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace stackmere::serve
