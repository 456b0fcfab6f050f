// The model endpoint's answer to a refused request, for any status and
// body: the check never throws; it passes exactly the 2xx statuses; a
// refusal is one readable UTF-8 text naming the provider's reason, never
// blank.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_checks.h"
#include "llm/provider_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const long status = provider.ConsumeIntegralInRange<long>(-1, 999);
  const std::string body = provider.ConsumeRemainingBytesAsString();
  const stackmere::Status checked = stackmere::llm::check_response_status(status, body);
  FUZZ_CHECK(checked.ok() == (status >= 200 && status <= 299));
  if (checked.ok()) return 0;
  const std::string& text = checked.error().cause();
  constexpr std::string_view kHead = "provider refused the request: ";
  FUZZ_CHECK(text.starts_with(kHead) && text.size() > kHead.size());
  FUZZ_CHECK(stackmere::fuzz::is_valid_utf8(text));
  return 0;
}
