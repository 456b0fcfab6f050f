// The libcurl client of the model endpoint: one easy handle per request,
// the header decoration, the transfer callbacks and the one function that
// tells the kinds of transfer failure apart.
#include "llm/provider_client.h"

#include <curl/curl.h>

#include <cstdlib>

#include "http/transfer_defaults.h"

#include "http/proxy_choice.h"

namespace stackmere::llm {

namespace {

// A header value may hold visible ASCII, spaces, tabs and bytes above 0x7F;
// anything else (a line break above all) would split the request.
bool is_valid_header_value(std::string_view value) {
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

// A provider may quote the key back in its refusal ("Incorrect API key
// provided: sk-..."). The secret part of every sensitive header is cut out of
// such a text. Keys shorter than four visible characters are left alone:
// replacing them would mangle ordinary words of the text.
AppError without_secrets(AppError error, const std::vector<HttpHeader>& headers) {
  std::string text = error.cause();
  bool changed = false;
  for (const HttpHeader& header : headers) {
    if (!header.sensitive) continue;
    std::string_view secret = header.value;
    if (secret.substr(0, 7) == "Bearer ") secret.remove_prefix(7);
    size_t visible = 0;
    for (char c : secret) visible += (c != ' ' && c != '\t') ? 1 : 0;
    if (visible < 4) continue;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
      text.replace(at, secret.size(), "***");
      changed = true;
    }
  }
  return changed ? AppError(error.kind(), std::move(text)) : error;
}

// What one transfer saw, filled in by the callbacks.
struct Transfer {
  CURL* curl = nullptr;
  const BodySink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::optional<std::chrono::milliseconds> idle_timeout;
  std::optional<std::chrono::milliseconds> head_timeout;
  size_t longest_body = kLongestWholeBody;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  long head_status = 0;        // status of the response whose head is being read
  bool location_seen = false;  // that response names a redirect target
  bool head_complete = false;  // the final response's head has arrived
  std::string body;            // whole body, or the refusal body of a sink request
  bool stopped_by_sink = false;
  bool body_cut = false;  // the body outgrew its bound and was not read further
  bool cancelled = false;
  bool idle_expired = false;
  bool head_expired = false;  // the response head did not arrive within head_timeout
  std::chrono::steady_clock::time_point last_piece = std::chrono::steady_clock::now();

  bool success_status() const { return head_status >= 200 && head_status <= 299; }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    t.head_complete = false;
    t.location_seen = false;
    size_t space = line.find(' ');
    t.head_status = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
  } else if (line.size() > 9 && curl_strnequal(line.data(), "location:", 9) != 0) {
    t.location_seen = true;
  } else if (line == "\r\n" || line == "\n") {
    bool informational = t.head_status >= 100 && t.head_status <= 199;
    bool followed = t.head_status >= 300 && t.head_status <= 399 && t.head_status != 304 && t.location_seen;
    if (!informational && !followed) {
      t.head_complete = true;
      t.last_piece = std::chrono::steady_clock::now();
    }
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t n = size * count;
  t.last_piece = std::chrono::steady_clock::now();
  if (t.sink != nullptr && *t.sink && t.success_status()) {
    if (!(*t.sink)(std::string_view(data, n))) {
      t.stopped_by_sink = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return n;
  }
  // A peer that sends without end must not fill the memory: a refusal is
  // judged on its first part, and a whole body beyond any real reply fails.
  const size_t limit = t.success_status() ? t.longest_body : kLongestRefusalBody;
  if (n > limit - t.body.size()) {
    t.body.append(data, limit - t.body.size());
    t.body_cut = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t.body.append(data, n);
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.cancel != nullptr && t.cancel->load()) {
    t.cancelled = true;
    return 1;
  }
  const auto now = std::chrono::steady_clock::now();
  if (t.idle_timeout && t.head_complete && now - t.last_piece > *t.idle_timeout) {
    t.idle_expired = true;
    return 1;
  }
  if (t.head_timeout && !t.head_complete && now - t.started > *t.head_timeout) {
    t.head_expired = true;
    return 1;
  }
  return 0;
}

// The one place that names a failed transfer's fault. A time-out counts as
// a connection failure only while the connection (TLS included) was still
// being made and the connect bound, not a shorter total bound, ran out.
http::TransportFault classify_failure(CURLcode code, const Transfer& t, const http::ParsedUrl& url, const ClientOptions& options) {
  if (code == CURLE_TOO_MANY_REDIRECTS) return http::TransportFault::Redirect;
  if (t.head_complete) return http::TransportFault::Body;
  if (http::is_connect_phase_code(code)) return http::TransportFault::Connect;
  if (code == CURLE_OPERATION_TIMEDOUT) {
    curl_off_t connected_at = 0;
    curl_easy_getinfo(t.curl, url.scheme() == "https" ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T,
                      &connected_at);
    bool connect_bound_first = !options.total_timeout || *options.total_timeout > options.connect_timeout;
    if (connected_at == 0 && connect_bound_first) return http::TransportFault::Connect;
  }
  return http::TransportFault::Send;
}

}  // namespace

struct LlmClient::Handle {
  CURL* curl = nullptr;
  ClientOptions options;
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

LlmClient::LlmClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
LlmClient::LlmClient(LlmClient&&) noexcept = default;
LlmClient& LlmClient::operator=(LlmClient&&) noexcept = default;
LlmClient::~LlmClient() = default;

ProviderRequest ProviderRequest::get(http::ParsedUrl url) {
  ProviderRequest request;
  request.url = std::move(url);
  return request;
}

ProviderRequest ProviderRequest::post_json(http::ParsedUrl url, std::string body) {
  ProviderRequest request;
  request.method = HttpMethod::Post;
  request.url = std::move(url);
  request.json_body = std::move(body);
  return request;
}

void decorate_provider_request(ProviderRequest& request, const ProviderEndpoint& endpoint) {
  if (!endpoint.api_key.empty()) {
    request.headers.push_back({"Authorization", "Bearer " + endpoint.api_key, /*sensitive=*/true});
  }
  if (request.url.host() == kHostedRouterHost) request.headers.push_back({"X-Title", "Stackmere", false});
}

Result<LlmClient> build_llm_client(const ClientOptions& options) {
  http::init_curl_once();
  auto handle = std::make_unique<LlmClient::Handle>();
  handle->curl = curl_easy_init();
  if (handle->curl == nullptr) return AppError::model("builder error");
  handle->options = options;
  CURL* curl = handle->curl;
  http::TransferDefaults defaults;
  defaults.user_agent = std::string(kProviderUserAgent);
  defaults.connect_timeout = options.connect_timeout;
  defaults.total_timeout = options.total_timeout;
  defaults.max_redirects = kProviderMaxRedirects;
  bool ok = http::apply_transfer_defaults(curl, defaults);
  if (!ok) return AppError::model("builder error");
  return LlmClient(std::move(handle));
}

Result<LlmClient> build_llm_client(std::optional<std::chrono::milliseconds> total_timeout) {
  ClientOptions options;
  options.total_timeout = total_timeout;
  return build_llm_client(options);
}

Result<ProviderResponse> LlmClient::send(const ProviderRequest& request, const BodySink& sink,
                                         const std::atomic<bool>* cancel) {
  if (!handle_ || handle_->curl == nullptr) return AppError::model("builder error");
  CURL* curl = handle_->curl;

  struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto add_header = [&headers](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next == nullptr) return false;
    (void)headers.release();
    headers.reset(next);
    return true;
  };
  // No "Expect: 100-continue" round trip before a body.
  bool ok = add_header("Expect:");
  for (const HttpHeader& header : request.headers) {
    if (!is_valid_header_value(header.value)) return AppError::model("builder error");
    ok = ok && add_header(header.name + ": " + header.value);
  }
  if (request.json_body) ok = ok && add_header("Content-Type: application/json");
  if (!ok) return AppError::model("builder error");

  Transfer t;
  t.curl = curl;
  t.sink = sink ? &sink : nullptr;
  t.cancel = cancel;
  t.idle_timeout = handle_->options.idle_timeout;
  t.head_timeout = handle_->options.head_timeout;
  t.longest_body = handle_->options.longest_body;

  std::string href = request.url.href();
  ok = curl_easy_setopt(curl, CURLOPT_URL, href.c_str()) == CURLE_OK &&
       curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
       curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
       curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t) == CURLE_OK &&
       curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
       curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t) == CURLE_OK &&
       curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
       curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress) == CURLE_OK &&
       curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t) == CURLE_OK;
  if (ok && request.method == HttpMethod::Post) {
    const std::string& body = request.json_body ? *request.json_body : std::string();
    ok = curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str()) == CURLE_OK;
  } else if (ok) {
    ok = curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  }
  if (!ok || !http::apply_environment_proxy(curl, request.url)) return AppError::model("builder error");
  t.started = std::chrono::steady_clock::now();

  CURLcode code = curl_easy_perform(curl);
  // The header list must not outlive its use by the handle.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

  long status = t.head_status;
  if (code == CURLE_OK || (t.head_complete && (t.stopped_by_sink || t.cancelled || t.idle_expired || t.body_cut))) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    Status checked = check_response_status(status, t.body);
    if (!checked.ok()) return without_secrets(checked.take_error(), request.headers);
    ProviderResponse response;
    response.status = status;
    response.body = std::move(t.body);
    if (t.stopped_by_sink) response.end = BodyEnd::StoppedBySink;
    if (t.cancelled) response.end = BodyEnd::Cancelled;
    if (t.idle_expired) response.end = BodyEnd::IdleTimeout;
    if (t.body_cut) {
      response.body.clear();
      response.end = BodyEnd::Fault;
      response.fault = "the reply is larger than " + std::to_string(t.longest_body >> 20) + " MiB";
    }
    return response;
  }
  if (t.head_expired) {
    // Connected (or still connecting past its own bound) but never answered.
    return transport_error_message(http::TransportFault::Send, request.url);
  }
  if (t.cancelled) {
    // Raised before any response arrived: the request simply ends.
    ProviderResponse response;
    response.end = BodyEnd::Cancelled;
    return response;
  }
  http::TransportFault fault = classify_failure(code, t, request.url, handle_->options);
  if (fault == http::TransportFault::Body) {
    // A refusal whose body broke off is judged on its status alone.
    if (!t.success_status()) {
      SM_TRY(check_response_status(status, ""));
    }
    ProviderResponse response;
    response.status = status;
    response.body = std::move(t.body);
    response.end = BodyEnd::Fault;
    response.fault = http::fault_description(fault, request.url);
    return response;
  }
  return transport_error_message(fault, request.url);
}

}  // namespace stackmere::llm
