// The libcurl set-up every outbound client shares: libcurl's one-time
// global start, and the options each transfer handle gets before its first
// request: no signals, the connect time-out, the user agent, redirects
// followed up to a bound, http and https only (redirects included),
// certificates and host names checked against the system's trust store,
// every content encoding libcurl can decode, and an optional total time-out.
//
// What this file deliberately does not do: set per-request options (URL,
// headers, body, callbacks) or proxies; each client does that.
//
// Threading: init_curl_once may be called from any thread; a handle belongs
// to the thread that configures it.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>

namespace stackmere::http {

struct TransferDefaults {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{5000};
  std::optional<std::chrono::milliseconds> total_timeout;  // none: no overall bound
  long max_redirects = 10;
};

// Runs libcurl's global start once per process.
void init_curl_once();

// Sets the shared options on `curl`. False when libcurl refuses one (the
// handle is then unusable and the caller reports its "builder error").
bool apply_transfer_defaults(CURL* curl, const TransferDefaults& defaults);

}  // namespace stackmere::http
