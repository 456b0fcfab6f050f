// Which proxy an outgoing request goes through, read from the
// environment the way a desktop program is expected to: HTTP_PROXY,
// HTTPS_PROXY, ALL_PROXY and NO_PROXY in either letter case, the lower-case
// form first where both are set. libcurl on its own ignores upper-case
// HTTP_PROXY (a CGI guard that does not apply here), so the client sets the
// proxy it is given here explicitly instead of letting libcurl look.
//
// What this file deliberately does not do: parse proxy addresses (libcurl
// does, and applies the exclusion list to them). The rule itself reads no
// environment: the caller hands in a lookup, so it is a pure function.
//
// Threading: pure functions, any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "http/endpoint_url.h"

namespace stackmere::http {

// The value of an environment variable, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

struct ProxyChoice {
  std::string proxy;                    // empty: connect directly
  std::optional<std::string> no_proxy;  // the hosts that bypass it; nullopt: none given
};

// For a request of `scheme` ("http" or "https"): the first non-empty of
// <scheme>_proxy, <SCHEME>_PROXY, all_proxy, ALL_PROXY, and the first
// non-empty of no_proxy, NO_PROXY.
ProxyChoice choose_proxy(std::string_view scheme, const EnvironmentLookup& environment);

// The process environment, for the clients.
const char* process_environment(const char* name);

// Sets on `curl` the proxy and exclusions that choose_proxy gives for
// `url`'s scheme under the process environment; an empty proxy makes libcurl
// connect directly instead of consulting the environment by its own rule.
// False when libcurl refuses an option (the request cannot be built).
bool apply_environment_proxy(CURL* curl, const ParsedUrl& url);

}  // namespace stackmere::http
