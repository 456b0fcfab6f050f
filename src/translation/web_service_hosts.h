// Where the public web services live: the base URLs of the web translation
// endpoint and of the web read-aloud endpoint. The program uses the public
// hosts; a developer build or a test may point either at another server
// (tests use fakes on 127.0.0.1) for as long as a ScopedWebServiceHosts
// lives. The fixed paths ("/translate_a/single", "/translate_tts") are
// appended to whatever base is in force.
//
// Threading: reads and replacements may come from any thread; one mutex
// guards the pair and is held only to copy it.
#pragma once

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

// The address of `path` under `base_url`: the base must be an absolute http
// or https URL; its path loses trailing "/" and gets `path` appended; a query
// of the base stays (later pairs follow it). Failure: `kind` with "invalid service URL: " and
// the parser's text.
Result<http::ParsedUrl> web_service_url(std::string_view base_url, std::string_view path, ErrorKind kind);

}  // namespace stackmere::translation
