// The fake model endpoint of the tests: plain sockets, one thread per
// connection, one request per connection.
#include "testing/fake_model_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace stackmere::testing {

namespace {

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts matter too: tolower is undefined for a negative char.
bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// False once the peer has gone (or the server shut the connection).
bool send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return; without it SIGPIPE could end the whole test program.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Frames one piece for chunked transfer, its size in hexadecimal: 26 bytes go out under "1a". An
// empty piece would come out as the end-of-body marker, so serve leaves empty pieces out.
std::string chunk(const std::string& piece) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
  return size + piece + "\r\n";
}

// `length` is used only when `chunked` is false. The closing blank line is included, so the body
// can follow directly.
std::string head(const CannedReply& reply, bool chunked, size_t length) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + (reply.status == 200 ? " OK" : " Status") + "\r\n";
  out += "Content-Type: " + reply.content_type + "\r\nConnection: close\r\n";
  if (!reply.location.empty()) out += "Location: " + reply.location + "\r\n";
  out += chunked ? "Transfer-Encoding: chunked\r\n" : "Content-Length: " + std::to_string(length) + "\r\n";
  return out + "\r\n";
}

// Reads one request off `fd`; nullopt when the peer closes first.
std::optional<RecordedRequest> read_request(int fd) {
  std::string data;
  char buf[4096];
  size_t head_end;
  // A read can stop in the middle of the head or run on into the body, so the whole buffer is
  // searched again after each one.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    data.append(buf, static_cast<size_t>(n));
  }
  RecordedRequest request;
  std::string head_text = data.substr(0, head_end);
  size_t line_end = head_text.find("\r\n");
  std::string request_line = head_text.substr(0, line_end);
  // "POST /v1/chat?x=1 HTTP/1.1" gives method POST, path /v1/chat and query x=1.
  size_t sp1 = request_line.find(' ');
  size_t sp2 = request_line.find(' ', sp1 + 1);
  request.method = request_line.substr(0, sp1);
  std::string target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);

  size_t content_length = 0;
  // With no header lines the position starts at the end, and the loop is skipped.
  size_t pos = line_end == std::string::npos ? head_text.size() : line_end + 2;
  while (pos < head_text.size()) {
    size_t end = head_text.find("\r\n", pos);
    if (end == std::string::npos) end = head_text.size();
    std::string line = head_text.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (iequals(name, "content-length")) content_length = std::stoul(value);
      request.headers.emplace_back(std::move(name), std::move(value));
    }
    pos = end + 2;
  }
  // Body bytes that arrived with the head are kept, and only the rest up to Content-Length is
  // read. If the peer closes early, the request is still returned with the shorter body.
  request.body = data.substr(head_end + 4);
  while (request.body.size() < content_length) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.body.append(buf, static_cast<size_t>(n));
  }
  return request;
}

}  // namespace

// Names match without regard to case, and the first of several equal headers wins.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

// A single piece makes serve send the body whole, with a Content-Length.
CannedReply CannedReply::json(int status, std::string body) {
  CannedReply reply;
  reply.status = status;
  reply.pieces = {std::move(body)};
  return reply;
}

CannedReply CannedReply::text(int status, std::string body, std::string content_type) {
  CannedReply reply = json(status, std::move(body));
  reply.content_type = std::move(content_type);
  return reply;
}

CannedReply CannedReply::chunked(std::vector<std::string> pieces, std::string content_type) {
  CannedReply reply;
  reply.pieces = std::move(pieces);
  reply.content_type = std::move(content_type);
  // The padding is empty strings, which serve skips, so a single piece still goes out as one chunk
  // followed by the end marker.
  if (reply.pieces.size() < 2) reply.pieces.resize(2);  // two pieces or more go out chunked
  return reply;
}

CannedReply CannedReply::redirect(int status, std::string location) {
  CannedReply reply = json(status, "");
  reply.location = std::move(location);
  return reply;
}

CannedReply CannedReply::silent() {
  CannedReply reply;
  reply.mode = Mode::Silent;
  return reply;
}

// The pieces are sent over and over until the client leaves or the server stops. With no pieces,
// only the head goes out before the connection closes.
CannedReply CannedReply::endless(int status, std::vector<std::string> pieces, std::string content_type) {
  CannedReply reply;
  reply.status = status;
  reply.mode = Mode::Endless;
  reply.pieces = std::move(pieces);
  reply.content_type = std::move(content_type);
  return reply;
}

// The end marker is never sent, so the client sees a body that has begun but not finished.
CannedReply CannedReply::head_then_stall(std::vector<std::string> pieces) {
  CannedReply reply;
  reply.mode = Mode::HeadThenStall;
  reply.pieces = std::move(pieces);
  return reply;
}

FakeModelServer::FakeModelServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("fake model server: no socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
  // `addr`.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("fake model server: cannot listen");
  }
  port_ = ntohs(addr.sin_port);
  // Started last, since the loop uses the listening socket at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeModelServer::~FakeModelServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a worker about to wait cannot miss the wake-up, and accept_loop has
    // either listed its connection already or will see the flag and close it.
    stopping_ = true;
    // Shutting down wakes workers blocked in recv or send. Closing is left to serve, which still
    // uses the descriptor.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  stopped_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  // Joined before the workers because the acceptor is what adds to workers_. The mutex must be
  // free by now, since each worker takes it to finish.
  acceptor_.join();
  ::close(listen_fd_);
  for (std::thread& worker : workers_) worker.join();
}

std::string FakeModelServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Dropping the queue makes the new reply take effect at once, even when an earlier on_each has
// replies left.
void FakeModelServer::on(const std::string& target, CannedReply reply) {
  std::lock_guard lock(mutex_);
  replies_[target] = std::move(reply);
  queued_.erase(target);
}

// Replies A, B, C queue A and B and keep C as the standing reply, so the third and later requests
// all get C. An empty list changes nothing.
void FakeModelServer::on_each(const std::string& target, std::vector<CannedReply> replies) {
  std::lock_guard lock(mutex_);
  if (replies.empty()) return;
  replies_[target] = replies.back();
  replies.pop_back();
  queued_[target] = std::move(replies);
}

std::vector<RecordedRequest> FakeModelServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeModelServer::accept_loop() {
  while (true) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // The destructor's shutdown of the listening socket makes accept fail, and this is where the
      // loop then ends. An interrupted call or an aborted connection is simply tried again.
      if (stopping_) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Held while the descriptor is listed and its worker started, so a quick worker cannot try to
    // remove the descriptor before it is there.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// Queued replies come before standing ones, and within each kind the target with its query comes
// before the bare path. A queue on /a therefore answers /a?x=1 even when that full target has a
// standing reply.
CannedReply FakeModelServer::reply_for(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  for (const std::string& target : {request.path + "?" + request.query, request.path}) {
    auto queued = queued_.find(target);
    if (queued == queued_.end() || queued->second.empty()) continue;
    CannedReply next = std::move(queued->second.front());
    queued->second.erase(queued->second.begin());
    return next;
  }
  auto exact = replies_.find(request.path + "?" + request.query);
  if (!request.query.empty() && exact != replies_.end()) return exact->second;
  auto by_path = replies_.find(request.path);
  if (by_path != replies_.end()) return by_path->second;
  return CannedReply::json(404, R"({"error":{"message":"no such path on the fake server"}})");
}

void FakeModelServer::serve(int fd) {
  auto wait_for_stop = [this] {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so a worker that arrives after the stop returns at
    // once.
    stopped_.wait(lock, [this] { return stopping_.load(); });
  };
  if (auto request = read_request(fd)) {
    {
      std::lock_guard lock(mutex_);
      // Recorded before any reply is sent, so a test that has received its answer finds the
      // request in requests().
      requests_.push_back(*request);
    }
    CannedReply reply = reply_for(*request);
    switch (reply.mode) {
      case CannedReply::Mode::Whole:
        if (reply.pieces.size() <= 1) {
          std::string body = reply.pieces.empty() ? "" : reply.pieces.front();
          send_all(fd, head(reply, false, body.size()) + body);
        } else {
          std::string out = head(reply, true, 0);
          send_all(fd, out);
          for (const std::string& piece : reply.pieces) {
            if (!piece.empty()) send_all(fd, chunk(piece));
          }
          send_all(fd, "0\r\n\r\n");
        }
        break;
      case CannedReply::Mode::Silent:
        wait_for_stop();
        break;
      case CannedReply::Mode::HeadThenStall:
        send_all(fd, head(reply, true, 0));
        for (const std::string& piece : reply.pieces) {
          if (!piece.empty()) send_all(fd, chunk(piece));
        }
        wait_for_stop();
        break;
      case CannedReply::Mode::Endless: {
        bool open = send_all(fd, head(reply, true, 0));
        // Sending fails once the client has gone or the destructor has shut the connection, and
        // either ends the loop.
        while (open && !stopping_.load() && !reply.pieces.empty()) {
          for (const std::string& piece : reply.pieces) open = open && (piece.empty() || send_all(fd, chunk(piece)));
        }
        break;
      }
    }
  }
  // Unlisting and closing share one lock. Otherwise the destructor could shut down a descriptor
  // number already reused for something else.
  std::lock_guard lock(mutex_);
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  ::close(fd);
}

// Binds to port 0 to learn a free port, then closes the socket without listening. The port is not
// kept reserved after the return.
uint16_t unused_local_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace stackmere::testing
