// Assistant benchmarks over one library of 50 documents × 1,000 chunks, each
// chunk with a 1,024-component vector (STACKMERE_BENCH_CHUNKS and
// STACKMERE_BENCH_DIMS change the sizes):
//   - retrieval: the program's hybrid retrieval (resident vectors, warm)
//     with a query vector and no keyword hit, against a plain contiguous
//     in-memory scan of the same vectors (a dot product in index order and a
//     top-12 heap, built with the project's flags; aim: within 1.5×); and,
//     as a second figure, against the old floor: the same rows read by the
//     SQL statement and scored one by one, with the old all-SQL retrieval
//     beside it;
//   - one question (`llm_ask`) against a fake endpoint on 127.0.0.1 that
//     answers at once: the longest time another thread waited for the
//     database mutex while it ran (aim: at most 20 ms), printed beside the
//     question's own time;
//   - an embedding run over the whole library against an instant embedder,
//     per chunk, against the same run over a tenth of the library (a pending
//     query that grew with the work done would show as a ratio well above 1).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ids.h"
#include "base/json.h"
#include "bench_database.h"
#include "bench_support.h"
#include "commands/assistant.h"
#include "commands/document_embedding.h"
#include "commands/resident_retrieval.h"
#include "db/app_state.h"
#include "db/database.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"
#include "llm/settings.h"
#include "repo/chunk_embeddings.h"
#include "repo/chunks.h"
#include "repo/passages.h"
#include "testing/fake_model_server.h"

using namespace stackmere;
using namespace stackmere::bench;
namespace fs = std::filesystem;

namespace {

constexpr const char* kModel = "bench-embed";
constexpr size_t kDocuments = 50;

size_t chunk_count() { return env_positive_size("STACKMERE_BENCH_CHUNKS", 50'000); }
size_t dims() { return env_positive_size("STACKMERE_BENCH_DIMS", 1024); }

void check(const Status& status, const char* what) {
  if (status.ok()) return;
  std::fprintf(stderr, "%s: %s\n", what, status.error().message().c_str());
  std::exit(1);
}

// The next row; false at the end or on a failed step.
bool next_row(db::Statement& stmt) {
  Result<bool> row = stmt.step();
  return row.ok() && row.value();
}

std::vector<float> random_vector(std::mt19937& rng) {
  std::normal_distribution<float> normal;
  std::vector<float> v(dims());
  for (float& x : v) x = normal(rng);
  return v;
}

// One data folder with `chunks` chunks spread over kDocuments documents, a
// notebook holding them all, and, with `vectors`, a vector per chunk.
struct Library {
  std::shared_ptr<AppState> state;
  std::vector<std::string> document_ids;
  std::string notebook_id;

  Library(const std::string& name, size_t chunks, bool vectors) {
    const fs::path dir = g_root / name;
    state = std::make_shared<AppState>(dir, open_database_or_exit(dir));
    auto db = state->db.lock();
    notebook_id = new_uuid_v7();
    auto notebook = db->prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, 'Bench', 1, 1)");
    check(notebook.ok() ? notebook->bind(1, notebook_id).run() : Status(notebook.error()), "notebook");
    std::mt19937 rng(5);
    const size_t per_document = (chunks + kDocuments - 1) / kDocuments;
    for (size_t d = 0; d < kDocuments; ++d) {
      const std::string id = new_uuid_v7();
      document_ids.push_back(id);
      auto doc = db->prepare(
          "INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) VALUES (?1, 'pdf', ?2, ?1, ?1, 1)");
      check(doc.ok() ? doc->bind(1, id).bind(2, "Book " + std::to_string(d)).run() : Status(doc.error()), "document");
      auto link = db->prepare("INSERT INTO notebook_documents (notebook_id, document_id) VALUES (?1, ?2)");
      check(link.ok() ? link->bind(1, notebook_id).bind(2, id).run() : Status(link.error()), "attach");
      std::vector<text::DocumentChunk> rows;
      for (size_t i = 0; i < per_document && d * per_document + i < chunks; ++i)
        rows.push_back({"passage " + std::to_string(i) + " of book " + std::to_string(d) + " about heat and work",
                        std::nullopt, int64_t(i + 1), int64_t(i + 1)});
      check(repo::store_document_chunks(*db, id, rows), "chunks");
    }
    if (!vectors) return;
    auto ids = db->prepare("SELECT id FROM document_chunks ORDER BY document_id, ord");
    std::vector<std::pair<std::string, std::vector<float>>> batch;
    auto flush = [&] {
      check(repo::upsert_chunk_embeddings(*db, kModel, batch), "vectors");
      batch.clear();
    };
    while (ids.ok() && next_row(*ids)) {
      batch.emplace_back(ids->get_text(0), random_vector(rng));
      if (batch.size() == 1000) flush();
    }
    flush();
  }
};

Library& vector_library() {
  static Library library("vectors", chunk_count(), true);
  return library;
}

// --- retrieval ------------------------------------------------------------------

// The one query vector every benchmark asks with.
const std::vector<float>& question_vector() {
  static const std::vector<float> vector = [] {
    std::mt19937 rng(9);
    return random_vector(rng);
  }();
  return vector;
}

void BM_HybridRetrieval(benchmark::State& state) {
  Library& library = vector_library();
  const std::vector<float>& query = question_vector();
  auto ask = [&] {
    return commands::retrieve_hybrid_passages(*library.state, library.document_ids, std::nullopt, "? !", query, kModel,
                                              12);
  };
  // The first question loads the block; its time is printed on its own.
  Timer load;
  if (!ask().ok()) {
    state.SkipWithError("retrieval failed");
    return;
  }
  // Google Benchmark runs this function more than once; only the first call
  // loads.
  if (!g_seconds.count("first_retrieval")) g_seconds["first_retrieval"] = load.seconds();
  Timer timer;
  for (auto _ : state) {
    auto found = ask();
    if (!found.ok() || found->empty()) {
      state.SkipWithError("retrieval failed");
      return;
    }
    benchmark::DoNotOptimize(found->data());
  }
  record(state, "retrieval", timer.seconds());
}

// The all-SQL retrieval as it was: every vector read back and scored per
// question, under the database mutex.
void BM_SqlRetrieval(benchmark::State& state) {
  Library& library = vector_library();
  const std::vector<float>& query = question_vector();
  Timer timer;
  for (auto _ : state) {
    auto conn = library.state->db.lock();
    auto found = repo::hybrid_passage_search(*conn, library.document_ids, std::nullopt, "? !", query, kModel, 12);
    if (!found.ok() || found->empty()) {
      state.SkipWithError("retrieval failed");
      return;
    }
    benchmark::DoNotOptimize(found->data());
  }
  record(state, "sql_retrieval", timer.seconds());
}

// The in-memory floor: the same vectors in one contiguous block, each
// scored by a plain dot product in index order, the best 12 kept in a heap.
void BM_ContiguousScan(benchmark::State& state) {
  Library& library = vector_library();
  const std::vector<float>& query = question_vector();
  const size_t n = dims();
  std::vector<float> block;
  {
    auto conn = library.state->db.lock();
    auto stmt = conn->prepare("SELECT vec FROM chunk_embeddings WHERE model = ?1 ORDER BY rowid");
    stmt->bind(1, kModel);
    while (next_row(*stmt)) {
      const std::vector<uint8_t> blob = stmt->get_blob(0);
      const size_t start = block.size();
      block.resize(start + n);
      std::memcpy(block.data() + start, blob.data(), std::min(blob.size(), n * 4));
    }
  }
  const size_t rows = block.size() / n;
  Timer timer;
  for (auto _ : state) {
    std::priority_queue<std::pair<float, size_t>, std::vector<std::pair<float, size_t>>, std::greater<>> best;
    for (size_t r = 0; r < rows; ++r) {
      const float* v = block.data() + r * n;
      float dot = 0.0f;
      for (size_t i = 0; i < n; ++i) dot += query[i] * v[i];
      if (best.size() < 12) {
        best.emplace(dot, r);
      } else if (dot > best.top().first) {
        best.pop();
        best.emplace(dot, r);
      }
    }
    benchmark::DoNotOptimize(best.top());
  }
  record(state, "memory_scan", timer.seconds());
}

// The floor: the same rows read by the same statement, each blob scored by a
// plain single-precision dot product in index order and the best one kept.
void BM_PlainDotProductScan(benchmark::State& state) {
  Library& library = vector_library();
  const std::vector<float>& query = question_vector();
  Timer timer;
  for (auto _ : state) {
    auto conn = library.state->db.lock();
    auto stmt = conn->prepare(
        "SELECT c.id, e.vec\nFROM chunk_embeddings e\nJOIN document_chunks c ON c.id = e.chunk_id\n"
        "WHERE e.model = ?1 AND c.document_id IN (SELECT value FROM json_each(?2))");
    if (!stmt.ok()) {
      state.SkipWithError("prepare failed");
      return;
    }
    stmt->bind(1, kModel).bind(2, Json(library.document_ids).dump());
    float best = -1e30f;
    std::string best_id;
    while (next_row(*stmt)) {
      const std::vector<uint8_t> blob = stmt->get_blob(1);
      const size_t n = std::min(blob.size() / 4, query.size());
      float dot = 0.0f;
      for (size_t i = 0; i < n; ++i) {
        float v;
        std::memcpy(&v, blob.data() + 4 * i, 4);
        dot += query[i] * v;
      }
      if (dot > best) {
        best = dot;
        best_id = stmt->get_text(0);
      }
    }
    benchmark::DoNotOptimize(best_id.data());
  }
  record(state, "dot_scan", timer.seconds());
}

// --- one question -----------------------------------------------------------------

std::string embedding_reply() { return Json{{"data", Json::array({{{"embedding", question_vector()}}})}}.dump(); }

std::string answer_reply() {
  std::string body;
  for (int i = 0; i < 50; ++i) {
    Json chunk = {{"choices", Json::array({{{"delta", {{"content", "piece [1] "}}}, {"finish_reason", nullptr}}})}};
    body += "data: " + chunk.dump() + "\n\n";
  }
  return body + "data: [DONE]\n\n";
}

// Arg 1: a question whose word is in every chunk (the full-text ranking
// scores all 50,000); arg 0: a word in none, so only the vector half and
// the small reads remain.
void BM_AskMutexHold(benchmark::State& state) {
  const bool every_chunk = state.range(0) == 1;
  Library& library = vector_library();
  testing::FakeModelServer server;
  server.on("/v1/embeddings", testing::CannedReply::json(200, embedding_reply()));
  server.on("/v1/chat/completions", testing::CannedReply::chunked({answer_reply()}));
  llm::LlmSettings settings;
  settings.enabled = true;
  settings.base_url = server.url("/v1");
  settings.chat_model = "bench-chat";
  settings.embedding_model = kModel;
  check(llm::write_llm_settings(library.state->data_dir, settings, false), "settings");
  std::string thread_id = new_uuid_v7();
  {
    auto conn = library.state->db.lock();
    auto stmt = conn->prepare(
        "INSERT INTO chat_threads (id, notebook_id, title, scope, document_id, created_at, modified_at) "
        "VALUES (?1, ?2, 'New conversation', 'document', NULL, 1, 1)");
    check(stmt.ok() ? stmt->bind(1, thread_id).bind(2, library.notebook_id).run() : Status(stmt.error()), "thread");
  }
  EventHub events;
  LlmState llm;
  CommandContext ctx{*library.state, llm, events};
  double longest_wait = 0, total = 0;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    double worst = 0;
    // Waits for the mutex again and again while the question runs: the
    // longest wait is the longest single hold of the question.
    std::thread probe([&] {
      while (!done.load()) {
        Timer wait;
        { auto conn = library.state->db.lock(); }
        worst = std::max(worst, wait.seconds());
        std::this_thread::yield();
      }
    });
    Timer timer;
    const char* question = every_chunk ? "heat?" : "zebra?";
    CommandArgs args(Json{{"question", {{"requestId", "bench"}, {"threadId", thread_id}, {"question", question}}}});
    Result<Reply> reply = commands::llm_ask(ctx, args);
    total += timer.seconds();
    done = true;
    probe.join();
    longest_wait = std::max(longest_wait, worst);
    if (!reply.ok()) {
      state.SkipWithError(reply.error().message().c_str());
      return;
    }
  }
  g_seconds[every_chunk ? "ask_hold" : "ask_hold_rare"] = longest_wait;
  g_seconds[every_chunk ? "ask_total" : "ask_total_rare"] = total / static_cast<double>(state.iterations());
}

// --- embedding runs -------------------------------------------------------------------

double embedding_run_seconds(Library& library) {
  std::mt19937 rng(3);
  const std::vector<float> vector = random_vector(rng);
  const commands::BatchEmbedder instant = [&vector](const std::vector<std::string>& texts) {
    return Result<std::vector<std::vector<float>>>(std::vector<std::vector<float>>(texts.size(), vector));
  };
  std::atomic<bool> cancelled{false};
  Timer timer;
  auto coverage = commands::run_document_embedding(*library.state, cancelled, library.document_ids, kModel, instant,
                                                   nullptr);
  const double seconds = timer.seconds();
  if (!coverage.ok() || coverage->embedded != coverage->chunks) {
    std::fprintf(stderr, "embedding run failed\n");
    std::exit(1);
  }
  return seconds;
}

void BM_EmbedLibrary(benchmark::State& state) {
  const size_t chunks = static_cast<size_t>(state.range(0));
  Library library("embed-" + std::to_string(chunks), chunks, false);
  double seconds = 0;
  for (auto _ : state) seconds += embedding_run_seconds(library);
  g_seconds[chunks == chunk_count() ? "embed_full" : "embed_tenth"] =
      seconds / static_cast<double>(state.iterations()) / static_cast<double>(chunks);
}

}  // namespace

BENCHMARK(BM_ContiguousScan)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_HybridRetrieval)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainDotProductScan)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SqlRetrieval)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_AskMutexHold)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AskMutexHold)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EmbedLibrary)->Arg(static_cast<int64_t>(chunk_count() / 10))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_EmbedLibrary)->Arg(static_cast<int64_t>(chunk_count()))->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  create_temp_root("assistant");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("library: %zu chunks x %zu dimensions in %zu documents\n", chunk_count(), dims(), kDocuments);
  print_ratio("hybrid retrieval vs contiguous in-memory scan with a top-12 heap (aim <= 1.5)", "retrieval",
              "memory_scan");
  print_ratio("hybrid retrieval vs the old SQL floor (same statement, plain dot product)", "retrieval", "dot_scan");
  print_ratio("old all-SQL retrieval vs the old SQL floor", "sql_retrieval", "dot_scan");
  std::printf("first retrieval, loading the resident vectors: %.1f ms\n", g_seconds["first_retrieval"] * 1e3);
  print_ratio("longest database-mutex hold of one question, its word in no chunk (aim <= 20 ms), beside the question",
              "ask_hold_rare", "ask_total_rare");
  print_ratio("longest database-mutex hold of one question, its word in every chunk (aim <= 20 ms), beside the question",
              "ask_hold", "ask_total");
  print_ratio("embedding run per chunk, whole library vs a tenth (linear: about 1)", "embed_full", "embed_tenth",
              Unit::Milliseconds);
  remove_temp_root();
  return 0;
}
