// One client connection of serve mode: reads HTTP/1.1 requests (keep-alive,
// Content-Length bodies, "Expect: 100-continue"), refuses from the head alone
// what the router refuses (the body is never read), hands each to the router and
// writes its reply: a buffered body, a file streamed in chunks, or an event
// stream that stays open until the client goes away.
//
// A head must be complete within the head time limit and a kept-alive
// connection must send its next request within the idle time limit
// (serve_limits.h); a connection that closes after its answer first reads and
// drops what the client still sends, for the linger time, so the client reads
// the answer rather than a reset. A body is read straight into the request,
// reserved once at its announced length.
//
// Threading: every member runs on the serving thread. Replies that the router
// produces elsewhere (command replies on the dispatcher's threads) come back
// through the Mailbox, which posts them to the serving thread; a reply for a
// connection that has closed meanwhile is dropped.
#pragma once

#include <asio.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "serve/event_stream.h"
#include "serve/http_request.h"
#include "serve/request_framer.h"
#include "serve/router.h"
#include "serve/serve_limits.h"

namespace stackmere::serve {

// Hands work to the serving thread from any thread; once closed (the io
// context is about to go) further work is dropped.
class Mailbox {
 public:
  explicit Mailbox(asio::io_context& io) : io_(&io) {}
  void post(std::function<void()> work);
  void close();

 private:
  std::mutex mutex_;  // held only while posting; nothing else is locked under it
  asio::io_context* io_;
};

// What a connection needs from its server; owned by the server, outlives
// every connection.
struct ConnectionHost {
  Router& router;
  EventStreamSet& streams;
  EventHub& hub;
  std::shared_ptr<Mailbox> mailbox;
  std::function<void(const void* connection)> forget;  // drop the server's reference
  // Told when a connection starts real work or becomes idle, so the server
  // can place a connection waiting for room. Only posts; never re-enters.
  std::function<void()> changed;
  ServeLimits limits;
  // Counts the moments connections fall idle, so the server can tell which
  // has been idle longest.
  uint64_t idle_clock = 0;
};

// The largest request head read; a longer one is answered 431.
inline constexpr size_t kMaxHeadSize = 64 * 1024;

// How the server took a connection in: to serve it, or (every place taken by
// a busy connection) only to answer its first request with 503 and close.
enum class Admission { Serve, RefuseBusy };

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, ConnectionHost& host, Admission admission = Admission::Serve);
  void start();
  // Kept alive between requests: at least one answered, and nothing of the
  // next received, being answered or written, nor waiting unread on the
  // socket; or closing, its answer written. Such a connection can be closed
  // without losing anything the client sent.
  bool idle() const;
  // When it last fell idle, on the host's idle clock (earlier: smaller; a
  // closing connection counts as idle longest).
  uint64_t idle_since() const { return idle_since_; }
  // Doing real work: its request's body being read, the request being
  // answered, or an event stream. Not: a head still on its way, or idle.
  bool working() const;
  // Closes the socket and leaves every stream; idempotent.
  void close();

 private:
  struct Pending {
    std::shared_ptr<const std::string> data;
    std::function<void()> then;
  };

  enum class Wait { None, Head, Idle, Linger };

  void read_more();
  void take_input(size_t n);
  void process_input();
  void wait_for(Wait wait);
  void stop_waiting();
  void time_out(Wait wait);
  void linger();
  void fail_request(int status, std::string_view text);
  void refuse(RouteResult result);
  void deliver(RouteResult result);
  void send_file_chunk();
  void start_event_stream(RouteResult result);
  void finish_reply();
  void write(std::shared_ptr<const std::string> data, std::function<void()> then = {});
  void write_next();

  asio::ip::tcp::socket socket_;
  ConnectionHost& host_;
  RequestFramer framer_{kMaxHeadSize};
  std::array<char, 16384> chunk_{};
  bool reading_ = false;
  bool closed_ = false;
  Admission admission_;
  uint64_t idle_since_ = 0;
  bool answered_ = false;  // a reply has been finished

  enum class State { Reading, Busy, Streaming, Lingering };
  State state_ = State::Reading;
  asio::steady_timer timer_;
  Wait wait_ = Wait::None;      // what the timer is counting down to
  uint64_t wait_number_ = 0;    // which arming of the timer counts (a late expiry is ignored)
  bool continue_sent_ = false;
  bool keep_alive_ = true;

  std::deque<Pending> out_;
  bool writing_ = false;

  std::shared_ptr<OpenFile> file_;  // the file being sent, with what is left of it
  uint64_t file_offset_ = 0;
  uint64_t file_left_ = 0;

  int stream_id_ = 0;  // the event stream this connection carries, if any
};

}  // namespace stackmere::serve
