// RawClient: a blocking HTTP/1.1 client over a plain socket, for tests of
// serve mode. Requests go out byte for byte as the test writes them (bad
// ones included); responses are taken apart only as far as tests need:
// status, headers, a Content-Length body, or raw stream text.
//
// Reads give up after a generous wait, so a broken server fails the test
// instead of hanging it; that wait is a safety net, not a timing assertion.
//
// Threading: one thread per client.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace stackmere::testing {

class RawClient {
 public:
  // Connects to 127.0.0.1:`port`; check connected().
  explicit RawClient(uint16_t port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  void send(const std::string& text);

  // Reads until `done(buffer)` holds or the peer closes; false if neither.
  template <class Done>
  bool read_until(Done done) {
    while (!done(buffer_)) {
      if (!receive_some()) return done(buffer_);
    }
    return true;
  }
  // Reads until the received text contains `marker`.
  bool read_text(const std::string& marker);
  // Reads until the peer closes the connection; false if it stays open.
  bool peer_closed();

  struct Response {
    int status = 0;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
  };
  // One Content-Length-framed response, taken off the received text. For the
  // reply to a HEAD request pass `head_request` (no body follows).
  std::optional<Response> response(bool head_request = false);

  // What has been received and not yet taken.
  std::string& buffer() { return buffer_; }

 private:
  bool receive_some();  // false on close, error or the safety wait

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string buffer_;
};

}  // namespace stackmere::testing
