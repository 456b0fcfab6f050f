// Serve mode's request reader on any received bytes, read as a client would
// pipeline them: heads parse or are refused (never read past the buffer), a
// complete head accounts for exactly the bytes up to its blank line, and the
// helpers the router uses work on whatever head was accepted. A head cut
// short anywhere before its blank line is still incomplete.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "serve/http_request.h"

namespace {

using namespace stackmere::serve;

constexpr size_t kMaxHead = 4096;

void use_request(const HttpRequest& request) {
  FUZZ_CHECK(!request.method.empty() && request.target.starts_with("/"));
  FUZZ_CHECK(request.target.starts_with(request.path()));
  (void)request.keep_alive();
  (void)request.header("Content-Length");
  for (const char* key : {"token", "x", ""}) {
    (void)request.query_param(key);
  }
  for (const auto& [name, value] : request.headers) {
    FUZZ_CHECK(request.header(name) != nullptr);
    FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Up to a few pipelined requests, each head followed by its body.
  for (int request = 0; request < 4 && !input.empty(); ++request) {
    const HeadParse parse = parse_request_head(input, kMaxHead);
    if (parse.status != HeadStatus::Complete) {
      FUZZ_CHECK(parse.status == HeadStatus::Incomplete || !parse.error.empty());
      return 0;
    }
    FUZZ_CHECK(parse.head_size >= 4 && parse.head_size <= input.size() && parse.head_size <= kMaxHead);
    FUZZ_CHECK(input.substr(parse.head_size - 4, 4) == "\r\n\r\n");
    FUZZ_CHECK(input.substr(0, parse.head_size - 2).find("\r\n\r\n") == std::string_view::npos);
    const HeadParse cut = parse_request_head(input.substr(0, parse.head_size - 1), kMaxHead);
    FUZZ_CHECK(cut.status == HeadStatus::Incomplete);
    use_request(parse.request);

    input.remove_prefix(parse.head_size);
    if (parse.content_length > input.size()) return 0;  // the rest of the body has not arrived
    input.remove_prefix(parse.content_length);
  }
  return 0;
}
