// Backup benchmarks, each against a baseline measured in the same run:
//  - export_backup of a library of N documents against `zip -6 -r` of the
//    same database and folders (Debian's zip), with the peak memory growth
//    of the export;
//  - the Markdown export of a 10,000-card notebook against reading the same
//    cards with list_cards_for_notebook.
// The documents are made at run time: 20 files of 5 MiB by default;
// STACKMERE_BENCH_BACKUP_MB sets the total (the release check uses 1024).
// Everything lives in a temporary folder removed at the end. A ratio line per
// pair is printed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "backup/archive_writer.h"
#include "backup/markdown_export.h"
#include "base/ids.h"
#include "bench_support.h"
#include "db/database.h"
#include "repo/cards.h"

namespace fs = std::filesystem;
using namespace stackmere;
using namespace stackmere::bench;

namespace {

long g_rss_growth_kb = -1;

size_t total_megabytes() { return env_positive_size("STACKMERE_BENCH_BACKUP_MB", 100); }

long peak_rss_kb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

db::Connection open_or_die(const fs::path& path) {
  Result<db::Connection> conn = db::open_database(path);
  if (!conn.ok()) {
    std::fprintf(stderr, "cannot open database: %s\n", conn.error().message().c_str());
    std::exit(1);
  }
  return std::move(conn).value();
}

// A data directory with the documents (random bytes: stored PDFs are mostly
// compressed already), a cover and an image per document, and a database.
const fs::path& library() {
  static fs::path dir = [] {
    fs::path d = g_root / "library";
    for (const char* folder : {"documents", "covers", "images"}) fs::create_directories(d / folder);
    const size_t files = std::max<size_t>(1, total_megabytes() / 5);
    const size_t file_mb = std::max<size_t>(1, total_megabytes() / files);
    std::mt19937_64 rng(42);
    std::vector<uint64_t> block(1 << 17);  // 1 MiB
    for (size_t i = 0; i < files; ++i) {
      std::ofstream out(d / "documents" / (std::to_string(i) + ".pdf"), std::ios::binary);
      for (size_t mb = 0; mb < file_mb; ++mb) {
        for (auto& word : block) word = rng();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
      }
      std::ofstream(d / "covers" / (std::to_string(i) + ".png"), std::ios::binary) << std::string(40000, 'c');
      std::ofstream(d / "images" / (std::to_string(i) + ".png"), std::ios::binary) << std::string(20000, 'i');
    }
    db::Connection conn = open_or_die(d / "stackmere.db");
    return d;
  }();
  return dir;
}

void BM_ExportBackup(benchmark::State& state) {
  const fs::path& d = library();
  db::Connection conn = open_or_die(d / "stackmere.db");
  const fs::path dest = g_root / "backup.zip";
  const long rss_before = peak_rss_kb();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    Status written = backup::write_backup_archive(conn, d, dest);
    total += timer.seconds();
    if (!written.ok()) {
      state.SkipWithError(written.error().message().c_str());
      return;
    }
  }
  g_rss_growth_kb = peak_rss_kb() - rss_before;
  record(state, "export_backup", total);
}

void BM_ZipBaseline(benchmark::State& state) {
  const fs::path& d = library();
  const fs::path dest = g_root / "baseline.zip";
  const std::string command = "cd '" + d.string() + "' && zip -q -6 -r '" + dest.string() +
                              "' stackmere.db documents covers images";
  double total = 0;
  for (auto _ : state) {
    fs::remove(dest);
    Timer timer;
    int rc = std::system(command.c_str());
    total += timer.seconds();
    if (rc != 0) {
      state.SkipWithError("zip failed");
      return;
    }
  }
  record(state, "zip", total);
}

// One notebook of 10,000 live cards: 100 roots with 99 descendants each,
// three levels deep, with titles, excerpts and notes.
db::Connection& card_library() {
  static db::Connection conn = [] {
    fs::create_directories(g_root / "cards");
    db::Connection c = open_or_die(g_root / "cards" / "stackmere.db");
    (void)c.exec("BEGIN");
    (void)c.exec("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES ('nb', 'Bench', 1, 1)");
    auto insert = c.prepare(
        "INSERT INTO cards (id, notebook_id, parent_card_id, sort_order, display_title, excerpt_text, note_md, "
        "created_at, modified_at) VALUES (?1, 'nb', ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
    std::vector<std::string> ids;
    for (int i = 0; i < 10000; ++i) {
      ids.push_back(new_uuid_v7());
      std::optional<std::string> parent;
      if (i % 100 != 0) parent = ids[static_cast<size_t>(std::max(i - i % 100, i - 1 - i % 3))];
      insert->bind(1, ids.back()).bind(2, parent).bind(3, static_cast<double>((i * 37) % 101));
      insert->bind(4, "Card " + std::to_string(i)).bind(5, std::string(200, 'e')).bind(6, "note\nline");
      insert->bind(7, int64_t{i});
      (void)insert->run();
      insert->reset();
    }
    (void)c.exec("COMMIT");
    return c;
  }();
  return conn;
}

void BM_MarkdownExport(benchmark::State& state) {
  db::Connection& conn = card_library();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    auto text = backup::render_notebook_markdown(conn, "nb", "Bench");
    total += timer.seconds();
    if (!text.ok()) {
      state.SkipWithError(text.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(text->size());
  }
  record(state, "markdown", total);
}

void BM_ListCards(benchmark::State& state) {
  db::Connection& conn = card_library();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    auto cards = repo::list_cards_for_notebook(conn, "nb");
    total += timer.seconds();
    benchmark::DoNotOptimize(cards.ok());
  }
  record(state, "list_cards", total);
}

BENCHMARK(BM_ZipBaseline)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportBackup)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListCards)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownExport)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  create_temp_root("backup");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("library: %zu MiB of documents\n", total_megabytes());
  print_ratio("export_backup vs zip -6 -r", "export_backup", "zip", Unit::Seconds);
  print_ratio("export_notebook_markdown (10,000 cards) vs list_cards_for_notebook", "markdown", "list_cards",
              Unit::Seconds);
  if (g_rss_growth_kb >= 0) std::printf("export_backup peak memory growth: %ld KiB\n", g_rss_growth_kb);
  remove_temp_root();
  return 0;
}
