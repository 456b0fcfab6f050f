// FakeModelServer: a small OpenAI-compatible endpoint on 127.0.0.1 for tests
// of the provider client and the requests built on it. It records every
// request it gets (method, path, query, headers, body) and answers each with
// the canned reply registered for its path, or for its path and query. A
// reply can be sent whole, in pieces (chunked, as a streamed answer arrives),
// without end (the pieces over and over, until the client hangs up), or not
// at all (the connection stays open and silent until the server stops),
// which lets tests provoke time-outs and floods without timing anything.
//
// What this file deliberately does not do: keep connections alive (one
// request per connection), speak TLS, or check what it is sent.
//
// Threading: the server accepts on its own thread and serves each connection
// on another; the public functions may be called from any thread (one mutex
// guards the replies and the record, held only to copy them).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace stackmere::testing {

struct RecordedRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // without '?'; empty when none
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;

  // The value of the first header named `name` (any letter case).
  std::optional<std::string> header(const std::string& name) const;
};

struct CannedReply {
  int status = 200;
  std::string content_type = "application/json";
  std::vector<std::string> pieces;  // the body; more than one piece is sent chunked, piece by piece
  std::string location;             // sent as the Location header when not empty
  enum class Mode {
    Whole,           // head and body, then close
    Silent,          // read the request, answer nothing until the server stops
    HeadThenStall,   // send the head (chunked) and the pieces, then stay silent
    Endless,         // send the head (chunked), then the pieces over and over until the client goes
  } mode = Mode::Whole;

  static CannedReply json(int status, std::string body);
  static CannedReply text(int status, std::string body, std::string content_type = "text/plain");
  static CannedReply chunked(std::vector<std::string> pieces, std::string content_type = "text/event-stream");
  static CannedReply redirect(int status, std::string location);
  static CannedReply silent();
  static CannedReply head_then_stall(std::vector<std::string> pieces = {});
  static CannedReply endless(int status, std::vector<std::string> pieces, std::string content_type = "text/plain");
};

class FakeModelServer {
 public:
  // Listens on 127.0.0.1 on a free port. Throws std::runtime_error (failing
  // the test) when no socket can be opened.
  FakeModelServer();
  // Closes every connection, silent ones included, and joins all threads.
  ~FakeModelServer();
  FakeModelServer(const FakeModelServer&) = delete;
  FakeModelServer& operator=(const FakeModelServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path = "") const;

  // Answers requests for `target` with `reply`. `target` is a path
  // ("/v1/models") or a path with its query ("/v1/models?a=b"); an exact
  // path-and-query entry wins over a path entry. Unknown targets get a 404
  // whose JSON body holds an error message.
  void on(const std::string& target, CannedReply reply);

  // Answers the requests for `target` with `replies` in turn; once they are
  // used up, the last one answers every later request. Replaces any reply
  // registered for `target` with on().
  void on_each(const std::string& target, std::vector<CannedReply> replies);

  // Every request received so far, oldest first.
  std::vector<RecordedRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd);
  CannedReply reply_for(const RecordedRequest& request);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::map<std::string, CannedReply> replies_;
  std::map<std::string, std::vector<CannedReply>> queued_;  // target -> replies still to send, in order
  std::vector<RecordedRequest> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 on which nothing listens (bound, read and closed at
// once), for refused connections.
uint16_t unused_local_port();

}  // namespace stackmere::testing
