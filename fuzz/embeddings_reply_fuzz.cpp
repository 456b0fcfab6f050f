// The model endpoint's embeddings reply on any body, for any number of
// texts sent: the reader never throws, and a reply it accepts gives exactly
// one vector per text sent; a refusal is one of its texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "base/json.h"
#include "fuzz_checks.h"
#include "llm/embeddings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const size_t sent = provider.ConsumeIntegralInRange<size_t>(0, 8);
  const std::string body = provider.ConsumeRemainingBytesAsString();
  const stackmere::Json document = stackmere::Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return 0;

  auto vectors = stackmere::llm::parse_embeddings_response(document, sent);
  if (vectors.ok()) {
    FUZZ_CHECK(vectors.value().size() == sent);
    return 0;
  }
  const std::string& why = vectors.error().cause();
  FUZZ_CHECK(vectors.error().kind() == stackmere::ErrorKind::Model);
  FUZZ_CHECK(why == "the endpoint returned no embeddings" || why == "an embedding entry carried no vector" ||
             why == "an embedding contained a non-number" || why.starts_with("asked for "));
  return 0;
}
