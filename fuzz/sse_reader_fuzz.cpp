// The server-sent-event reader on any body, cut into network pieces at
// places the fuzzer chooses: the decoded text is always valid UTF-8, equals
// a well-formed body unchanged, and neither the text nor the data lines taken
// out of it depend on where the pieces were cut.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "base/unicode_text.h"
#include "fuzz_checks.h"
#include "llm/sse_reader.h"

namespace {

using namespace stackmere::llm;

struct Read {
  std::string text;
  std::vector<std::string> payloads;
  std::string left_over;  // the unfinished last line
};

Read read_in_pieces(const std::vector<std::string>& pieces) {
  Read read;
  Utf8StreamDecoder decoder;
  std::string buffer;
  auto take = [&](const std::string& decoded) {
    FUZZ_CHECK(stackmere::fuzz::is_valid_utf8(decoded));
    read.text += decoded;
    buffer += decoded;
    for (std::string& payload : split_sse_data_lines(buffer)) read.payloads.push_back(std::move(payload));
    FUZZ_CHECK(buffer.find('\n') == std::string::npos);
  };
  for (const std::string& piece : pieces) take(decoder.decode(piece));
  take(decoder.finish());
  read.left_over = buffer;
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  std::vector<size_t> cuts;
  for (int n = provider.ConsumeIntegralInRange<int>(0, 8); n > 0; --n) cuts.push_back(provider.ConsumeIntegralInRange<size_t>(0, 64));
  const std::string body = provider.ConsumeRemainingBytesAsString();

  std::vector<std::string> pieces;
  size_t at = 0;
  for (size_t cut : cuts) {
    const size_t length = std::min(cut, body.size() - at);
    pieces.push_back(body.substr(at, length));
    at += length;
  }
  pieces.push_back(body.substr(at));

  const Read whole = read_in_pieces({body});
  const Read cut = read_in_pieces(pieces);
  FUZZ_CHECK(cut.text == whole.text);
  FUZZ_CHECK(cut.payloads == whole.payloads);
  FUZZ_CHECK(cut.left_over == whole.left_over);
  if (stackmere::fuzz::is_valid_utf8(body)) FUZZ_CHECK(whole.text == body);
  for (const std::string& payload : whole.payloads) {
    FUZZ_CHECK(!payload.empty() && payload.find('\n') == std::string::npos);
    FUZZ_CHECK(stackmere::text::trim(payload) == payload);
  }
  return 0;
}
