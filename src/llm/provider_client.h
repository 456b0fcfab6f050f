// The HTTP client of the model endpoint (libcurl underneath): one client per
// request with the fixed connect time-out and user agent, the request's own
// total time-out, proxies from the environment (both letter cases,
// proxy_choice.h), at most 10 redirects, and
// certificates checked against the system's trust store; the bearer key and
// the hosted router's attribution header; and one send that either reads the
// whole body or hands it piece by piece to a sink (for streamed answers),
// stopping when the sink says so or the request's cancel flag is raised.
//
// Every failure is a Model AppError (texts in provider_errors.h). No request
// is retried. The API key travels only in the Authorization header, which is
// marked sensitive and never logged; no error text contains it (a refusal
// that quotes the key back has it replaced by "***").
//
// What this file deliberately does not do: build request bodies or read
// success bodies (each request kind does that), or keep connections between
// requests.
//
// Threading: a client belongs to one thread for its one request; any number
// of clients may run at once. No lock is taken.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "http/endpoint_url.h"
#include "llm/provider_errors.h"

namespace stackmere::llm {

inline constexpr std::string_view kProviderUserAgent = "Stackmere/0.1 study-assistant";
inline constexpr std::chrono::milliseconds kProviderConnectTimeout{5000};
inline constexpr long kProviderMaxRedirects = 10;
// The host of the hosted model router; requests to it carry X-Title.
inline constexpr std::string_view kHostedRouterHost = "openrouter.ai";

// The endpoint a request goes to, as the settings give it for one preset.
struct ProviderEndpoint {
  std::string base_url;
  std::string api_key;  // as stored; empty means none is sent. Never log it.
};

struct HttpHeader {
  std::string name;
  std::string value;
  bool sensitive = false;  // kept out of every diagnostic
};

enum class HttpMethod { Get, Post };

// One request under construction.
struct ProviderRequest {
  HttpMethod method = HttpMethod::Get;
  http::ParsedUrl url;
  std::optional<std::string> json_body;  // sent as application/json (POST only)
  std::vector<HttpHeader> headers;

  static ProviderRequest get(http::ParsedUrl url);
  static ProviderRequest post_json(http::ParsedUrl url, std::string body);
};

// Adds "Authorization: Bearer <key>" (sensitive) when the key is not empty,
// tested as stored, and "X-Title: Stackmere" when the URL's host is exactly
// kHostedRouterHost (any port or scheme). Never fails; a key that is not a
// valid header value makes the send fail with "builder error".
void decorate_provider_request(ProviderRequest& request, const ProviderEndpoint& endpoint);

// Receives the body of a success response as it arrives; returns false to
// stop reading (the request then ends without a fault).
using BodySink = std::function<bool(std::string_view piece)>;

// How the body of a success response ended.
enum class BodyEnd {
  Complete,       // read to its end
  StoppedBySink,  // the sink returned false
  Cancelled,      // the cancel flag was raised
  IdleTimeout,    // no piece arrived within the client's idle bound
  Fault,          // reading failed or ran out of total time: see `fault`
};

struct ProviderResponse {
  long status = 0;      // 200-299: refusals are returned as errors
  std::string body;     // the whole body when no sink was given
  BodyEnd end = BodyEnd::Complete;
  std::string fault;    // BodyEnd::Fault: the client's description ("request or response body error for url (...)")
};

// The most of a refusal's body that is read: its detail needs far less.
inline constexpr size_t kLongestRefusalBody = size_t{1} << 20;
// The longest success body read whole (a model list, a batch of vectors);
// a longer one ends as BodyEnd::Fault "the reply is larger than 256 MiB"
// (ClientOptions::longest_body).
inline constexpr size_t kLongestWholeBody = size_t{256} << 20;

struct ClientOptions {
  std::optional<std::chrono::milliseconds> total_timeout;  // none: no overall bound
  // Longest wait for the next piece of a success body; none: no bound.
  std::optional<std::chrono::milliseconds> idle_timeout;
  // Longest wait from the start of the send for the final response head;
  // none: no bound beyond the connect time-out (and the total one, if set).
  // Running out fails like a send that timed out.
  std::optional<std::chrono::milliseconds> head_timeout;
  std::chrono::milliseconds connect_timeout = kProviderConnectTimeout;
  // Longest success body read whole. Only tests shorten it.
  size_t longest_body = kLongestWholeBody;
};

class LlmClient {
 public:
  LlmClient(LlmClient&&) noexcept;
  LlmClient& operator=(LlmClient&&) noexcept;
  ~LlmClient();

  // Sends `request` once. Success: the 2xx response, its body read whole
  // (no sink) or handed to `sink` piece by piece; how the body ended is in
  // the response. Failure: transport_error_message for no response, or
  // check_response_status's refusal for any other status (its body is read
  // whole first). `cancel`, when given, is read without a lock; raising it
  // ends the transfer at its next step (raised before any response arrived:
  // status 0, end Cancelled). The client is spent afterwards.
  Result<ProviderResponse> send(const ProviderRequest& request, const BodySink& sink = nullptr,
                                const std::atomic<bool>* cancel = nullptr);

 private:
  friend Result<LlmClient> build_llm_client(const ClientOptions& options);
  struct Handle;
  explicit LlmClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// A new client for exactly one request. Failure: Model "builder error".
Result<LlmClient> build_llm_client(const ClientOptions& options);
Result<LlmClient> build_llm_client(std::optional<std::chrono::milliseconds> total_timeout);

}  // namespace stackmere::llm
