// The first reads after a start in a library grown over years: the review
// statistics, the notebook list and the document list, each the first call
// on a freshly opened connection (what a start of the program gives: no
// per-connection index built yet) and then again on the same connection.
// Five years of use (bench/grown_library.h; STACKMERE_BENCH_GROWN_YEARS sets
// them) against one year, both seeded in this run. Each read's first call is
// taken on a connection of its own, three rounds alternating the two
// libraries; the warm figure is the median of ten calls after it. Wall time
// and processor time of this thread.
//
// Also timed, to take the first calls apart: each per-connection index built
// alone on a fresh connection.
//
// STACKMERE_BENCH_GROWN_HOME names a folder that keeps the two libraries
// between runs (seeded there when missing), so that two builds can be
// timed in turn on the same files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/ids.h"
#include "bench_database.h"
#include "bench_support.h"
#include "grown_library.h"
#include "repo/card_origin_index.h"
#include "repo/card_tree_index.h"
#include "repo/documents.h"
#include "repo/live_card_counts.h"
#include "repo/notebooks.h"
#include "repo/review.h"
#include "repo/review_due_index.h"
#include "repo/review_log_days.h"
#include "repo/review_log_time_index.h"
#include "repo/temp_mirror.h"

using namespace stackmere;
using namespace stackmere::bench;

namespace {

constexpr int kRounds = 3;
constexpr int kWarmCalls = 10;

double thread_cpu() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename T>
Status status_of(const Result<T>& r) {
  return r.ok() ? Status() : Status(r.error());
}

void fail_on(const Status& status, const char* what) {
  if (status.ok()) return;
  std::fprintf(stderr, "%s failed: %s\n", what, status.error().message().c_str());
  std::exit(1);
}

struct Read {
  const char* key;
  const char* label;
  std::function<Status(db::Connection&, const std::filesystem::path&)> call;
};

const std::vector<Read>& reads() {
  static const std::vector<Read> all = {
      {"stats", "review_stats",
       [](db::Connection& c, const std::filesystem::path&) { return status_of(repo::compute_review_stats(c, now_millis())); }},
      {"notebooks", "list_notebooks",
       [](db::Connection& c, const std::filesystem::path& dir) {
         return status_of(repo::notebook_summaries(c, dir, now_millis()));
       }},
      {"documents", "list_documents",
       [](db::Connection& c, const std::filesystem::path& dir) { return status_of(repo::list_all_documents(c, dir)); }},
  };
  return all;
}

struct Build {
  const char* key;
  const char* label;
  std::function<Status(db::Connection&)> build;
};

const std::vector<Build>& builds() {
  static const std::vector<Build> all = {
      {"due_index", "review due index", [](db::Connection& c) { return repo::ensure_review_due_index(c); }},
      {"log_times", "review log times", [](db::Connection& c) { return repo::ensure_review_log_time_index(c); }},
      {"log_days", "review log days", [](db::Connection& c) { return repo::ensure_review_log_days(c); }},
      {"card_counts", "live card counts",
       [](db::Connection& c) { return repo::ensure_live_card_counts(c, repo::MirrorUse::Read); }},
      {"card_origins", "card origins",
       [](db::Connection& c) { return repo::ensure_card_origin_index(c, repo::MirrorUse::Read); }},
      {"card_tree", "card tree index", [](db::Connection& c) { return repo::ensure_card_tree_index(c); }},
  };
  return all;
}

struct Library {
  std::string name;
  std::filesystem::path dir;
};

// Figures by "<what>_<library>", each a list over the rounds.
std::map<std::string, std::vector<double>> g_wall, g_cpu;

void time_once(const std::string& key, const std::function<Status()>& run, const char* what) {
  Timer wall;
  const double cpu = thread_cpu();
  fail_on(run(), what);
  g_cpu[key].push_back(thread_cpu() - cpu);
  g_wall[key].push_back(wall.seconds());
}

void measure(const Library& lib) {
  for (const Read& read : reads()) {
    db::Connection conn = open_database_or_exit(lib.dir);
    time_once(std::string(read.key) + "_cold_" + lib.name, [&] { return read.call(conn, lib.dir); }, read.label);
    std::vector<double> wall, cpu;
    for (int i = 0; i < kWarmCalls; ++i) {
      Timer timer;
      const double start = thread_cpu();
      fail_on(read.call(conn, lib.dir), read.label);
      cpu.push_back(thread_cpu() - start);
      wall.push_back(timer.seconds());
    }
    g_wall[std::string(read.key) + "_warm_" + lib.name].push_back(median(wall));
    g_cpu[std::string(read.key) + "_warm_" + lib.name].push_back(median(cpu));
  }
  for (const Build& build : builds()) {
    db::Connection conn = open_database_or_exit(lib.dir);
    time_once(std::string(build.key) + "_build_" + lib.name,
              [&] {
                Status status = conn.exec("BEGIN DEFERRED");
                if (status.ok()) status = build.build(conn);
                if (status.ok()) status = conn.exec("COMMIT");
                return status;
              },
              build.label);
  }
}

// "median (low–high)" in milliseconds of the rounds' figures.
std::string spread(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.1f ms (%.1f-%.1f)", median(values) * 1e3, sorted.front() * 1e3,
                sorted.back() * 1e3);
  return text;
}

void print_pair(const std::string& label, const std::string& measured, const std::string& baseline) {
  for (auto* figures : {&g_wall, &g_cpu}) {
    const std::vector<double>& m = (*figures)[measured];
    const std::vector<double>& b = (*figures)[baseline];
    if (m.empty() || b.empty() || median(b) <= 0) continue;
    std::printf("%s, %s: %s vs %s, ratio %.1f\n", label.c_str(), figures == &g_wall ? "wall" : "thread cpu",
                spread(m).c_str(), spread(b).c_str(), median(m) / median(b));
  }
}

}  // namespace

int main() {
  create_temp_root("grown-library");
  const double years = env_positive_int("STACKMERE_BENCH_GROWN_YEARS", 5);
  const int64_t now = now_millis();
  // STACKMERE_BENCH_GROWN_HOME keeps the two libraries (in its folders
  // "<years>y" and "1y") from one run to the next, so two builds can be
  // compared on the very same files; each is seeded there when missing.
  const char* kept = std::getenv("STACKMERE_BENCH_GROWN_HOME");
  const std::filesystem::path home = kept != nullptr ? std::filesystem::path(kept) : g_root;
  const Library large{std::to_string(static_cast<int>(years)) + "y", home / (std::to_string(static_cast<int>(years)) + "y")};
  const Library small{"1y", home / "1y"};
  for (const auto& [lib, lib_years] : {std::pair{&large, years}, std::pair{&small, 1.0}}) {
    if (std::filesystem::exists(lib->dir / "stackmere.db")) continue;
    std::printf("seeding %g year(s) of use…\n", lib_years);
    seed_grown_library(lib->dir, lib_years, now);
  }
  for (int round = 0; round < kRounds; ++round) {
    measure(round % 2 == 0 ? large : small);
    measure(round % 2 == 0 ? small : large);
  }
  for (const Read& read : reads()) {
    const std::string k = read.key;
    print_pair(std::string(read.label) + " first call vs the next, " + large.name,
               k + "_cold_" + large.name, k + "_warm_" + large.name);
    print_pair(std::string(read.label) + " first call vs the next, " + small.name,
               k + "_cold_" + small.name, k + "_warm_" + small.name);
    print_pair(std::string(read.label) + " first call, " + large.name + " vs " + small.name,
               k + "_cold_" + large.name, k + "_cold_" + small.name);
    print_pair(std::string(read.label) + " next call, " + large.name + " vs " + small.name,
               k + "_warm_" + large.name, k + "_warm_" + small.name);
  }
  for (const Build& build : builds()) {
    const std::string k = build.key;
    print_pair(std::string(build.label) + " built alone, " + large.name + " vs " + small.name,
               k + "_build_" + large.name, k + "_build_" + small.name);
  }
  remove_temp_root();
  return 0;
}
