// Replies of serve mode: a status, headers and (for small replies) a body,
// and the text of a reply head on the wire.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stackmere::serve {

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  HttpResponse& set(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  // A reply whose body is `body` with Content-Type `type`.
  static HttpResponse with_body(int status, std::string_view type, std::string body);
};

// The reason phrase for the statuses serve mode sends ("OK", "Forbidden"...).
std::string_view reason_phrase(int status);

// "HTTP/1.1 <status> <reason>\r\n", the headers, then, when
// `content_length` is given (not -1), a Content-Length header, and the
// blank line. Keep-alive is HTTP/1.1's default; `close` adds
// "Connection: close".
std::string serialize_head(const HttpResponse& response, long long content_length, bool close);

}  // namespace stackmere::serve
