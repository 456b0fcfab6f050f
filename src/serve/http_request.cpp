// See http_request.h.
#include "serve/http_request.h"

#include <charconv>

#include "page_serving/percent_decoding.h"

namespace stackmere::serve {
namespace {

// Folds only A to Z, whatever the locale; a byte above 0x7f passes through unchanged.
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Strips only spaces and tabs, so a stray CR or LF stays in the value for the header check to
// refuse. The result is a view into the caller's text.
std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

// Whether `list` (a comma-separated header value) holds `token`.
bool list_contains(std::string_view list, std::string_view token) {
  // For "keep-alive, Close" the first round compares "keep-alive", the second " Close" trimmed.
  // Without a comma the rest of the list is the last item.
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = trim_ows(list.substr(0, comma));
    if (equals_ignoring_case(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Builds a fresh result, so a refused head never hands back a half-filled request.
HeadParse fail(HeadStatus status, std::string error) {
  HeadParse parse;
  parse.status = status;
  parse.error = std::move(error);
  return parse;
}

}  // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// The pointer leads into `headers` and holds only while that vector is left unchanged.
const std::string* HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name)) return &value;
  }
  return nullptr;
}

std::string_view HttpRequest::path() const {
  std::string_view view = target;
  return view.substr(0, view.find('?'));
}

std::optional<std::string> HttpRequest::query_param(std::string_view key) const {
  std::string_view view = target;
  size_t question = view.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = view.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    size_t eq = pair.find('=');
    // Pairs are split before decoding, so an encoded '&' or '=' stays inside its value. The key is
    // compared as sent, case included; the first match wins, and a key without '=' yields the
    // decoding of empty text.
    if (pair.substr(0, eq) == key) {
      return percent_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

bool HttpRequest::keep_alive() const {
  const std::string* connection = header("Connection");
  // In HTTP/1.1 "close" wins even when "keep-alive" is listed beside it.
  if (minor_version >= 1) return !(connection && list_contains(*connection, "close"));
  return connection && list_contains(*connection, "keep-alive");
}

HeadParse parse_request_head(std::string_view buffer, size_t max_head_size) {
  size_t end = buffer.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    // Without this check a head that never ends could grow the buffer without bound. Exactly
    // `max_head_size` bytes still count as incomplete.
    if (buffer.size() > max_head_size) return fail(HeadStatus::TooLarge, "request head too large");
    return {};
  }
  size_t head_size = end + 4;
  // Measures the head alone, since the buffer may already hold body bytes behind it.
  if (head_size > max_head_size) return fail(HeadStatus::TooLarge, "request head too large");

  HeadParse parse;
  HttpRequest& request = parse.request;
  // Keeping the last line's CRLF means the searches below always find a line end. "GET / HTTP/1.1"
  // with no headers gives 16 bytes here, and nothing is left once the request line is taken off.
  std::string_view head = buffer.substr(0, end + 2);  // every line with its CRLF

  size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  head.remove_prefix(line_end + 2);

  // request-line = method SP request-target SP HTTP-version
  size_t sp1 = line.find(' ');
  // A missing first space carries over into `sp2`, so one test covers both. Exactly two spaces may
  // occur: "GET  / HTTP/1.1" has them at 3, 4 and 6 and is refused.
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    return fail(HeadStatus::Malformed, "malformed request line");
  }
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (!is_token(method) || target.empty() || target.front() != '/') {
    return fail(HeadStatus::Malformed, "malformed request line");
  }
  for (char c : target) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be refused
    // as control characters, whereas here they are let through.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return fail(HeadStatus::Malformed, "malformed request target");
  }
  if (version == "HTTP/1.1") {
    request.minor_version = 1;
  } else if (version == "HTTP/1.0") {
    request.minor_version = 0;
  } else {
    return fail(HeadStatus::Malformed, "unsupported HTTP version");
  }
  request.method = std::string(method);
  request.target = std::string(target);

  std::optional<uint64_t> content_length;
  while (!head.empty()) {
    line_end = head.find("\r\n");
    line = head.substr(0, line_end);
    head.remove_prefix(line_end + 2);
    size_t colon = line.find(':');
    // The name must be a token right up to the colon, so an empty name or a space before the colon
    // is refused too.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) {
      return fail(HeadStatus::Malformed, "malformed header line");  // also refuses folded lines
    }
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_ows(line.substr(colon + 1));
    for (char c : value) {
      if (c == '\r' || c == '\n' || c == '\0') return fail(HeadStatus::Malformed, "malformed header value");
    }
    if (equals_ignoring_case(name, "Content-Length")) {
      uint64_t length = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
      // The number must fill the whole value: "1x" stops early, "-1" has no digit to start on, and
      // a length beyond 64 bits reports an error.
      if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
        return fail(HeadStatus::Malformed, "invalid Content-Length");
      }
      // Two different lengths would leave it unclear where the body ends and the next request
      // begins.
      if (content_length && *content_length != length) return fail(HeadStatus::Malformed, "conflicting Content-Length");
      content_length = length;
    }
    // Refused whatever its value, and even beside a valid Content-Length.
    if (equals_ignoring_case(name, "Transfer-Encoding")) {
      return fail(HeadStatus::Unsupported, "Transfer-Encoding request bodies are not supported");
    }
    request.headers.emplace_back(std::string(name), std::string(value));
  }

  parse.status = HeadStatus::Complete;
  parse.head_size = head_size;
  // No Content-Length means no body. How large a body may be is left to the caller.
  parse.content_length = static_cast<size_t>(content_length.value_or(0));
  return parse;
}

}  // namespace stackmere::serve
