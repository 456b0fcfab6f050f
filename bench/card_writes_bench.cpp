// Single-card writes at two library sizes: each write on a library of 5
// excerpt cards is the baseline of the same write on a large one (50,000 by
// default, STACKMERE_BENCH_CARD_WRITES_CARDS sets it), both measured in this
// run. A write that looks its rows up through an index costs about the same
// on both (ratio near 1); one that reads the whole cards table grows with the
// library. The writes: creating an excerpt, deleting a card (to the trash),
// restoring it, moving it, editing its note, making a group of it and
// linking two cards, each as the readers and the canvas call them (the
// repository functions, holding the connection as the commands do).
//
// Each library is one notebook of root excerpt cards with their review
// states, a tenth of them deleted. The first write that needs the card tree
// index of a connection builds it; each library's is built before timing
// starts, and that build is measured on its own.
// Beside them, the price the index's triggers add to a write of many rows:
// placing 1,000 cards with the index built against without it.
// Everything lives in a temporary folder removed at the end. A ratio line per
// write is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/ids.h"
#include "bench_database.h"
#include "bench_support.h"
#include "repo/card_links.h"
#include "repo/card_tree_index.h"
#include "repo/card_tree.h"
#include "repo/cards.h"
#include "repo/groups.h"

using namespace stackmere;
using namespace stackmere::bench;

namespace {

constexpr int kSmallLibrary = 5;

int large_library() { return env_positive_int("STACKMERE_BENCH_CARD_WRITES_CARDS", 50000); }

// Wall and processor time of one write. The write runs on this thread and
// commits without waiting for the disk (synchronous NORMAL in WAL mode), so
// the thread's processor time is nearly all of it and barely moves with the
// load other programs put on the machine.
struct WriteTime {
  Timer timer;
  double cpu_start = thread_cpu();
  static double thread_cpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  double wall() const { return timer.seconds(); }
  double cpu() const { return thread_cpu() - cpu_start; }
};

struct Sample {
  double wall = 0;
  double cpu = 0;
};

struct Library {
  db::Connection conn;
  std::string notebook;
  std::string first_card;
  std::string second_card;
  int round = 0;

  std::string new_excerpt() {
    repo::NewExcerpt input;
    input.notebook_id = notebook;
    input.excerpt_text = "an excerpt taken while reading, long enough to look like one " + std::to_string(round);
    input.color = "yellow";
    Result<repo::Card> card = repo::insert_excerpt_card(conn, input);
    if (!card.ok()) {
      std::fprintf(stderr, "create failed: %s\n", card.error().message().c_str());
      std::exit(1);
    }
    return card.value().id;
  }
};

void fail_on(const Status& status, const char* what) {
  if (status.ok()) return;
  std::fprintf(stderr, "%s failed: %s\n", what, status.error().message().c_str());
  std::exit(1);
}

// One notebook of `cards` root excerpts with review states, every tenth deleted.
std::unique_ptr<Library> make_library(int cards, const std::string& folder) {
  auto lib = std::make_unique<Library>(Library{open_database_or_exit(g_root / folder), new_uuid_v7(), {}, {}});
  db::Connection& conn = lib->conn;
  std::mt19937 rng(7);
  auto words = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " w" : "w") + std::to_string(rng() % 2000);
    return s;
  };
  fail_on(conn.exec("BEGIN"), "fill");
  auto nb = conn.prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, 'N', 1, 1)");
  nb->bind(1, lib->notebook);
  fail_on(nb->run(), "fill");
  auto card = conn.prepare(
      "INSERT INTO cards (id, notebook_id, excerpt_text, note_md, sort_order, created_at, modified_at, deleted_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)");
  auto review = conn.prepare("INSERT INTO review_states (card_id, due) VALUES (?1, 0)");
  for (int i = 0; i < cards; ++i) {
    const std::string id = new_uuid_v7();
    card->bind(1, id).bind(2, lib->notebook).bind(3, words(40)).bind(4, words(8));
    card->bind(5, static_cast<double>(i)).bind(6, int64_t{1000} + i);
    if (i % 10 == 9) card->bind(7, int64_t{5}); else card->bind(7, nullptr);
    fail_on(card->run(), "fill");
    card->reset();
    review->bind(1, id);
    fail_on(review->run(), "fill");
    review->reset();
    if (i == 0) lib->first_card = id;
    if (i == 1) lib->second_card = id;
  }
  fail_on(conn.exec("COMMIT"), "fill");
  return lib;
}

std::map<int, std::unique_ptr<Library>>& libraries() {
  static std::map<int, std::unique_ptr<Library>> all;
  return all;
}

Library& library(int cards) {
  auto& slot = libraries()[cards];
  if (!slot) {
    slot = make_library(cards, "library-" + std::to_string(cards));
    // The index a connection builds on its first tree write, timed apart.
    WriteTime time;
    build_in_transaction_or_exit(slot->conn, "index build", repo::ensure_card_tree_index);
    g_seconds["tree_index_build_" + std::to_string(cards)] = time.wall();
    g_seconds["tree_index_build_cpu_" + std::to_string(cards)] = time.cpu();
  }
  return *slot;
}

// One write: whatever it needs is prepared untimed, then the write is timed.
using Write = std::function<Sample(Library&)>;

Sample timed(const std::function<Status()>& write, const char* what) {
  WriteTime time;
  Status status = write();
  Sample sample{time.wall(), time.cpu()};
  fail_on(status, what);
  return sample;
}

Status status_of(const Result<repo::Card>& card) {
  if (card.ok()) return {};
  return card.error();
}

struct WriteCase {
  const char* key;
  const char* label;
  Write write;
};

const std::vector<WriteCase>& write_cases() {
  static const std::vector<WriteCase> cases = {
      {"create", "create_excerpt",
       [](Library& lib) {
         return timed([&] { return lib.new_excerpt().empty() ? Status(AppError::not_found("card")) : Status{}; },
                      "create");
       }},
      {"delete", "delete_card (soft)",
       [](Library& lib) {
         const std::string id = lib.new_excerpt();
         return timed([&] { return repo::soft_delete_card(lib.conn, id); }, "delete");
       }},
      {"restore", "restore_card",
       [](Library& lib) {
         const std::string id = lib.new_excerpt();
         fail_on(repo::soft_delete_card(lib.conn, id), "delete");
         return timed([&] { return repo::undelete_card(lib.conn, id, {}); }, "restore");
       }},
      {"move", "reparent_card",
       [](Library& lib) {
         std::optional<std::string> parent;
         if (lib.round % 2 == 0) parent = lib.second_card;
         return timed(
             [&] {
               return repo::move_card(lib.conn, lib.first_card, parent, lib.round,
                                      repo::ValuePair{1.0 * lib.round, 2.0});
             },
             "move");
       }},
      {"update", "update_card",
       [](Library& lib) {
         repo::CardPatch patch;
         patch.note_md = "edited note " + std::to_string(lib.round);
         return timed([&] { return status_of(repo::patch_card(lib.conn, lib.first_card, patch)); }, "update");
       }},
      {"group", "create_card_group (one member)",
       [](Library& lib) {
         const std::string member = lib.new_excerpt();
         return timed(
             [&] {
               return status_of(
                   repo::insert_card_group(lib.conn, lib.notebook, "Group", 0, 0, {{member, std::nullopt, 0}}));
             },
             "group");
       }},
      {"link", "upsert_card_link",
       [](Library& lib) {
         const std::string label = "link " + std::to_string(lib.round);
         return timed([&] { return repo::upsert_card_link(lib.conn, lib.second_card, lib.first_card, label); },
                      "link");
       }},
  };
  return cases;
}

// Records the medians (a write is short, so one slice of another program's
// work would move a mean), wall under "<key>_<cards>" and processor time
// under "<key>_cpu_<cards>".
void run_write(benchmark::State& state, const WriteCase& c, int cards) {
  Library& lib = library(cards);
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    ++lib.round;
    const Sample sample = c.write(lib);
    state.SetIterationTime(sample.wall);
    wall.push_back(sample.wall);
    cpu.push_back(sample.cpu);
  }
  state.counters["cards"] = cards;
  state.counters["median_cpu_ms"] = 1e3 * median(cpu);
  g_seconds[std::string(c.key) + "_" + std::to_string(cards)] = median(wall);
  g_seconds[std::string(c.key) + "_cpu_" + std::to_string(cards)] = median(cpu);
}

// The price of the index's triggers on a write of many rows: 1,000 cards
// placed in one call, then again (half under another card, then all back at
// the root, each time at a new place on the map; one sample is the pair), on
// a library whose connection has built the index against a twin library
// whose connection has not.
constexpr int kPlacementLibrary = 5000;
constexpr int kPlacedCards = 1000;

void run_placements(benchmark::State& state, bool with_index) {
  static std::map<bool, std::unique_ptr<Library>> twins;
  auto& lib = twins[with_index];
  if (!lib) {
    lib = make_library(kPlacementLibrary, with_index ? "placements-indexed" : "placements-plain");
    if (with_index) build_in_transaction_or_exit(lib->conn, "index build", repo::ensure_card_tree_index);
  }
  std::vector<std::string> ids;
  {
    auto stmt = lib->conn.prepare("SELECT id FROM cards WHERE deleted_at IS NULL AND id <> ?1 ORDER BY rowid LIMIT ?2");
    stmt->bind(1, lib->first_card).bind(2, int64_t{kPlacedCards});
    while (stmt->step().value()) ids.push_back(stmt->get_text(0));
  }
  auto placements = [&](bool under) {
    std::vector<repo::CardPlacement> out;
    for (size_t i = 0; i < ids.size(); ++i) {
      std::optional<std::string> parent;
      if (under && i % 2 == 0) parent = lib->first_card;
      out.push_back({ids[i], parent, static_cast<double>(i), repo::ValuePair{10.0 * i, 5.0 + lib->round}});
    }
    return out;
  };
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    ++lib->round;
    Sample both;
    for (bool under : {true, false}) {
      const auto batch = placements(under);
      const Sample sample =
          timed([&] { return repo::apply_card_placements(lib->conn, lib->notebook, batch); }, "placements");
      both.wall += sample.wall;
      both.cpu += sample.cpu;
    }
    state.SetIterationTime(both.wall);
    wall.push_back(both.wall);
    cpu.push_back(both.cpu);
  }
  const std::string key = with_index ? "place_indexed" : "place_plain";
  g_seconds[key] = median(wall);
  g_seconds[key + "_cpu"] = median(cpu);
}

}  // namespace

int main(int argc, char** argv) {
  create_temp_root("card-writes");
  benchmark::Initialize(&argc, argv);
  const int sizes[] = {kSmallLibrary, large_library()};
  for (const WriteCase& c : write_cases()) {
    for (int cards : sizes) {
      const std::string name = std::string("BM_") + c.key + "/cards:" + std::to_string(cards);
      benchmark::RegisterBenchmark(name.c_str(), [&c, cards](benchmark::State& s) { run_write(s, c, cards); })
          ->Iterations(100)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    }
  }
  for (bool with_index : {false, true}) {
    benchmark::RegisterBenchmark(with_index ? "BM_placements/card_tree_index" : "BM_placements/no_index",
                                 [with_index](benchmark::State& s) { run_placements(s, with_index); })
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::string small = "_" + std::to_string(kSmallLibrary);
  const std::string large = "_" + std::to_string(large_library());
  std::printf("libraries of %d and %d cards; medians of 100 writes each\n", kSmallLibrary, large_library());
  for (const WriteCase& c : write_cases()) {
    const std::string label = std::string(c.label) + " at " + std::to_string(large_library()) + " cards vs at " +
                              std::to_string(kSmallLibrary) + " (aim: near 1)";
    print_ratio((label + ", wall").c_str(), c.key + large, c.key + small);
    print_ratio((label + ", processor").c_str(), std::string(c.key) + "_cpu" + large,
                std::string(c.key) + "_cpu" + small);
  }
  print_ratio("apply_card_placements of 1,000 cards, twice, with the card tree index vs without, processor",
              "place_indexed_cpu", "place_plain_cpu");
  for (int cards : sizes) {
    const std::string n = std::to_string(cards);
    if (!g_seconds.count("tree_index_build_" + n)) continue;
    std::printf("card tree index build at %d cards: %.3f ms wall, %.3f ms processor\n", cards,
                g_seconds["tree_index_build_" + n] * 1e3, g_seconds["tree_index_build_cpu_" + n] * 1e3);
  }
  libraries().clear();
  remove_temp_root();
  return 0;
}
