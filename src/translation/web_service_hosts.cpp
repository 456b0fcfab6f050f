// The base URLs of the public web services in force, and their addresses.
#include "translation/web_service_hosts.h"

#include <mutex>

#include "base/unicode_text.h"
#include "http/transport_fault.h"

namespace stackmere::translation {

namespace {

// Keeps one process-wide pair of base URLs behind a mutex, and separately builds request addresses
// from a base passed in. Values taken from the environment are stored unchecked; a bad one shows
// up as an error when an address is built from it. The mutex and the pair are function-local
// statics, so they are ready at first use whatever the initialisation order of other statics.
std::mutex& hosts_mutex() {
  static std::mutex mutex;
  return mutex;
}

WebServiceHosts& hosts_in_force() {
  static WebServiceHosts hosts;
  return hosts;
}

std::string base_from(const EnvironmentLookup& lookup, const char* variable, std::string_view fallback) {
  const char* value = lookup(variable);
  // Unset, empty and blank values all end as an empty string here, so one test below selects the
  // fallback.
  std::string base = value == nullptr ? std::string() : text::trim(value);
  return base.empty() ? std::string(fallback) : base;
}

}  // namespace

WebServiceHosts web_service_hosts_from_environment(const EnvironmentLookup& lookup) {
  WebServiceHosts hosts;
  hosts.translation_base_url = base_from(lookup, kTranslateUrlVariable, kPublicTranslationBaseUrl);
  hosts.read_aloud_base_url = base_from(lookup, kSpeechUrlVariable, kPublicReadAloudBaseUrl);
  return hosts;
}

void use_web_service_hosts(WebServiceHosts hosts) {
  std::lock_guard lock(hosts_mutex());
  hosts_in_force() = std::move(hosts);
}

// The copy is made while the lock is held, so a later replacement cannot change what the caller
// has.
WebServiceHosts current_web_service_hosts() {
  std::lock_guard lock(hosts_mutex());
  return hosts_in_force();
}

ScopedWebServiceHosts::ScopedWebServiceHosts(WebServiceHosts hosts) {
  std::lock_guard lock(hosts_mutex());
  // Saving the old pair and installing the new one happen under one lock, so no replacement by
  // another thread can be lost in between.
  previous_ = std::exchange(hosts_in_force(), std::move(hosts));
}

ScopedWebServiceHosts::~ScopedWebServiceHosts() {
  std::lock_guard lock(hosts_mutex());
  // Restores whatever this scope saved, without looking at what is in force; an outer scope ended
  // first would have its hosts brought back by the inner one.
  hosts_in_force() = std::move(previous_);
}

Result<http::ParsedUrl> check_web_service_base(std::string_view base_url, ErrorKind kind) {
  auto parsed = http::parse_absolute_url(base_url);
  if (!parsed.ok()) {
    // The parser's text starts with the model endpoint's wording; keep only its reason.
    std::string reason = parsed.error().cause();
    constexpr std::string_view kParserPrefix = "invalid provider URL: ";
    // For example, "invalid provider URL: relative URL without a base" is cut to "relative URL
    // without a base" before the service wording goes in front.
    if (reason.rfind(kParserPrefix, 0) == 0) reason.erase(0, kParserPrefix.size());
    return AppError(kind, "invalid service URL: " + reason);
  }
  http::ParsedUrl url = std::move(parsed).value();
  if (url.scheme() != "http" && url.scheme() != "https") {
    return AppError(kind, "invalid service URL: the scheme must be http or https");
  }
  if (url.scheme() == "http" && !http::is_local_host(url.host())) {
    return AppError(kind, "invalid service URL: plain http is allowed only for a loopback host; use https");
  }
  return url;
}

Result<http::ParsedUrl> web_service_url(std::string_view base_url, std::string_view path, ErrorKind kind) {
  SM_TRY_ASSIGN(http::ParsedUrl url, check_web_service_base(base_url, kind));
  // A base path of "/proxy/" becomes "/proxy" and then "/proxy/translate_a/single"; a bare "/"
  // becomes empty, so no double slash arises.
  std::string base_path = url.path();
  while (!base_path.empty() && base_path.back() == '/') base_path.pop_back();
  url.set_path(base_path + std::string(path));
  return url;
}

}  // namespace stackmere::translation
