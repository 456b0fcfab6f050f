// Model-list benchmark: a hosted router's `/models` answer of 400 entries
// (modalities, prices, context sizes, reasoning flags, ids in shuffled
// order) read strictly, mapped to the page's records and sorted by id,
// against the bare JSON parse of the same body. The ratio says what the
// strict reading, the price parsing and the sort cost on top of reading the
// JSON at all. STACKMERE_BENCH_MODELS sets the number of entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "base/json.h"
#include "llm/model_list.h"

using namespace stackmere;
using namespace stackmere::bench;

namespace {

size_t model_count() { return env_positive_size("STACKMERE_BENCH_MODELS", 400); }

// A router-shaped list: every fifth entry an embedding model, every seventh
// one that reasons by default, prices as per-token decimal texts.
const std::string& models_body() {
  static const std::string body = [] {
    std::vector<size_t> order(model_count());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 rng(7);
    std::shuffle(order.begin(), order.end(), rng);
    Json data = Json::array();
    for (size_t i : order) {
      Json entry = Json::object();
      entry["id"] = "vendor-" + std::to_string(i % 37) + "/model-" + std::to_string(i) + ":latest";
      entry["name"] = "Model " + std::to_string(i);
      entry["context_length"] = 4096u * static_cast<unsigned>(1 + i % 64);
      entry["architecture"] = {{"input_modalities", Json::array({"text"})},
                               {"output_modalities", i % 5 == 0 ? Json::array({"embeddings"}) : Json::array({"text"})}};
      entry["pricing"] = {{"prompt", "0.00000" + std::to_string(1 + i % 9)},
                          {"completion", "0.0000" + std::to_string(1 + i % 9)}};
      entry["reasoning"] = {{"mandatory", false}, {"default_enabled", i % 7 == 0}};
      entry["description"] = std::string(200, 'd');
      data.push_back(std::move(entry));
    }
    return Json{{"data", std::move(data)}}.dump();
  }();
  return body;
}

void BM_ParseAndSortModelList(benchmark::State& state) {
  const std::string& body = models_body();
  Timer timer;
  for (auto _ : state) {
    auto entries = llm::parse_models_payload(body);
    if (!entries || entries->size() != model_count()) {
      state.SkipWithError("the model list did not parse");
      return;
    }
    std::vector<llm::ModelInfo> models;
    models.reserve(entries->size());
    for (const llm::ModelEntry& entry : *entries) models.push_back(llm::model_info_from_entry(entry));
    llm::sort_models_by_id(models);
    benchmark::DoNotOptimize(models.data());
  }
  record(state, "models", timer.seconds());
}

void BM_BareJsonParse(benchmark::State& state) {
  const std::string& body = models_body();
  Timer timer;
  for (auto _ : state) {
    Json json = Json::parse(body);
    benchmark::DoNotOptimize(json.size());
  }
  record(state, "baseline", timer.seconds());
}

BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndSortModelList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%zu models, router-shaped:\n", model_count());
  print_ratio("parse, map and sort the model list", "models", "baseline");
  return 0;
}
