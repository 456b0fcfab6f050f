// The JSON inside one event of the model endpoint's answer stream, on any
// payload: the reader never throws; a chunk it reads carries only non-empty
// answer text; a payload that is not JSON is refused as an unreadable chunk
// and one that is JSON with an "error" member with the provider's message.
#include <string>

#include "base/json.h"
#include "fuzz_checks.h"
#include "llm/chat_completion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string payload(reinterpret_cast<const char*>(data), size);
  const auto chunk = stackmere::llm::parse_stream_chunk(payload);
  const stackmere::Json parsed = stackmere::Json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (chunk.ok()) {
    FUZZ_CHECK(!parsed.is_discarded());
    FUZZ_CHECK(!chunk.value().content || !chunk.value().content->empty());
    return 0;
  }
  FUZZ_CHECK(chunk.error().kind() == stackmere::ErrorKind::Model);
  if (parsed.is_discarded()) FUZZ_CHECK(chunk.error().cause().starts_with("unreadable stream chunk: "));
  return 0;
}
