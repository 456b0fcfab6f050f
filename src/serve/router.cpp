// See router.h.
#include "serve/router.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/json_text.h"
#include "page_serving/asset_scope.h"
#include "page_serving/http_range.h"
#include "page_serving/mime.h"
#include "page_serving/page_files.h"
#include "page_serving/percent_decoding.h"
#include "serve/token.h"

namespace stackmere::serve {
namespace {

// Checks each request, picks its route by path and builds the reply handed to the callback.
// handle() runs refusal() first, so the route handlers can rely on the Host, method and token
// having been checked. Commands that are not built in leave through config_.invoke and are
// answered through a copy of the callback; the other routes call it before handle() returns.
// Dialog answers queued by the dialog test route are used up by the built-in dialog calls, and
// page files stay cached after their first load.
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kText = "text/plain; charset=utf-8";
constexpr std::string_view kTokenHeader = "X-Stackmere-Token";
constexpr std::string_view kEventSeqHeader = "X-Stackmere-Event-Seq";  // read by the page's client

RouteResult reply(HttpResponse response) {
  RouteResult result;
  result.response = std::move(response);
  return result;
}

// Errors of the command routes are one JSON string, like a rejection, so the
// page's client can show them the same way.
RouteResult json_error(int status, std::string_view text) {
  return reply(HttpResponse::with_body(status, kJson, dump_json(Json(std::string(text)))));
}

RouteResult text_error(int status, std::string_view text) {
  return reply(HttpResponse::with_body(status, kText, std::string(text) + "\n"));
}

RouteResult method_not_allowed(std::string_view allowed, bool json) {
  RouteResult result = json ? json_error(405, "method not allowed") : text_error(405, "method not allowed");
  result.response.set("Allow", std::string(allowed));
  return result;
}

RouteResult json_reply(const Json& value, uint64_t event_seq) {
  RouteResult result = reply(HttpResponse::with_body(200, kJson, dump_json(value)));
  result.response.set(std::string(kEventSeqHeader), std::to_string(event_seq));
  return result;
}

// Turns a dispatcher answer into an HTTP reply: a rejection becomes 400 with its text as a JSON
// string, the other kinds become 200. The event number is set after the switch, so rejections
// carry it too.
RouteResult from_command_reply(Reply answer) {
  RouteResult result;
  switch (answer.kind) {
    case Reply::Kind::Json:
      // Large lists are written once into a string of their size.
      result.response = HttpResponse::with_body(200, kJson, dump_json_framed("", answer.value, ""));
      break;
    case Reply::Kind::JsonText:
      // The text is sent as it stands, so it must already be JSON; moving it avoids a second copy
      // of a large answer.
      result.response = HttpResponse::with_body(200, kJson, std::move(answer.text));
      break;
    case Reply::Kind::Bytes:
      result.response = HttpResponse::with_body(200, "application/octet-stream",
                                                std::string(answer.bytes.begin(), answer.bytes.end()));
      break;
    case Reply::Kind::Rejection:
      result.response = HttpResponse::with_body(400, kJson, dump_json(Json(answer.rejection)));
      break;
  }
  result.response.set(std::string(kEventSeqHeader), std::to_string(answer.event_seq));
  return result;
}

// substr() stops at the end of the text, so a text shorter than the prefix compares unequal
// instead of failing: "/ipc" does not start with "/ipc/".
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_get_or_head(const HttpRequest& request) { return request.method == "GET" || request.method == "HEAD"; }

// The argument object of a /test route, or nullopt when the body is not one.
std::optional<Json> json_object_body(const HttpRequest& request) {
  // An empty body counts as {}, so a bare POST to /test/hold is valid and means that the files
  // were taken away.
  if (request.body.empty()) return Json::object();
  // The last argument turns exceptions off: malformed JSON comes back as a discarded value, which
  // the next line rejects along with arrays, strings and numbers.
  Json value = Json::parse(request.body, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

}  // namespace

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

PageSource embedded_page_source() {
  return [](std::string_view path) -> Result<std::optional<std::string>> {
    const page_files::File* file = page_files::find(path);
    if (file == nullptr) return std::optional<std::string>();
    auto content = page_files::decompress(*file);
    if (!content) return AppError(ErrorKind::Io, "the embedded page file " + std::string(path) + " is damaged");
    return content;
  };
}

Router::Router(RouterConfig config) : config_(std::move(config)) {}

// The port is part of the match: on port 8080, "localhost:8080" passes while "localhost" and
// "localhost:80" do not. A request without a Host header is refused.
bool Router::host_allowed(const HttpRequest& request) const {
  const std::string* host = request.header("Host");
  if (host == nullptr) return false;
  std::string port = ":" + std::to_string(config_.port);
  return *host == "127.0.0.1" + port || equals_ignoring_case(*host, "localhost" + port);
}

bool Router::token_given(const HttpRequest& request, bool query_allowed) const {
  // A token header settles the matter alone: when it is wrong, a correct token in the query is not
  // looked at.
  if (const std::string* header = request.header(kTokenHeader)) {
    return token_matches(*header, config_.token);
  }
  // The query form is accepted for /events and /asset/, which a browser may load through
  // EventSource or an image element, and those cannot add a header of their own.
  if (!query_allowed) return false;
  auto query = request.query_param("token");
  return query && token_matches(*query, config_.token);
}

// The order decides which refusal is seen: Host, then method, then token. A GET on
// /ipc/health_check with a good Host thus gets 405 even without a token.
std::optional<RouteResult> Router::refusal(const HttpRequest& request) const {
  if (!host_allowed(request)) {
    return text_error(403, "forbidden: the Host header must name 127.0.0.1 or localhost with this port");
  }
  std::string_view path = request.path();
  if (starts_with(path, "/ipc/") || starts_with(path, "/test/")) {
    if (request.method != "POST") return method_not_allowed("POST", true);
    if (!token_given(request, false)) return json_error(403, "forbidden: missing or wrong token");
    return std::nullopt;
  }
  if (path == "/events") {
    if (request.method != "GET") return method_not_allowed("GET", false);
    if (!token_given(request, true)) return text_error(403, "forbidden: missing or wrong token");
    return std::nullopt;
  }
  if (starts_with(path, "/asset/")) {
    if (!is_get_or_head(request)) return method_not_allowed("GET, HEAD", false);
    if (!token_given(request, true)) return text_error(403, "forbidden: missing or wrong token");
    return std::nullopt;
  }
  // Paths that match no route above are treated as page paths and need no token, so a mistyped
  // route ends up in handle_page().
  if (!is_get_or_head(request)) return method_not_allowed("GET, HEAD", false);
  return std::nullopt;
}

void Router::handle(HttpRequest request, RouteDone done) {
  if (std::optional<RouteResult> refused = refusal(request)) return done(std::move(*refused));
  std::string_view path = request.path();
  // The offsets are prefix lengths: 5 cuts "/ipc/" off "/ipc/health_check" and 6 cuts off
  // "/test/". A changed prefix needs its offset changed with it.
  if (starts_with(path, "/ipc/")) return handle_ipc(path.substr(5), request, done);
  if (starts_with(path, "/test/")) return done(handle_test(path.substr(6), request));
  if (path == "/events") {
    RouteResult result;
    result.kind = RouteResult::Kind::EventStream;
    result.response.set("Content-Type", "text/event-stream").set("Cache-Control", "no-cache");
    return done(std::move(result));
  }
  if (starts_with(path, "/asset/")) return done(handle_asset(path.substr(6), request));  // keeps the leading '/'
  done(handle_page(path, request.method == "HEAD"));
}

// Answers the built-in "__" calls here and passes other names to the backend. Names are compared
// after decoding, so a percent-encoded spelling of a built-in call reaches it as well.
void Router::handle_ipc(std::string_view encoded_name, HttpRequest& request, RouteDone& done) {
  // A name that is not valid percent-encoding is passed on as sent; the
  // dispatcher then answers "Command … not found".
  std::string name = percent_decode(encoded_name).value_or(std::string(encoded_name));
  EventHub& hub = *config_.hub;

  if (name == "__event_seq") return done(json_reply(Json(hub.last_seq()), hub.last_seq()));
  if (name == "__dialog_open" || name == "__dialog_save") {
    // Open and save calls draw on one queue, one answer per call, so a test must queue answers in
    // the order its dialogs appear. With nothing queued the answer is null.
    Json answer = nullptr;
    if (!dialog_answers_.empty()) {
      answer = std::move(dialog_answers_.front());
      dialog_answers_.pop_front();
    }
    return done(json_reply(answer, hub.last_seq()));
  }
  // Nothing is stored, so __window_is_fullscreen still answers false afterwards.
  if (name == "__window_set_fullscreen") return done(json_reply(nullptr, hub.last_seq()));
  if (name == "__window_is_fullscreen") return done(json_reply(false, hub.last_seq()));

  // A call without a body reaches the backend as "{}". Otherwise the body is moved out, so
  // request.body must not be read after this line.
  std::string args = request.body.empty() ? std::string("{}") : std::move(request.body);
  // The callback is captured by value because the answer may arrive after this method has
  // returned, when the reference `done` no longer refers to anything.
  config_.invoke(name, std::move(args), [done](Reply answer) { done(from_command_reply(std::move(answer))); });
}

RouteResult Router::handle_test(std::string_view route, const HttpRequest& request) {
  EventHub& hub = *config_.hub;
  auto body = json_object_body(request);
  if (!body) return json_error(400, "the body must be a JSON object");

  if (route == "dialog") {
    auto answers = body->find("answers");
    if (answers == body->end() || !answers->is_array()) {
      return json_error(400, "the body must hold \"answers\": an array of dialog answers");
    }
    // The whole array is checked before anything is queued, so one bad entry leaves the queue as
    // it was.
    for (const Json& answer : *answers) {
      if (!(answer.is_null() || answer.is_string() || answer.is_array())) {
        return json_error(400, "each dialog answer must be a path, an array of paths or null");
      }
    }
    for (const Json& answer : *answers) dialog_answers_.push_back(answer);
    return json_reply(nullptr, hub.last_seq());
  }
  if (route == "drop") {
    auto paths = body->find("paths");
    // The end test comes first, since `paths` may only be dereferenced when the key was found.
    bool valid = paths != body->end() && paths->is_array();
    if (valid) {
      for (const Json& path : *paths) valid = valid && path.is_string();
    }
    if (!valid) return json_error(400, "the body must hold \"paths\": an array of strings");
    // The same two events, with the same payloads, as a real drop on the window.
    hub.emit("drag-enter", Json{{"paths", *paths}});
    hub.emit("drag-drop", Json{{"paths", *paths}, {"position", Json{{"x", 0}, {"y", 0}}}});
    return json_reply(nullptr, hub.last_seq());
  }
  if (route == "hold") {
    // Files held over the window ("paths": their list) or taken away again
    // (no "paths"), with the events a real drag sends then.
    auto paths = body->find("paths");
    // Leaving "paths" out and sending an empty array differ: the first emits drag-leave, the
    // second drag-enter with an empty list followed by drag-over.
    if (paths == body->end()) {
      hub.emit("drag-leave", Json::object());
      return json_reply(nullptr, hub.last_seq());
    }
    bool valid = paths->is_array();
    if (valid) {
      for (const Json& path : *paths) valid = valid && path.is_string();
    }
    if (!valid) return json_error(400, "\"paths\" must be an array of strings");
    hub.emit("drag-enter", Json{{"paths", *paths}});
    hub.emit("drag-over", Json{{"position", Json{{"x", 0}, {"y", 0}}}});
    return json_reply(nullptr, hub.last_seq());
  }
  return json_error(404, "no such test route");
}

// Opens an asset and describes the part of it to send; the bytes are not read here. The scope
// lookup must come before the open, because it yields both the permission and the path to use.
RouteResult Router::handle_asset(std::string_view encoded_path, const HttpRequest& request) {
  AssetLookup lookup = look_up_asset(config_.data_dir, encoded_path);
  if (lookup.verdict == AssetVerdict::Missing) return text_error(404, "not found");
  if (lookup.verdict != AssetVerdict::Allowed) return text_error(403, "forbidden: outside the asset scope");

  // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link, and O_CLOEXEC
  // keeps the descriptor out of programs started by exec.
  int fd = ::open(lookup.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return text_error(404, "not found");
  // From here the descriptor has an owner, so the early returns below close it.
  auto file = std::make_shared<OpenFile>(fd);
  struct stat info {};
  // Opening a directory for reading succeeds, so the type is checked here. Asking the descriptor
  // rather than the path makes the size belong to the file that was opened.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return text_error(404, "not found");
  uint64_t size = static_cast<uint64_t>(info.st_size);

  RouteResult result;
  result.kind = RouteResult::Kind::File;
  result.file = std::move(file);
  result.head_only = request.method == "HEAD";
  result.response.set("Content-Type", std::string(mime_for_path(lookup.path.string())))
      .set("Accept-Ranges", "bytes")
      .set("Cache-Control", "no-cache");

  bool unsatisfiable = false;
  std::optional<ByteRange> range;
  // Without a Range header, or when parse_range() gives no range and does not set `unsatisfiable`,
  // the whole file is sent with 200.
  if (const std::string* header = request.header("Range")) range = parse_range(*header, size, unsatisfiable);
  if (unsatisfiable) {
    RouteResult refused = text_error(416, "range not satisfiable");
    refused.response.set("Accept-Ranges", "bytes").set("Content-Range", "bytes */" + std::to_string(size));
    return refused;
  }
  if (range) {
    result.response.status = 206;
    result.response.set("Content-Range", "bytes " + std::to_string(range->start) + "-" +
                                             std::to_string(range->end) + "/" + std::to_string(size));
    result.offset = range->start;
    // The end is inclusive, hence the + 1: bytes 200-299 of 1000 give offset 200, length 100 and
    // "bytes 200-299/1000".
    result.length = range->end - range->start + 1;
  } else {
    result.offset = 0;
    result.length = size;
  }
  return result;
}

RouteResult Router::handle_page(std::string_view encoded_path, bool head_only) {
  auto decoded = percent_decode(encoded_path);
  if (!decoded) return text_error(400, "bad request: invalid percent-encoding");
  std::string relative = decoded->substr(1);  // without the leading '/'
  if (relative.empty()) relative = "index.html";

  // Gives a page file from the cache or the page source; a null pointer means there is none.
  // Missing files and errors are not cached, so they are looked up again next time.
  auto load = [this](const std::string& path) -> Result<std::shared_ptr<const std::string>> {
    if (auto cached = page_cache_.find(path); cached != page_cache_.end()) return cached->second;
    SM_TRY_ASSIGN(std::optional<std::string> content, config_.pages(path));
    if (!content) return std::shared_ptr<const std::string>();
    auto shared = std::make_shared<const std::string>(std::move(*content));
    page_cache_.emplace(path, shared);  // decompressed once per run
    return shared;
  };

  auto content = load(relative);
  if (content.ok() && !content.value()) {
    // Client-side routes (/library, /notebook/abc) have no extension: they get the entry document.
    std::string_view last = std::string_view(relative).substr(relative.find_last_of('/') + 1);
    // A dot in the last segment marks a file: "assets/x.js" gets 404, "notebook/abc" the entry
    // document. Without a slash find_last_of() gives npos, and npos + 1 is 0, so "library" is
    // examined whole.
    if (last.find('.') != std::string_view::npos) return text_error(404, "not found");
    // Changing `relative` itself also makes the Content-Type below that of index.html instead of
    // the route's.
    relative = "index.html";
    content = load(relative);
    if (content.ok() && !content.value()) return text_error(404, "not found: the page is not built");
  }
  // Catches a failure of either load, the requested file's or the entry document's.
  if (!content.ok()) return text_error(500, content.error().message());

  RouteResult result;
  result.head_only = head_only;
  // The reply shares the cached string, so sending a page file does not copy it.
  result.shared_body = content.value();
  result.response.set("Content-Type", std::string(mime_for_path(relative)))
      .set("Content-Security-Policy", std::string(kPageContentSecurityPolicy))
      .set("Cache-Control", "no-cache");
  return result;
}

}  // namespace stackmere::serve
