// See connection.h.
#include "serve/connection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace stackmere::serve {
namespace {

// Command arguments may carry images as JSON arrays of numbers (several
// bytes of text per byte of image), so bodies may be large, but not unbounded.
constexpr size_t kMaxBodySize = 256u * 1024 * 1024;
constexpr uint64_t kFileChunkSize = 256 * 1024;

std::shared_ptr<const std::string> shared_text(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

void Mailbox::post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (io_ != nullptr) asio::post(*io_, std::move(work));
}

void Mailbox::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  io_ = nullptr;
}

Connection::Connection(asio::ip::tcp::socket socket, ConnectionHost& host, Admission admission)
    : socket_(std::move(socket)), host_(host), admission_(admission), timer_(socket_.get_executor()) {
  asio::error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
}

bool Connection::idle() const {
  if (closed_) return false;
  // Its answer is written and it is closing anyway.
  if (state_ == State::Lingering) return true;
  // A new connection is owed its first request: clients send it right after
  // connecting, so closing it before that arrives would fail the request
  // (the head time limit bounds how long it may take).
  if (!answered_) return false;
  if (state_ != State::Reading || framer_.open() || framer_.has_input() || writing_ || !out_.empty()) return false;
  // Bytes the kernel holds but we have not read yet are a request on its way.
  asio::error_code ec;
  size_t waiting = socket_.available(ec);
  return !ec && waiting == 0;
}

bool Connection::working() const {
  return !closed_ && (framer_.open() || state_ == State::Busy || state_ == State::Streaming);
}

void Connection::start() {
  wait_for(Wait::Head);
  read_more();
}

void Connection::wait_for(Wait wait) {
  wait_ = wait;
  uint64_t number = ++wait_number_;
  std::chrono::milliseconds limit = wait == Wait::Head   ? host_.limits.head_time
                                    : wait == Wait::Idle ? host_.limits.idle_time
                                                         : host_.limits.linger_time;
  timer_.expires_after(limit);
  timer_.async_wait([weak = weak_from_this(), number, wait](asio::error_code ec) {
    auto self = weak.lock();
    if (ec || !self || self->closed_ || self->wait_number_ != number) return;
    self->time_out(wait);
  });
}

void Connection::stop_waiting() {
  wait_ = Wait::None;
  ++wait_number_;
  timer_.cancel();
}

void Connection::time_out(Wait wait) {
  wait_ = Wait::None;
  // Nothing of a request has arrived (a silent new connection, an idle one,
  // one closing): closing loses nothing. A head part-way is told why.
  if (wait == Wait::Head && framer_.has_input() && state_ == State::Reading) {
    return fail_request(408, "request timeout: the request head did not arrive in time");
  }
  close();
}

void Connection::close() {
  if (closed_) return;
  closed_ = true;
  if (stream_id_ != 0) host_.streams.remove(stream_id_);
  stream_id_ = 0;
  stop_waiting();
  asio::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  file_.reset();
  framer_.clear();
  // Pending handlers still hold a reference; the buffers in out_ live until they run.
  host_.forget(this);
}

void Connection::read_more() {
  if (reading_ || closed_) return;
  reading_ = true;
  socket_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](asio::error_code ec, size_t n) {
    self->reading_ = false;
    if (ec) return self->close();  // the client went away (or we are stopping)
    if (self->state_ == State::Streaming || self->state_ == State::Lingering) {
      // An event stream takes no requests, and a closing connection drops
      // what arrives: reading only notices the client leaving.
      self->read_more();
      return;
    }
    self->take_input(n);
    self->process_input();
  });
}

void Connection::take_input(size_t n) {
  // A kept-alive connection's next request has begun: its head is due in time.
  if (wait_ == Wait::Idle && !framer_.has_input() && n > 0) wait_for(Wait::Head);
  framer_.receive(std::string_view(chunk_.data(), n));
}

void Connection::process_input() {
  if (state_ != State::Reading || closed_) return;
  if (!framer_.open()) {
    switch (framer_.next_head()) {
      case HeadStatus::Incomplete: return read_more();
      case HeadStatus::Malformed: return fail_request(400, "bad request: " + framer_.head_error());
      case HeadStatus::TooLarge: return fail_request(431, framer_.head_error());
      case HeadStatus::Unsupported: return fail_request(501, framer_.head_error());
      case HeadStatus::Complete: break;
    }
    stop_waiting();
    if (admission_ == Admission::RefuseBusy) {
      RouteResult busy;
      busy.response = HttpResponse::with_body(503, "text/plain; charset=utf-8",
                                              "server busy: every connection is serving a request; try again\n");
      busy.response.set("Retry-After", "1");
      return refuse(std::move(busy));
    }
    // Host, method and token are judged from the head alone: a refused
    // request is answered and the connection closed before any of its body
    // is read, so only a caller with the token can make us hold a body.
    if (std::optional<RouteResult> refused = host_.router.refusal(framer_.head().request)) {
      return refuse(std::move(*refused));
    }
    if (framer_.head().content_length > kMaxBodySize) return fail_request(413, "request body too large");
    continue_sent_ = false;
    framer_.read_body();
    host_.changed();
  }
  if (!framer_.body_complete()) {
    const std::string* expect = framer_.head().request.header("Expect");
    if (!continue_sent_ && expect && equals_ignoring_case(*expect, "100-continue")) {
      continue_sent_ = true;
      write(shared_text("HTTP/1.1 100 Continue\r\n\r\n"));
    }
    return read_more();
  }

  HttpRequest request = framer_.take_request();
  keep_alive_ = request.keep_alive();
  state_ = State::Busy;
  host_.changed();

  std::weak_ptr<Connection> weak = weak_from_this();
  std::shared_ptr<Mailbox> mailbox = host_.mailbox;
  host_.router.handle(std::move(request), [weak, mailbox](RouteResult result) {
    auto shared = std::make_shared<RouteResult>(std::move(result));
    mailbox->post([weak, shared] {
      if (auto self = weak.lock()) self->deliver(std::move(*shared));
    });
  });
}

void Connection::fail_request(int status, std::string_view text) {
  RouteResult result;
  result.response = HttpResponse::with_body(status, "text/plain; charset=utf-8", std::string(text) + "\n");
  refuse(std::move(result));
}

void Connection::refuse(RouteResult result) {
  // The rest of the input is not read (or cannot be framed any more):
  // answer and close.
  keep_alive_ = false;
  state_ = State::Busy;
  stop_waiting();
  framer_.clear();
  deliver(std::move(result));
}

void Connection::deliver(RouteResult result) {
  if (closed_ || state_ != State::Busy) return;
  result.response.set("X-Content-Type-Options", "nosniff");
  switch (result.kind) {
    case RouteResult::Kind::Reply: {
      auto body = result.shared_body ? result.shared_body : shared_text(std::move(result.response.body));
      auto head = shared_text(serialize_head(result.response, static_cast<long long>(body->size()), !keep_alive_));
      // The reply is finished only once its last byte is written (a closing
      // connection must not shut down under it).
      if (result.head_only || body->empty()) {
        write(std::move(head), [this] { finish_reply(); });
      } else {
        write(std::move(head));
        write(std::move(body), [this] { finish_reply(); });
      }
      return;
    }
    case RouteResult::Kind::File: {
      auto head = shared_text(serialize_head(result.response, static_cast<long long>(result.length), !keep_alive_));
      if (result.head_only || result.length == 0) return write(std::move(head), [this] { finish_reply(); });
      write(std::move(head));
      file_ = std::move(result.file);
      file_offset_ = result.offset;
      file_left_ = result.length;
      send_file_chunk();
      return;
    }
    case RouteResult::Kind::EventStream:
      start_event_stream(std::move(result));
      return;
  }
}

void Connection::send_file_chunk() {
  if (closed_ || !file_) return;
  // One chunk in memory at a time: large documents are never read whole.
  std::string chunk(static_cast<size_t>(std::min(kFileChunkSize, file_left_)), '\0');
  size_t filled = 0;
  while (filled < chunk.size()) {
    ssize_t n = ::pread(file_->fd(), chunk.data() + filled, chunk.size() - filled,
                        static_cast<off_t>(file_offset_ + filled));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return close();  // the file shrank or failed mid-reply: the promised length cannot be kept
    filled += static_cast<size_t>(n);
  }
  file_offset_ += filled;
  file_left_ -= filled;
  if (file_left_ > 0) {
    write(shared_text(std::move(chunk)), [this] { send_file_chunk(); });
  } else {
    write(shared_text(std::move(chunk)), [this] {
      file_.reset();
      finish_reply();
    });
  }
}

void Connection::start_event_stream(RouteResult result) {
  // No Content-Length: the stream lasts until either side closes.
  write(shared_text(serialize_head(result.response, -1, false)));
  state_ = State::Streaming;
  framer_.clear();
  uint64_t ready_seq = host_.hub.last_seq();
  write(shared_text(sse_ready_message(ready_seq)));
  std::weak_ptr<Connection> weak = weak_from_this();
  stream_id_ = host_.streams.add(ready_seq, [weak](const std::string& chunk) {
    if (auto self = weak.lock()) self->write(shared_text(chunk));
  });
  read_more();
}

void Connection::finish_reply() {
  if (closed_) return;
  answered_ = true;
  if (!keep_alive_) return linger();
  state_ = State::Reading;
  idle_since_ = ++host_.idle_clock;
  wait_for(framer_.has_input() ? Wait::Head : Wait::Idle);
  host_.changed();
  process_input();
}

void Connection::linger() {
  // The answer is on its way (shutdown sends it, then the end of the
  // stream); what the client still sends is read and dropped until it
  // closes too or the linger time runs out.
  asio::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  state_ = State::Lingering;
  idle_since_ = 0;  // the first to make room
  framer_.clear();
  wait_for(Wait::Linger);
  host_.changed();
  read_more();
}

void Connection::write(std::shared_ptr<const std::string> data, std::function<void()> then) {
  if (closed_) return;
  out_.push_back(Pending{std::move(data), std::move(then)});
  if (!writing_) write_next();
}

void Connection::write_next() {
  if (closed_ || out_.empty()) return;
  writing_ = true;
  const std::string& data = *out_.front().data;
  asio::async_write(socket_, asio::buffer(data), [self = shared_from_this()](asio::error_code ec, size_t) {
    self->writing_ = false;
    if (ec) return self->close();
    std::function<void()> then = std::move(self->out_.front().then);
    self->out_.pop_front();
    if (then) then();
    if (!self->writing_) self->write_next();
  });
}

}  // namespace stackmere::serve
