// The reads the review page repeats after every rating, at two library sizes:
// each read on a library of 20 cards is the baseline of the same read on a
// large one (20,000 by default, STACKMERE_BENCH_REVIEW_READS_CARDS sets it),
// both measured in this run. The reads: the review statistics, the tag decks
// (on a library whose cards carry tags and on one without any) and the
// notebook list, each through its repository function, holding the
// connection as the commands do. Beside them, the one-off build of the
// reads' indexes on a connection's first read, and the price their triggers
// add to a rating (stored and undone) at the large size.
//
// Each library spreads its cards over 8 notebooks; a tenth are deleted, a
// fifteenth suspended, the due times run from 20 days ago to 40 days ahead,
// and every card has 5 review logs over the last 200 days. In the tagged
// library a third of the cards carry 2 of 12 tags. Everything lives in a
// temporary folder removed at the end. A ratio line per read is printed at
// the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/ids.h"
#include "bench_database.h"
#include "bench_support.h"
#include "repo/notebooks.h"
#include "repo/review.h"
#include "repo/review_due_index.h"
#include "repo/review_log_time_index.h"

using namespace stackmere;
using namespace stackmere::bench;

namespace {

constexpr int kSmallLibrary = 20;
constexpr int kNotebooks = 8;
constexpr int kTags = 12;
constexpr int kLogsPerCard = 5;
constexpr int64_t kDay = 86400000;
// A fixed "now" (an afternoon in 2026) so both libraries see the same days.
constexpr int64_t kNow = 1797000000000;

int large_library() { return env_positive_int("STACKMERE_BENCH_REVIEW_READS_CARDS", 20000); }

void fail_on(const Status& status, const char* what) {
  if (status.ok()) return;
  std::fprintf(stderr, "%s failed: %s\n", what, status.error().message().c_str());
  std::exit(1);
}

void fill(db::Connection& conn, int cards, bool tagged) {
  std::mt19937 rng(11);
  fail_on(conn.exec("BEGIN"), "fill");
  std::vector<std::string> notebooks, tags;
  auto nb = conn.prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, ?2, 1, ?3)");
  for (int i = 0; i < kNotebooks; ++i) {
    notebooks.push_back(new_uuid_v7());
    nb->bind(1, notebooks.back()).bind(2, "Notebook " + std::to_string(i)).bind(3, int64_t{i});
    fail_on(nb->run(), "fill");
    nb->reset();
  }
  auto tag = conn.prepare("INSERT INTO tags (id, name) VALUES (?1, ?2)");
  for (int i = 0; tagged && i < kTags; ++i) {
    tags.push_back(new_uuid_v7());
    tag->bind(1, tags.back()).bind(2, "tag " + std::to_string(i));
    fail_on(tag->run(), "fill");
    tag->reset();
  }
  auto card = conn.prepare(
      "INSERT INTO cards (id, notebook_id, excerpt_text, sort_order, created_at, modified_at, deleted_at) "
      "VALUES (?1, ?2, 'an excerpt taken while reading', ?3, ?4, ?4, ?5)");
  auto review = conn.prepare("INSERT INTO review_states (card_id, due, suspended) VALUES (?1, ?2, ?3)");
  auto log = conn.prepare("INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES (?1, ?2, 3, ?3)");
  auto card_tag = conn.prepare("INSERT INTO card_tags (card_id, tag_id) VALUES (?1, ?2)");
  for (int i = 0; i < cards; ++i) {
    const std::string id = new_uuid_v7();
    card->bind(1, id).bind(2, notebooks[static_cast<size_t>(i % kNotebooks)]).bind(3, static_cast<double>(i));
    card->bind(4, kNow - 300 * kDay + i);
    if (i % 10 == 9) card->bind(5, kNow); else card->bind(5, nullptr);
    fail_on(card->run(), "fill");
    card->reset();
    review->bind(1, id).bind(2, kNow - 20 * kDay + static_cast<int64_t>(rng() % (60 * kDay)));
    review->bind(3, i % 15 == 14 ? 1 : 0);
    fail_on(review->run(), "fill");
    review->reset();
    for (int k = 0; k < kLogsPerCard; ++k) {
      log->bind(1, new_uuid_v7()).bind(2, id).bind(3, kNow - static_cast<int64_t>(rng() % (200 * kDay)));
      fail_on(log->run(), "fill");
      log->reset();
    }
    for (int k = 0; tagged && i % 3 == 0 && k < 2; ++k) {
      card_tag->bind(1, id).bind(2, tags[static_cast<size_t>((i / 3 + k) % kTags)]);
      fail_on(card_tag->run(), "fill");
      card_tag->reset();
    }
  }
  fail_on(conn.exec("COMMIT"), "fill");
}

std::string library_key(int cards, bool tagged) { return std::to_string(cards) + (tagged ? "_tagged" : "_plain"); }

// The reads' indexes of a connection, built on its first read; each
// library's builds are timed apart, under "build_due_<cards>" and
// "build_logs_<cards>".
void build_indexes(db::Connection& conn, int cards) {
  Timer due_timer;
  build_in_transaction_or_exit(conn, "due index", repo::ensure_review_due_index);
  g_seconds["build_due_" + std::to_string(cards)] = due_timer.seconds();
  Timer log_timer;
  build_in_transaction_or_exit(conn, "log time index", repo::ensure_review_log_time_index);
  g_seconds["build_logs_" + std::to_string(cards)] = log_timer.seconds();
}

// A library's connection; `indexed` builds the reads' indexes first. The
// unindexed one is the baseline of a rating's cost.
db::Connection& library(int cards, bool tagged, bool indexed = true) {
  static std::map<std::string, std::unique_ptr<db::Connection>> all;
  const std::string key = library_key(cards, tagged) + (indexed ? "" : "_unindexed");
  auto& slot = all[key];
  if (!slot) {
    slot = std::make_unique<db::Connection>(open_database_or_exit(g_root / ("library-" + key)));
    fill(*slot, cards, tagged);
    if (indexed) build_indexes(*slot, cards);
  }
  return *slot;
}

struct ReadCase {
  const char* key;
  const char* label;
  bool tagged;
  std::function<Status(db::Connection&)> read;
};

template <typename T>
Status status_of(const Result<T>& result) {
  if (result.ok()) return {};
  return result.error();
}

const std::vector<ReadCase>& read_cases() {
  static const std::vector<ReadCase> cases = {
      {"stats", "review_stats", true,
       [](db::Connection& conn) { return status_of(repo::compute_review_stats(conn, kNow)); }},
      {"decks", "list_tag_decks (tagged library)", true,
       [](db::Connection& conn) { return status_of(repo::count_due_by_tag(conn, kNow)); }},
      {"decks_untagged", "list_tag_decks (library without tags)", false,
       [](db::Connection& conn) { return status_of(repo::count_due_by_tag(conn, kNow)); }},
      {"notebooks", "list_notebooks", true,
       [](db::Connection& conn) { return status_of(repo::notebook_summaries(conn, g_root, kNow)); }},
  };
  return cases;
}

// Records the median wall time under "<key>_<cards>": a read is short, so
// one slice of another program's work would move a mean.
void run_read(benchmark::State& state, const ReadCase& c, int cards) {
  db::Connection& conn = library(cards, c.tagged);
  fail_on(c.read(conn), c.label);  // prepares the statements, warms the cache
  std::vector<double> wall;
  for (auto _ : state) {
    Timer timer;
    Status status = c.read(conn);
    const double seconds = timer.seconds();
    fail_on(status, c.label);
    state.SetIterationTime(seconds);
    wall.push_back(seconds);
  }
  state.counters["cards"] = cards;
  g_seconds[std::string(c.key) + "_" + std::to_string(cards)] = median(wall);
}

// The price the indexes' triggers add to a rating: one rating stored and
// undone (the page's rate and undo), on the large library with the indexes
// built against its twin without them. Medians under "rate_indexed" and
// "rate_unindexed".
void run_rating(benchmark::State& state, bool indexed) {
  db::Connection& conn = library(large_library(), true, indexed);
  std::string card_id;
  {
    auto pick = conn.prepare("SELECT card_id FROM review_states ORDER BY card_id LIMIT 1 OFFSET 7");
    fail_on(pick->step_row(), "pick");
    card_id = pick->get_text(0);
  }
  repo::ReviewOutcome outcome;
  outcome.state = 2;
  outcome.due = kNow + 3 * kDay;
  outcome.stability = 3;
  outcome.difficulty = 5;
  outcome.reps = 1;
  outcome.rating = 3;
  repo::ReviewSnapshot before;
  before.due = kNow - kDay;
  std::vector<double> wall;
  for (auto _ : state) {
    Timer timer;
    Result<std::string> log_id = repo::record_review(conn, card_id, outcome);
    if (!log_id.ok()) fail_on(log_id.error(), "rate");
    fail_on(repo::undo_review(conn, card_id, before, *log_id), "undo");
    const double seconds = timer.seconds();
    state.SetIterationTime(seconds);
    wall.push_back(seconds);
  }
  g_seconds[indexed ? "rate_indexed" : "rate_unindexed"] = median(wall);
}

}  // namespace

int main(int argc, char** argv) {
  create_temp_root("review-reads");
  const int large = large_library();
  for (const ReadCase& c : read_cases()) {
    for (int cards : {kSmallLibrary, large}) {
      benchmark::RegisterBenchmark((std::string(c.key) + "/" + std::to_string(cards)).c_str(),
                                   [&c, cards](benchmark::State& s) { run_read(s, c, cards); })
          ->UseManualTime()
          ->Iterations(30)
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (bool indexed : {false, true}) {
    benchmark::RegisterBenchmark(indexed ? "rate_and_undo/indexed" : "rate_and_undo/unindexed",
                                 [indexed](benchmark::State& s) { run_rating(s, indexed); })
        ->UseManualTime()
        ->Iterations(100)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const ReadCase& c : read_cases()) {
    const std::string label = std::string(c.label) + " at " + std::to_string(large) + " cards vs " +
                              std::to_string(kSmallLibrary) + ", median wall";
    print_ratio(label.c_str(), std::string(c.key) + "_" + std::to_string(large),
                std::string(c.key) + "_" + std::to_string(kSmallLibrary));
  }
  const std::string sizes = std::to_string(large) + " cards vs " + std::to_string(kSmallLibrary);
  print_ratio(("the review due index built on a connection's first read, " + sizes).c_str(),
              "build_due_" + std::to_string(large), "build_due_" + std::to_string(kSmallLibrary));
  print_ratio(("the review log time index built on a connection's first read, " + sizes).c_str(),
              "build_logs_" + std::to_string(large), "build_logs_" + std::to_string(kSmallLibrary));
  print_ratio(("a rating stored and undone at " + std::to_string(large) +
               " cards, with the reads' indexes vs without, median wall")
                  .c_str(),
              "rate_indexed", "rate_unindexed");
  remove_temp_root();
  return 0;
}
