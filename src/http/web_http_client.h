// The HTTP client of the public web services (translation and read-aloud),
// libcurl underneath: a browser-like user agent of the caller's choice, a
// connect and a total time-out, proxies from the environment, at most 10
// redirects, certificates checked against the system's trust store. A
// client keeps its finished connections and reuses them for later requests.
//
// A response of any status is returned whole; deciding what a status means is
// the caller's. Only transfers that bring no whole response fail, with an
// error of the caller's kind whose text is the client's own description
// ("error sending request for url (...)" and the like).
//
// What this file deliberately does not do: build service requests, read
// service replies, or retry.
//
// Threading: a client may be shared by any number of threads; each request
// takes an idle connection handle (or makes one) under the client's mutex,
// runs without the lock and hands the handle back afterwards.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "http/endpoint_url.h"
#include "http/form_encoding.h"
#include "http/transport_fault.h"

namespace stackmere::http {

inline constexpr long kWebMaxRedirects = 10;

struct WebClientOptions {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{15000};
  ErrorKind failure_kind = ErrorKind::Translation;  // the kind of every failure of this client
  // The longest body read; a longer one fails with "the reply is larger
  // than 16 MiB". A translation or a spoken sentence is a small fraction.
  size_t longest_body = size_t{16} << 20;
};

struct WebRequest {
  ParsedUrl url;
  // A POST with this body sent as application/x-www-form-urlencoded when
  // set; a GET otherwise.
  std::optional<std::string> form_body;
  // When given and raised (base/program_end.h), the transfer ends at its next
  // step, within about a second even when the service has gone silent.
  const std::atomic<bool>* stop = nullptr;
};

struct WebResponse {
  long status = 0;
  std::string body;
};

class WebHttpClient {
 public:
  ~WebHttpClient();
  WebHttpClient(const WebHttpClient&) = delete;
  WebHttpClient& operator=(const WebHttpClient&) = delete;

  // Sends `request` once and reads the whole body. Failure (no whole
  // response: connection, TLS, time-out, redirect limit, broken body): the
  // options' kind with the client's description. Stopped by the request's
  // `stop`: the options' kind with kProgramEndingCause.
  Result<WebResponse> send(const WebRequest& request);

  const WebClientOptions& options() const { return options_; }

 private:
  friend Result<std::unique_ptr<WebHttpClient>> build_web_http_client(const WebClientOptions& options);
  explicit WebHttpClient(WebClientOptions options) : options_(std::move(options)) {}
  void* take_handle();  // a configured CURL*, or nullptr when none can be made
  void give_back(void* handle);

  WebClientOptions options_;
  std::mutex idle_mutex_;            // guards idle_ only
  std::vector<void*> idle_;          // CURL* handles with their cached connections
};

// A new client. Failure: the options' kind with "builder error".
Result<std::unique_ptr<WebHttpClient>> build_web_http_client(const WebClientOptions& options);

}  // namespace stackmere::http
