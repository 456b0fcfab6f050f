// See raw_http_client.h.
#include "testing/raw_http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

namespace stackmere::testing {
namespace {

// Sends raw request text and cuts responses out of one growing buffer. Both read_text and response
// go through read_until, which calls receive_some until its test holds or no more bytes come.
// Bytes past the wanted response stay in the buffer for the next call.
constexpr int kSafetyWaitMs = 20000;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

RawClient::RawClient(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawClient::~RawClient() {
  if (fd_ >= 0) ::close(fd_);
}

void RawClient::send(const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    // The kernel may take only part of the text, hence the loop; MSG_NOSIGNAL turns a write to a
    // closed peer into an error return instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

bool RawClient::receive_some() {
  if (closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  // A time-out returns without setting closed_, which is how peer_closed tells a silent peer from
  // one that hung up.
  if (::poll(&p, 1, kSafetyWaitMs) <= 0) return false;
  char chunk[65536];
  ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

bool RawClient::read_text(const std::string& marker) {
  return read_until([&](const std::string& b) { return b.find(marker) != std::string::npos; });
}

bool RawClient::peer_closed() {
  while (receive_some()) {
  }
  return closed_;
}

std::optional<RawClient::Response> RawClient::response(bool head_request) {
  size_t head_end = 0;
  size_t length = 0;
  // Runs again after each read and leaves head_end and length set for the code below. A reply to
  // HEAD may announce a length but carries no body, so its length counts as 0.
  auto complete = [&](const std::string& b) {
    head_end = b.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    std::string head = lower(b.substr(0, head_end));
    size_t at = head.find("content-length: ");
    length = (at == std::string::npos || head_request) ? 0 : std::stoull(head.substr(at + 16));
    return b.size() >= head_end + 4 + length;
  };
  if (!read_until(complete)) return std::nullopt;
  Response r;
  std::string head = buffer_.substr(0, head_end);
  // "HTTP/1.1 " is 9 characters, so the three digits of the status start at index 9.
  r.status = std::stoi(head.substr(9, 3));
  size_t line = head.find("\r\n");
  while (line != std::string::npos) {
    size_t next = head.find("\r\n", line + 2);
    std::string field = head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
    size_t colon = field.find(':');
    if (colon != std::string::npos) {
      size_t value = field.find_first_not_of(' ', colon + 1);
      r.headers[lower(field.substr(0, colon))] = value == std::string::npos ? "" : field.substr(value);
    }
    line = next;
  }
  r.body = buffer_.substr(head_end + 4, length);
  // Only this response is removed, so a second one already received is found at the front next
  // time.
  buffer_.erase(0, head_end + 4 + length);
  return r;
}

}  // namespace stackmere::testing
