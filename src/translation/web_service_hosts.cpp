// The base URLs of the public web services in force, and their addresses.
#include "translation/web_service_hosts.h"

#include <mutex>

namespace stackmere::translation {

namespace {

std::mutex& hosts_mutex() {
  static std::mutex mutex;
  return mutex;
}

WebServiceHosts& hosts_in_force() {
  static WebServiceHosts hosts;
  return hosts;
}

}  // namespace

WebServiceHosts current_web_service_hosts() {
  std::lock_guard lock(hosts_mutex());
  return hosts_in_force();
}

ScopedWebServiceHosts::ScopedWebServiceHosts(WebServiceHosts hosts) {
  std::lock_guard lock(hosts_mutex());
  previous_ = std::exchange(hosts_in_force(), std::move(hosts));
}

ScopedWebServiceHosts::~ScopedWebServiceHosts() {
  std::lock_guard lock(hosts_mutex());
  hosts_in_force() = std::move(previous_);
}

Result<http::ParsedUrl> web_service_url(std::string_view base_url, std::string_view path, ErrorKind kind) {
  auto parsed = http::parse_absolute_url(base_url);
  if (!parsed.ok()) {
    // The parser's text starts with the model endpoint's wording; keep only its reason.
    std::string reason = parsed.error().cause();
    constexpr std::string_view kParserPrefix = "invalid provider URL: ";
    if (reason.rfind(kParserPrefix, 0) == 0) reason.erase(0, kParserPrefix.size());
    return AppError(kind, "invalid service URL: " + reason);
  }
  http::ParsedUrl url = std::move(parsed).value();
  if (url.scheme() != "http" && url.scheme() != "https") {
    return AppError(kind, "invalid service URL: the scheme must be http or https");
  }
  std::string base_path = url.path();
  while (!base_path.empty() && base_path.back() == '/') base_path.pop_back();
  url.set_path(base_path + std::string(path));
  return url;
}

}  // namespace stackmere::translation
