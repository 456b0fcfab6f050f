// Refusal and transport texts of the provider client.
#include "llm/provider_errors.h"

#include <algorithm>
#include <utility>

#include "base/unicode_text.h"

namespace stackmere::llm {

namespace {

// The registered reason phrases (IANA HTTP status code registry).
constexpr std::pair<long, std::string_view> kReasonPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// Decodes `bytes` as UTF-8 with U+FFFD for invalid sequences, keeping at most
// `max_chars` scalar values (all of them when max_chars is npos).
std::string lossy_utf8(std::string_view bytes, size_t max_chars = std::string::npos) {
  std::string out;
  out.reserve(std::min(bytes.size(), max_chars == std::string::npos ? bytes.size() : max_chars * 4));
  size_t i = 0, count = 0;
  while (i < bytes.size() && count < max_chars) {
    text::append_utf8(out, text::next_code_point(bytes, i));
    ++count;
  }
  return out;
}

bool is_blank(std::string_view s) { return text::trim(s).empty(); }

}  // namespace

std::string status_line(long status) {
  for (const auto& [code, phrase] : kReasonPhrases) {
    if (code == status) return std::to_string(status) + " " + std::string(phrase);
  }
  return std::to_string(status) + " <unknown status code>";
}

std::string provider_error_message(const Json& error) {
  if (error.is_object()) {
    auto message = error.find("message");
    if (message != error.end() && message->is_string()) return message->get<std::string>();
  }
  return dump_json(error);
}

Status check_response_status(long status, std::string_view body) {
  if (status >= 200 && status <= 299) return {};
  std::string text = lossy_utf8(body);
  std::string detail;
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded() && parsed.is_object() && parsed.contains("error")) {
    detail = provider_error_message(parsed["error"]);
  } else {
    detail = lossy_utf8(text, kRefusalDetailChars);
  }
  if (is_blank(detail)) detail = status_line(status);
  return AppError::model("provider refused the request: " + detail);
}

bool is_local_host(std::string_view host) {
  return host == "localhost" || host == "127.0.0.1" || host == "0.0.0.0" || host == "[::1]";
}

std::string fault_description(TransportFault fault, const http::ParsedUrl& url) {
  std::string text;
  switch (fault) {
    case TransportFault::Builder: return "builder error";
    case TransportFault::Connect:
    case TransportFault::Send: text = "error sending request"; break;
    case TransportFault::Body: text = "request or response body error"; break;
    case TransportFault::Redirect: text = "error following redirect"; break;
    case TransportFault::Decode: text = "error decoding response body"; break;
  }
  return text + " for url (" + url.href() + ")";
}

AppError transport_error_message(TransportFault fault, const http::ParsedUrl& url) {
  if (fault == TransportFault::Connect) {
    return AppError::model(is_local_host(url.host())
                               ? "could not reach the model server — is Ollama or LM Studio running?"
                               : "could not reach the provider — check the endpoint and your connection");
  }
  return AppError::model(fault_description(fault, url));
}

}  // namespace stackmere::llm
