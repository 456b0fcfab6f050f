// The translation replies on any body: the web service's JSON array and the
// model's raw completion, whose answer text is then cleaned for display.
// The readers never throw; a web reply they accept gives non-empty text;
// a cleaned answer is a part of what the model said, never more.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "base/json.h"
#include "fuzz_checks.h"
#include "translation/google_translation.h"
#include "translation/model_translation.h"
#include "translation/translation_prompt.h"

using namespace stackmere::translation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool web = provider.ConsumeBool();
  const std::string body = provider.ConsumeRemainingBytesAsString();
  const stackmere::Json value = stackmere::Json::parse(body, nullptr, /*allow_exceptions=*/false);

  if (web) {
    if (value.is_discarded()) return 0;
    auto result = parse_google_translation(value);
    if (result.ok()) {
      FUZZ_CHECK(!result.value().translated_text.empty());
      (void)stackmere::dump_json(translation_result_json(result.value()));
    } else {
      FUZZ_CHECK(result.error().kind() == stackmere::ErrorKind::Translation);
    }
    return 0;
  }

  // The model's answer: read from a reply, or the body itself as the text.
  std::string answer = body;
  if (!value.is_discarded()) {
    auto outcome = read_raw_completion(value);
    if (!outcome.ok()) return 0;
    answer = outcome.value().answer;
  }
  const std::string cleaned = clean_translation_output(answer);
  FUZZ_CHECK(answer.find(cleaned) != std::string::npos);
  return 0;
}
