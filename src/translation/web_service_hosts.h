// Where the public web services live: the base URLs of the web translation
// endpoint and of the web read-aloud endpoint. The program uses the public
// hosts unless the environment names others at start-up
// (STACKMERE_TRANSLATE_URL, STACKMERE_SPEECH_URL); a test may point either at another server
// (tests use fakes on 127.0.0.1) for as long as a ScopedWebServiceHosts
// lives. The fixed paths ("/translate_a/single", "/translate_tts") are
// appended to whatever base is in force. Plain http is accepted only for a
// loopback host, so the selected text never crosses a network in clear.
//
// Threading: reads and replacements may come from any thread; one mutex
// guards the pair and is held only to copy it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "http/endpoint_url.h"

namespace stackmere::translation {

inline constexpr std::string_view kPublicTranslationBaseUrl = "https://translate.googleapis.com";
inline constexpr std::string_view kPublicReadAloudBaseUrl = "https://translate.google.com";

struct WebServiceHosts {
  std::string translation_base_url{kPublicTranslationBaseUrl};
  std::string read_aloud_base_url{kPublicReadAloudBaseUrl};
};

// The environment variable naming the web translation endpoint's base URL.
inline constexpr const char* kTranslateUrlVariable = "STACKMERE_TRANSLATE_URL";
// The environment variable naming the web read-aloud endpoint's base URL.
inline constexpr const char* kSpeechUrlVariable = "STACKMERE_SPEECH_URL";

// Reads one environment variable; answers nullptr when it is unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The hosts the environment asks for: each base URL from its variable when
// that is set and not blank (trimmed of white space), else the public host.
// The value is not checked here; a base that is no usable service URL makes
// every request to that service fail with web_service_url's text (it never
// falls back to the public host). Reads the environment only.
WebServiceHosts web_service_hosts_from_environment(const EnvironmentLookup& lookup);

// `base_url` parsed, when requests may be sent under it (the scheme rule of
// web_service_url below). Failure: `kind` with "invalid service URL: " and
// the reason.
Result<http::ParsedUrl> check_web_service_base(std::string_view base_url, ErrorKind kind);

// Puts `hosts` in force for the rest of the process (start-up calls it once,
// before any command is served).
void use_web_service_hosts(WebServiceHosts hosts);

// The base URLs in force now.
WebServiceHosts current_web_service_hosts();

// Puts `hosts` in force until destroyed, then restores what was there before.
// Scopes must end in the reverse order of their start.
class ScopedWebServiceHosts {
 public:
  explicit ScopedWebServiceHosts(WebServiceHosts hosts);
  ~ScopedWebServiceHosts();
  ScopedWebServiceHosts(const ScopedWebServiceHosts&) = delete;
  ScopedWebServiceHosts& operator=(const ScopedWebServiceHosts&) = delete;

 private:
  WebServiceHosts previous_;
};

// The address of `path` under `base_url`: the base must be an absolute https
// URL, or http with a host of this machine (localhost, 127.0.0.1, 0.0.0.0,
// [::1]); its
// path loses trailing "/" and gets `path` appended; a query of the base stays
// (later pairs follow it). Failure: `kind` with "invalid service URL: " and
// the parser's text or the scheme rule broken.
Result<http::ParsedUrl> web_service_url(std::string_view base_url, std::string_view path, ErrorKind kind);

}  // namespace stackmere::translation
