// The routes of serve mode: what each request means and what it is answered
// with. The router decides and builds replies; it owns no sockets (the
// connection writes what it returns) and no threads.
//
//   GET  /, /<page file>, /<client route>   the embedded page (public)
//   POST /ipc/<command>                     the dispatcher and the shell's built-in calls
//   POST /test/dialog, /test/drop,          test hooks: queued dialog answers, fake file drops,
//        /test/hold                         fake files held over the window (or taken away)
//   GET  /events                            server-sent events from the EventHub
//   GET  /asset/<encoded absolute path>     files of the asset scope, with Range support
//
// Every request must name 127.0.0.1:PORT or localhost:PORT as its Host (a web
// page reaching us through a rebound DNS name is refused before anything
// runs); every route but the page needs the run's token.
//
// Threading: handle() runs on the serving thread; `done` may be called on
// any thread (command replies arrive on the dispatcher's threads), exactly once.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json.h"
#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "serve/http_request.h"
#include "serve/http_response.h"

namespace stackmere::serve {

// Hands one command call to the backend (Dispatcher::invoke in the program).
// The argument text is handed over (moved, never copied: a body may be large).
using InvokeFn = std::function<void(std::string_view name, std::string args_json, Responder respond)>;

// The content of the page file at a relative path ("index.html",
// "assets/x.js"), nullopt when there is none, or an error when the stored
// copy is damaged.
using PageSource = std::function<Result<std::optional<std::string>>(std::string_view path)>;

// The page embedded in the program (page_files).
PageSource embedded_page_source();

// An open file descriptor, closed with the last reference.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct RouteResult {
  enum class Kind {
    Reply,        // `response` with its body (or `shared_body`)
    File,         // `response` head, then `length` bytes of `file` from `offset`
    EventStream,  // `response` head, then the event stream
  };
  Kind kind = Kind::Reply;
  HttpResponse response;
  std::shared_ptr<const std::string> shared_body;  // a cached page file, instead of response.body
  std::shared_ptr<OpenFile> file;
  uint64_t offset = 0;
  uint64_t length = 0;
  bool head_only = false;  // a HEAD request: the head with the body's length, no body
};

using RouteDone = std::function<void(RouteResult)>;

struct RouterConfig {
  std::string token;
  uint16_t port = 0;
  std::filesystem::path data_dir;
  EventHub* hub = nullptr;  // not owned; outlives the router
  InvokeFn invoke;
  PageSource pages;
};

// The Content-Security-Policy sent with the page (the same one the window uses).
// An e-book's section frames are blob: documents that inherit it, so the
// book's own stylesheets and fonts (blob: URLs the page made) must pass.
inline constexpr std::string_view kPageContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "style-src 'self' 'unsafe-inline' blob:; img-src 'self' data: blob:; font-src 'self' data: blob:; "
    "media-src 'self' blob: data:; connect-src 'self'; frame-src 'self' blob:; object-src 'none'";

class Router {
 public:
  explicit Router(RouterConfig config);

  // The refusal `request` gets from its head alone (a wrong Host, a method
  // the route does not take, a missing or wrong token), or none when it may
  // go on. The connection asks before it reads a body, so a caller without
  // the token can never make serve mode hold one.
  std::optional<RouteResult> refusal(const HttpRequest& head) const;

  // Answers `request` through `done` (see the threading note above); a
  // request refusal() refuses gets that refusal.
  void handle(HttpRequest request, RouteDone done);

 private:
  void handle_ipc(std::string_view encoded_name, HttpRequest& request, RouteDone& done);
  RouteResult handle_test(std::string_view route, const HttpRequest& request);
  RouteResult handle_asset(std::string_view encoded_path, const HttpRequest& request);
  RouteResult handle_page(std::string_view encoded_path, bool head_only);
  bool host_allowed(const HttpRequest& request) const;
  bool token_given(const HttpRequest& request, bool query_allowed) const;

  RouterConfig config_;
  std::deque<Json> dialog_answers_;  // answers for __dialog_open / __dialog_save, oldest first
  std::map<std::string, std::shared_ptr<const std::string>, std::less<>> page_cache_;
};

}  // namespace stackmere::serve
