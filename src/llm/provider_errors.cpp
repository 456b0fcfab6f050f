// Refusal and transport texts of the provider client.
#include "llm/provider_errors.h"

#include "base/unicode_text.h"

namespace stackmere::llm {

std::string provider_error_message(const Json& error) {
  if (error.is_object()) {
    auto message = error.find("message");
    if (message != error.end() && message->is_string()) return message->get<std::string>();
  }
  return dump_json(error);
}

Status check_response_status(long status, std::string_view body) {
  if (status >= 200 && status <= 299) return {};
  std::string readable = text::utf8_lossy(body);
  std::string detail;
  Json parsed = Json::parse(readable, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded() && parsed.is_object() && parsed.contains("error")) {
    detail = provider_error_message(parsed["error"]);
  } else {
    detail = text::utf8_lossy(readable, kRefusalDetailChars);
  }
  if (text::is_blank(detail)) detail = http::status_line(status);
  return AppError::model("provider refused the request: " + detail);
}

AppError transport_error_message(http::TransportFault fault, const http::ParsedUrl& url) {
  if (fault == http::TransportFault::Connect) {
    return AppError::model(http::is_local_host(url.host())
                               ? "could not reach the model server — is Ollama or LM Studio running?"
                               : "could not reach the provider — check the endpoint and your connection");
  }
  return AppError::model(http::fault_description(fault, url));
}

}  // namespace stackmere::llm
