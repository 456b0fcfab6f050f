// The assistant settings file's reader (llm.json) and the repeated-key
// watch under it, on any text. The watch never changes what the parser
// builds, and every repeat it reports names a key of an object that the
// path really leads to. The reader never throws; it refuses a text with a
// repeated key; what it reads is encoded and read back unchanged.
#include <algorithm>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/repeated_keys.h"
#include "fuzz_checks.h"
#include "llm/settings.h"

namespace {

using stackmere::Json;

const Json* follow(const Json& root, const stackmere::JsonPath& path) {
  const Json* at = &root;
  for (const stackmere::JsonStep& step : path) {
    if (step.index >= 0) {
      if (!at->is_array() || static_cast<size_t>(step.index) >= at->size()) return nullptr;
      at = &(*at)[static_cast<size_t>(step.index)];
    } else {
      if (!at->is_object() || !at->contains(step.key)) return nullptr;
      at = &(*at)[step.key];
    }
  }
  return at;
}

// Whether an object on `repeat`'s path was itself given twice, so that the
// parsed value holds the later one, not the object the repeat was met in.
bool replaced_container(const stackmere::RepeatedKey& repeat, const std::vector<stackmere::RepeatedKey>& all) {
  for (const stackmere::RepeatedKey& other : all) {
    stackmere::JsonPath reached = other.path;
    reached.push_back({other.key, -1});
    if (reached.size() <= repeat.path.size() && std::equal(reached.begin(), reached.end(), repeat.path.begin())) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  stackmere::RepeatedKeyWatch watch;
  const Json watched = stackmere::parse_watching_keys(text, watch);
  const Json plain = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  FUZZ_CHECK(watched.is_discarded() == plain.is_discarded());
  if (!plain.is_discarded()) {
    FUZZ_CHECK(watched == plain);
    for (const stackmere::RepeatedKey& repeat : watch.repeats()) {
      if (replaced_container(repeat, watch.repeats())) continue;
      const Json* object = follow(plain, repeat.path);
      FUZZ_CHECK(object != nullptr && object->is_object() && object->contains(repeat.key));
    }
  }

  auto read = stackmere::llm::parse_llm_settings(text);
  if (!read.ok()) {
    FUZZ_CHECK(read.error().kind() == stackmere::ErrorKind::InvalidInput);
    return 0;
  }
  FUZZ_CHECK(!plain.is_discarded() && watch.repeats().empty());
  auto encoded = stackmere::llm::encode_llm_settings(read.value());
  FUZZ_CHECK(encoded.ok());
  auto again = stackmere::llm::parse_llm_settings(encoded.value());
  FUZZ_CHECK(again.ok() && again.value() == read.value());
  return 0;
}
