// The model endpoint's `/models` reply on any body: the reader never
// throws; every entry it reads has the id the body gave; each entry becomes
// a page record; the merge of two lists keeps every id once and the sort
// leaves the ids in order. The price reader takes any text.
#include <fuzzer/FuzzedDataProvider.h>

#include <set>
#include <string>

#include "fuzz_checks.h"
#include "llm/model_list.h"

using namespace stackmere::llm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string price = provider.ConsumeRandomLengthString(64);
  const std::string body = provider.ConsumeRemainingBytesAsString();

  (void)price_per_million(price);
  const auto entries = parse_models_payload(body);
  if (!entries) return 0;

  std::vector<ModelInfo> first, second;
  for (const ModelEntry& entry : *entries) {
    ModelInfo info = model_info_from_entry(entry);
    FUZZ_CHECK(info.id == entry.id);
    const stackmere::Json shown = model_info_json(info);
    FUZZ_CHECK(shown.is_object() && shown["id"] == entry.id);
    (void)stackmere::dump_json(shown);
    (first.size() <= second.size() ? first : second).push_back(std::move(info));
  }
  std::set<std::string> ids;
  for (const auto* list : {&first, &second})
    for (const ModelInfo& info : *list) ids.insert(info.id);

  merge_model_lists(first, second);
  sort_models_by_id(first);
  std::set<std::string> merged;
  for (size_t i = 0; i < first.size(); ++i) {
    merged.insert(first[i].id);
    if (i > 0) FUZZ_CHECK(first[i - 1].id <= first[i].id);
  }
  FUZZ_CHECK(merged == ids);
  return 0;
}
