// Serve mode's request framing on one connection: any bytes, split into
// reads anywhere. The first input byte seeds the split; the rest is what the
// client sent. The same requests (head, target and body) come out in the same
// order, and framing stops at the same fault, however the bytes were split;
// each body is exactly the bytes after its head, as long as it announced,
// and nothing past a fault is read as a request.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "serve/request_framer.h"

namespace {

using namespace stackmere::serve;

constexpr size_t kMaxHead = 2048;
constexpr size_t kMaxBody = 64 * 1024;  // the connection's cap, made small

struct Framed {
  std::vector<std::string> requests;  // method, target and body of each, in order
  HeadStatus stop = HeadStatus::Incomplete;  // the fault framing stopped at; Incomplete: none
  bool body_too_large = false;
  size_t consumed = 0;  // bytes of heads and bodies taken
};

// Takes every request the framer can frame now, as the connection does
// (without the router's refusals, which close the connection like a fault).
void drain(RequestFramer& framer, Framed& out, std::string_view whole) {
  for (;;) {
    if (!framer.open()) {
      HeadStatus status = framer.next_head();
      if (status != HeadStatus::Complete) {
        if (status != HeadStatus::Incomplete) {
          FUZZ_CHECK(!framer.head_error().empty());
          out.stop = status;
        }
        return;
      }
      const HeadParse& head = framer.head();
      FUZZ_CHECK(head.head_size <= kMaxHead);
      FUZZ_CHECK(whole.substr(out.consumed + head.head_size - 4, 4) == "\r\n\r\n");
      if (head.content_length > kMaxBody) {
        out.body_too_large = true;
        return;
      }
      out.consumed += head.head_size;
      framer.read_body();
    }
    if (!framer.body_complete()) return;
    size_t length = framer.head().content_length;
    HttpRequest request = framer.take_request();
    FUZZ_CHECK(request.body.size() == length);
    FUZZ_CHECK(whole.substr(out.consumed, length) == request.body);
    out.consumed += length;
    out.requests.push_back(request.method + " " + request.target + " " + request.body);
  }
}

bool stopped(const Framed& framed) { return framed.stop != HeadStatus::Incomplete || framed.body_too_large; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t state = data[0] * 2654435761u + 1;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  RequestFramer at_once(kMaxHead);
  Framed whole;
  at_once.receive(input);
  drain(at_once, whole, input);

  RequestFramer in_reads(kMaxHead);
  Framed split;
  size_t fed = 0;
  while (fed < input.size() && !stopped(split)) {
    state = state * 1103515245u + 12345u;
    size_t read = std::min<size_t>(input.size() - fed, 1 + (state >> 16) % 97);
    in_reads.receive(input.substr(fed, read));
    fed += read;
    drain(in_reads, split, input);
  }

  FUZZ_CHECK(split.requests == whole.requests);
  FUZZ_CHECK(split.stop == whole.stop && split.body_too_large == whole.body_too_large);
  FUZZ_CHECK(split.consumed == whole.consumed && whole.consumed <= input.size());
  return 0;
}
