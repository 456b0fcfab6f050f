// Library benchmarks, each against a baseline measured in the same run:
//  - importing one large new file (hash, stored copy, row) against
//    `sha256sum` followed by `cp` of the same file;
//  - the notebook list (500 notebooks, 50,000 cards, 2,000 documents)
//    against one grouped scan of the same cards.
// The import file is made at run time: STACKMERE_BENCH_IMPORT_MB sets its size
// (default 256; the release check uses 1024). Everything lives in a temporary
// folder removed at the end. A ratio line per pair is printed at the end; the
// import pair also in processor time (the import's own against that of the
// two child programs), which a shared machine disturbs less than the wall
// clock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/ids.h"
#include "bench_database.h"
#include "bench_support.h"
#include "db/database.h"
#include "repo/document_import.h"
#include "repo/notebooks.h"

namespace fs = std::filesystem;
using namespace stackmere;
using namespace stackmere::bench;

namespace {


size_t import_megabytes() { return env_positive_size("STACKMERE_BENCH_IMPORT_MB", 256); }

// Built once, on the first call, and then shared by both import benchmarks, so they read the same
// bytes. It needs g_root, so the temporary folder has to exist before any benchmark runs.
const fs::path& big_file() {
  static fs::path path = [] {
    fs::path file = g_root / "incoming" / "Large Book.pdf";
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << "%PDF-1.7\n";  // the marker the import looks for; the rest need not be a PDF
    // The fixed seed gives the same contents on every run of a given size.
    std::mt19937_64 rng(42);
    std::vector<uint64_t> block(1 << 17);  // 1 MiB
    // Each pass appends one block, so 256 passes give 268,435,456 bytes plus the 9 of the marker
    // line.
    for (size_t mb = 0; mb < import_megabytes(); ++mb) {
      for (auto& word : block) word = rng();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
    // The stream is closed as the lambda ends, so the file is flushed before a caller can read it.
    return file;
  }();
  return path;
}

// Empties the folder before opening, so a repeated benchmark starts without rows or files from an
// earlier run. No other connection may still be using the folder.
db::Connection open_fresh(const fs::path& dir) {
  fs::remove_all(dir);
  return open_database_or_exit(dir);
}

// Opening the database stays outside the loop; only the import call falls between the timers'
// start and their readings.
void BM_ImportLargeFile(benchmark::State& state) {
  const fs::path& source = big_file();
  fs::path data_dir = g_root / "import-data";
  db::Connection conn = open_fresh(data_dir);
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    Timer timer;
    CpuTimer cpu_timer;
    Result<repo::ImportResult> result = repo::import_document_file(conn, data_dir, source.string());
    total += timer.seconds();
    cpu += cpu_timer.seconds();
    // A duplicate counts as a failure too: the file is meant to be new to the library in every
    // iteration.
    if (!result.ok() || result->duplicate) {
      state.SkipWithError("import failed");
      return;
    }
    // With the clock paused, the row and the stored copy are both removed, so the next iteration
    // imports the file as new again.
    state.PauseTiming();
    (void)conn.exec("DELETE FROM documents");
    fs::remove_all(data_dir / "documents");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(source)));
  record(state, "import", total);
  record(state, "import_cpu", cpu);
}

// Processor time of the finished child processes (and theirs) so far.
double children_cpu_seconds() {
  // RUSAGE_CHILDREN is a running total over children already waited for, so callers take the
  // difference of two readings.
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_Sha256sumThenCp(benchmark::State& state) {
  const fs::path& source = big_file();
  fs::path target = g_root / "cp-target.pdf";
  // The quotes keep the space in "Large Book.pdf" from splitting the argument. With && the copy
  // runs only after a successful hash, so a failure of either program gives a non-zero status.
  std::string command = "sha256sum '" + source.string() + "' > /dev/null && cp '" + source.string() + "' '" +
                        target.string() + "'";
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    Timer timer;
    const double cpu_before = children_cpu_seconds();
    // std::system returns once the shell has finished, so by the next reading the processor time
    // of both programs is in the children's total.
    int rc = std::system(command.c_str());
    total += timer.seconds();
    cpu += children_cpu_seconds() - cpu_before;
    if (rc != 0) {
      state.SkipWithError("sha256sum or cp failed");
      return;
    }
    state.PauseTiming();
    // Each cp then creates its target afresh instead of overwriting the previous one.
    fs::remove(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(source)));
  record(state, "sha256sum+cp", total);
  record(state, "sha256sum+cp_cpu", cpu);
}

// 500 notebooks, 2,000 documents (four per notebook, half with covers) and
// 50,000 cards (a tenth soft-deleted, a fifth suspended, due times spread
// around now).
db::Connection& big_library() {
  static db::Connection conn = [] {
    db::Connection c = open_fresh(g_root / "list-data");
    std::mt19937 rng(7);
    int64_t now = now_millis();
    (void)c.exec("BEGIN");
    // All the inserts below share the transaction opened above; otherwise each of the 104,500 rows
    // would be committed on its own.
    auto nb_insert = c.prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, ?2, ?3, ?3)");
    auto doc_insert = c.prepare(
        "INSERT INTO documents (id, kind, title, file_hash, file_name, added_at, metadata) "
        "VALUES (?1, 'pdf', ?2, ?1, ?1 || '.pdf', ?3, ?4)");
    auto member_insert = c.prepare("INSERT INTO notebook_documents (notebook_id, document_id) VALUES (?1, ?2)");
    auto card_insert = c.prepare(
        "INSERT INTO cards (id, notebook_id, document_id, created_at, modified_at, deleted_at) "
        "VALUES (?1, ?2, ?3, 1, 1, ?4)");
    auto state_insert = c.prepare("INSERT INTO review_states (card_id, due, suspended) VALUES (?1, ?2, ?3)");
    std::vector<std::string> notebooks, documents;
    for (int i = 0; i < 500; ++i) {
      notebooks.push_back(new_uuid_v7());
      nb_insert->bind(1, notebooks.back()).bind(2, "Notebook " + std::to_string(i)).bind(3, now - i);
      (void)nb_insert->run();
      nb_insert->reset();
    }
    for (int i = 0; i < 2000; ++i) {
      documents.push_back(new_uuid_v7());
      std::optional<std::string> meta;
      // Even-numbered documents name a cover in their metadata; for odd ones the optional stays
      // empty.
      if (i % 2 == 0) meta = "{\"cover\":\"" + documents.back() + ".png\"}";
      doc_insert->bind(1, documents.back()).bind(2, "Book " + std::to_string(i)).bind(3, int64_t{i}).bind(4, meta);
      (void)doc_insert->run();
      doc_insert->reset();
      // Documents 0 to 3 go to notebook 0, 4 to 7 to notebook 1, and so on up to 1999 in notebook
      // 499. The card loop relies on this layout.
      member_insert->bind(1, notebooks[static_cast<size_t>(i / 4)]).bind(2, documents.back());
      (void)member_insert->run();
      member_insert->reset();
    }
    for (int i = 0; i < 50000; ++i) {
      std::string id = new_uuid_v7();
      size_t nb = rng() % notebooks.size();
      // Picks one of the notebook's own four documents: notebook 10 draws from documents 40 to 43.
      card_insert->bind(1, id).bind(2, notebooks[nb]).bind(3, documents[nb * 4 + rng() % 4]);
      // SQLite keeps bound values across a reset, so a live card binds null explicitly rather than
      // inherit the deletion time of the card before.
      if (rng() % 10 == 0) card_insert->bind(4, int64_t{5}); else card_insert->bind(4, nullptr);
      (void)card_insert->run();
      card_insert->reset();
      // Due times fall from 100,000 ms before now to 99,999 ms after it. The cast comes before the
      // subtraction because the generator's values are unsigned: a draw of 30,000 must give
      // -70,000, not wrap around.
      state_insert->bind(1, id).bind(2, now + static_cast<int64_t>(rng() % 200000) - 100000)
          .bind(3, int64_t{rng() % 5 == 0});
      (void)state_insert->run();
      state_insert->reset();
    }
    (void)c.exec("COMMIT");
    return c;
  }();
  return conn;
}

// Uses the same connection and folder as the grouped scan. The library is built, if it isn't yet,
// before the loop and so outside the timer.
void BM_ListNotebooks(benchmark::State& state) {
  db::Connection& conn = big_library();
  fs::path data_dir = g_root / "list-data";
  double total = 0;
  size_t listed = 0;
  for (auto _ : state) {
    Timer timer;
    auto list = repo::notebook_summaries(conn, data_dir, now_millis());
    total += timer.seconds();
    if (!list.ok()) {
      state.SkipWithError(list.error().message().c_str());
      return;
    }
    listed = list->size();
  }
  state.counters["notebooks"] = static_cast<double>(listed);
  record(state, "list_notebooks", total);
}

// The baseline prepares its statement anew in every iteration, inside the timed part. The
// comparison in sum() yields 0 or 1, so the sum counts the cards that are due and not suspended.
void BM_GroupedCardScan(benchmark::State& state) {
  db::Connection& conn = big_library();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    auto stmt = conn.prepare(
        "SELECT c.notebook_id, count(*), sum(rs.suspended = 0 AND rs.due <= ?1) FROM cards c "
        "JOIN review_states rs ON rs.card_id = c.id WHERE c.deleted_at IS NULL GROUP BY c.notebook_id");
    stmt->bind(1, now_millis());
    int64_t rows = 0;
    while (stmt->step().value()) ++rows;
    total += timer.seconds();
    // Keeps the row count in use, so the compiler can't treat it as dead.
    benchmark::DoNotOptimize(rows);
  }
  record(state, "grouped_scan", total);
}

// Real time is used here because the work happens in child processes, whose processor time isn't
// part of this process's own.
BENCHMARK(BM_Sha256sumThenCp)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportLargeFile)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupedCardScan)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNotebooks)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the benchmarks run, since the files and databases are created under g_root
  // on first use.
  create_temp_root("library");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("import file: %zu MiB\n", import_megabytes());
  // The two keys must match the names passed to record() in the benchmarks above.
  print_ratio("import_documents vs sha256sum + cp", "import", "sha256sum+cp", Unit::Seconds);
  print_ratio("import_documents vs sha256sum + cp, processor time", "import_cpu", "sha256sum+cp_cpu", Unit::Seconds);
  print_ratio("list_notebooks vs grouped card scan", "list_notebooks", "grouped_scan", Unit::Seconds);
  remove_temp_root();
  return 0;
}
