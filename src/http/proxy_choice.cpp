// The proxy rule of the outgoing clients; see proxy_choice.h.
#include "http/proxy_choice.h"

#include <cctype>
#include <cstdlib>

namespace stackmere::http {

namespace {

std::optional<std::string> first_set(const EnvironmentLookup& environment, std::initializer_list<std::string> names) {
  for (const std::string& name : names) {
    const char* value = environment(name.c_str());
    if (value != nullptr && *value != '\0') return std::string(value);
  }
  return std::nullopt;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

ProxyChoice choose_proxy(std::string_view scheme, const EnvironmentLookup& environment) {
  const std::string lower_name = std::string(scheme) + "_proxy";
  ProxyChoice choice;
  choice.proxy = first_set(environment, {lower_name, upper(lower_name), "all_proxy", "ALL_PROXY"}).value_or("");
  choice.no_proxy = first_set(environment, {"no_proxy", "NO_PROXY"});
  return choice;
}

const char* process_environment(const char* name) { return std::getenv(name); }

bool apply_environment_proxy(CURL* curl, const ParsedUrl& url) {
  ProxyChoice choice = choose_proxy(url.scheme(), &process_environment);
  bool ok = curl_easy_setopt(curl, CURLOPT_PROXY, choice.proxy.c_str()) == CURLE_OK;
  if (ok && choice.no_proxy) ok = curl_easy_setopt(curl, CURLOPT_NOPROXY, choice.no_proxy->c_str()) == CURLE_OK;
  return ok;
}

}  // namespace stackmere::http
