// See http_response.h.
#include "serve/http_response.h"

namespace stackmere::serve {

// Builds replies and writes a reply's status and headers as the text that goes ahead of its body;
// the body itself is left out of that text.
HttpResponse HttpResponse::with_body(int status, std::string_view type, std::string body) {
  HttpResponse response;
  response.status = status;
  response.set("Content-Type", std::string(type));
  response.body = std::move(body);
  return response;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    // An unlisted status still gets a complete status line: 418 becomes "HTTP/1.1 418 Unknown".
    default: return "Unknown";
  }
}

std::string serialize_head(const HttpResponse& response, long long content_length, bool close) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " ";
  head += reason_phrase(response.status);
  head += "\r\n";
  // Headers go out in the order they were set. set() appends, so a name set twice is sent twice.
  for (const auto& [name, value] : response.headers) {
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }
  // A length of 0 still writes the header, so an empty body is announced as such.
  if (content_length >= 0) head += "Content-Length: " + std::to_string(content_length) + "\r\n";
  if (close) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

}  // namespace stackmere::serve
