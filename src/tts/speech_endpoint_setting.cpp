// The read-aloud endpoint setting; see speech_endpoint_setting.h.
#include "tts/speech_endpoint_setting.h"

#include "http/endpoint_url.h"
#include "translation/web_service_hosts.h"

namespace stackmere::tts {
namespace {

// `host` as ParsedUrl serialises it: lower case, IPv4 dotted, IPv6 bracketed.
bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // A serialised IPv4 host is digits and dots only; "127.example.com" is a name.
  if (host.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  return host.rfind("127.", 0) == 0;
}

AppError bad_setting(std::string_view why) {
  return AppError::invalid_input(std::string(kSpeechUrlVariable) + ": " + std::string(why));
}

}  // namespace

Result<std::string> speech_base_url_setting(std::optional<std::string_view> value) {
  if (!value || value->empty()) return std::string(translation::kPublicReadAloudBaseUrl);
  auto parsed = http::parse_absolute_url(*value);
  if (!parsed.ok()) return bad_setting("not an absolute URL");
  const http::ParsedUrl& url = parsed.value();
  if (url.scheme() == "https") return std::string(*value);
  if (url.scheme() != "http") return bad_setting("the scheme must be http or https");
  if (!is_loopback_host(url.host())) return bad_setting("plain http is allowed only for a loopback host");
  return std::string(*value);
}

}  // namespace stackmere::tts
