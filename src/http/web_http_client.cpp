// The libcurl client of the public web services: a small pool of configured
// easy handles (each keeps its own connection cache), the transfer callbacks
// and the one function that names a failed transfer.
#include "http/web_http_client.h"

#include <curl/curl.h>

#include <cstdlib>

#include "base/program_end.h"
#include "http/endpoint_url.h"
#include "http/proxy_choice.h"
#include "http/transfer_defaults.h"
#include "http/transport_fault.h"

namespace stackmere::http {

namespace {

// State of one request, handed to the callbacks as their user pointer. It lives on the stack of
// send(), so the handle may point at it only until curl_easy_perform has returned.
struct Transfer {
  long head_status = 0;
  bool head_complete = false;  // the final response's head has arrived
  std::string body;
  const std::atomic<bool>* stop = nullptr;
  bool stopped = false;  // ended by `stop`
  size_t longest_body = 0;
  bool body_cut = false;  // the body outgrew longest_body and was not read further
};

// libcurl calls this about once a second even while nothing arrives.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (!program_ending(t.stop)) return 0;
  // A nonzero return makes libcurl abort with an error code; this flag is how send() tells a
  // requested stop from a genuine failure.
  t.stopped = true;
  return 1;
}

// libcurl passes one header line per call, without a terminating zero, and does so for each
// response of a redirect chain. A status line therefore starts the state over: after a 301 head
// and then a 200 head, only the second leaves head_complete true.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    t.head_complete = false;
    size_t space = line.find(' ');
    // "HTTP/1.1 200 OK" has its first space at 8, so the three characters from 9 give 200. They
    // are copied because strtol needs a terminated string; text without digits gives 0.
    t.head_status =
        space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
  } else if (line == "\r\n" || line == "\n") {
    // The blank line after a 1xx or 3xx head does not count, as another head may follow it.
    bool informational = t.head_status >= 100 && t.head_status <= 199;
    bool redirect = t.head_status >= 300 && t.head_status <= 399;
    if (!informational && !redirect) t.head_complete = true;
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  // A peer that sends without end (or a huge file in place of a reply)
  // must not fill the memory.
  if (size * count > t.longest_body - t.body.size()) {
    // A chunk that does not fit is refused whole, so body never exceeds longest_body and the
    // subtraction above cannot wrap. With a limit of 16 MiB, exactly 16 MiB passes and one byte
    // more ends the transfer.
    t.body_cut = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t.body.append(data, size * count);
  return size * count;
}

// The one place that names a failed transfer.
TransportFault classify_failure(CURLcode code, const Transfer& t) {
  // The order decides the name. Once the final head is complete, a failure such as a time-out
  // belongs to the body, whatever its code says; only before that does the code separate
  // connecting from sending.
  if (code == CURLE_TOO_MANY_REDIRECTS) return TransportFault::Redirect;
  if (t.head_complete) return TransportFault::Body;
  if (is_connect_phase_code(code)) return TransportFault::Connect;
  return TransportFault::Send;
}

// Sets what stays the same for every request of a client; send() adds the rest each time. The
// caller owns the returned handle.
CURL* make_handle(const WebClientOptions& options) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return nullptr;
  TransferDefaults defaults;
  defaults.user_agent = options.user_agent;
  defaults.connect_timeout = options.connect_timeout;
  defaults.total_timeout = options.total_timeout;
  defaults.max_redirects = kWebMaxRedirects;
  bool ok = apply_transfer_defaults(curl, defaults);
  if (!ok) {
    curl_easy_cleanup(curl);
    return nullptr;
  }
  return curl;
}

}  // namespace

Result<std::unique_ptr<WebHttpClient>> build_web_http_client(const WebClientOptions& options) {
  init_curl_once();
  std::unique_ptr<WebHttpClient> client(new WebHttpClient(options));
  // Making one handle now reports unusable options here instead of at the first request. It then
  // goes into the pool, where the first send() finds it.
  void* first = make_handle(options);
  if (first == nullptr) return AppError(options.failure_kind, "builder error");
  client->give_back(first);
  return client;
}

// Frees idle handles only. One taken by a running send() is not in the list, so every send() must
// have returned before the client is destroyed.
WebHttpClient::~WebHttpClient() {
  for (void* handle : idle_) curl_easy_cleanup(static_cast<CURL*>(handle));
}

// Takes the handle returned last. The inner scope releases the mutex before a new handle is made,
// so other threads need not wait for that.
void* WebHttpClient::take_handle() {
  {
    std::lock_guard lock(idle_mutex_);
    if (!idle_.empty()) {
      void* handle = idle_.back();
      idle_.pop_back();
      return handle;
    }
  }
  return make_handle(options_);
}

void WebHttpClient::give_back(void* handle) {
  std::lock_guard lock(idle_mutex_);
  idle_.push_back(handle);
}

Result<WebResponse> WebHttpClient::send(const WebRequest& request) {
  auto* curl = static_cast<CURL*>(take_handle());
  if (curl == nullptr) return AppError(options_.failure_kind, "builder error");

  struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  // No "Expect: 100-continue" round trip before a body.
  std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, "Expect:"));
  if (headers && request.form_body) {
    // Appending to a non-empty list returns the same head, so `headers` still owns everything and
    // `next` only reveals failure. Resetting then frees the list and makes `ok` false below.
    curl_slist* next = curl_slist_append(headers.get(), "Content-Type: application/x-www-form-urlencoded");
    if (next == nullptr) headers.reset();
  }

  Transfer t;
  t.longest_body = options_.longest_body;
  std::string href = request.url.href();
  bool ok = headers != nullptr && curl_easy_setopt(curl, CURLOPT_URL, href.c_str()) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t) == CURLE_OK;
  t.stop = request.stop;
  if (ok && request.stop != nullptr) {
    ok = curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t) == CURLE_OK;
  }
  if (ok && request.form_body) {
    // The size must be set before the copy: libcurl copies that many bytes, and without it would
    // stop at the first zero byte.
    ok = curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.form_body->size())) ==
             CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.form_body->c_str()) == CURLE_OK;
  } else if (ok) {
    // A pooled handle may have sent a POST last, so the method has to be set back explicitly.
    ok = curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  }
  ok = ok && apply_environment_proxy(curl, request.url);
  CURLcode code = ok ? curl_easy_perform(curl) : CURLE_FAILED_INIT;
  // Nothing of this request may outlive it inside the pooled handle.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
  long status = 0;
  // Must be read before give_back(), after which another thread may already be using the handle.
  if (code == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  give_back(curl);

  if (!ok) return AppError(options_.failure_kind, "builder error");
  // A stop and an oversized body also surface as curl errors, so both are tested before the code
  // is classified.
  if (t.stopped) return AppError(options_.failure_kind, kProgramEndingCause);
  if (t.body_cut) {
    return AppError(options_.failure_kind,
                    "the reply is larger than " + std::to_string(options_.longest_body >> 20) + " MiB");
  }
  if (code != CURLE_OK) {
    return AppError(options_.failure_kind, fault_description(classify_failure(code, t), request.url));
  }
  return WebResponse{status, std::move(t.body)};
}

}  // namespace stackmere::http
