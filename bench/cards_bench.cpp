// Notebook-map benchmarks, each against a baseline measured in the same run:
//  - list_cards of a notebook of 10,000 cards through the dispatcher,
//    serialised as the window's bridge sends it (aim: within 2×), against
//    the bare SELECT of the same rows and columns with each row written as
//    JSON into a buffer sized beforehand, and against the same rows built as
//    a JSON document of cards and dumped, as the command answered before (the
//    time of the oldest way of serialising that document, grown by appending
//    and then joined with the envelope, is shown apart as grown_dump_ms);
//  - search_cards through the dispatcher against the bare FTS5 MATCH with the
//    same query, order and limit;
//  - set_card_placements of 1,000 members against the bare UPDATE of the same
//    rows in one transaction;
//  - delete_notebook of a notebook of 1,000 cards (half of them under one
//    card, with links) among the others, against the bare DELETEs of the same
//    rows with foreign keys off (what is left is the checks' own cost).
// STACKMERE_BENCH_CARDS_SCALE multiplies every size (default 1: the search
// corpus is 20,000 cards; the release check uses 5, which gives 100,000).
// Everything lives in a temporary folder removed at the end. A ratio line per
// pair is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/json_text.h"
#include "bench_database.h"
#include "bench_support.h"
#include "db/app_state.h"
#include "db/database.h"
#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"
#include "repo/cards.h"
#include "repo/match_query.h"

namespace fs = std::filesystem;
using namespace stackmere;
using namespace stackmere::bench;

namespace {


int scale() { return env_positive_int("STACKMERE_BENCH_CARDS_SCALE", 1); }

int list_size() { return 10000 * scale(); }
int search_size() { return 20000 * scale(); }
int placement_size() { return 1000 * scale(); }
int doomed_size() { return 1000 * scale(); }

// One application without a window: the real database, states and dispatcher.
struct App {
  EventHub events;
  std::shared_ptr<AppState> state;
  std::shared_ptr<LlmState> llm = std::make_shared<LlmState>();
  std::unique_ptr<Dispatcher> dispatcher;
  std::string list_notebook;
  std::string placement_notebook;
  std::vector<std::string> placement_cards;
  std::string placement_parent;

  App() {
    fs::path dir = g_root / "data";
    state = std::make_shared<AppState>(dir, open_database_or_exit(dir));
    fill();
    dispatcher = std::make_unique<Dispatcher>(AppContext{state, llm, &events}, command_table());
  }

  // Cards with titles, excerpts and notes drawn from a 2,000-word vocabulary,
  // a tenth soft-deleted, in three notebooks: the listed one, a search corpus
  // and the placement notebook.
  void fill() {
    auto conn = state->db.lock();
    std::mt19937 rng(11);
    auto word = [&] { return "w" + std::to_string(rng() % 2000); };
    auto words = [&](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += (i ? " " : "") + word();
      return s;
    };
    (void)conn->exec("BEGIN");
    auto nb_insert = conn->prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, 'N', 1, 1)");
    auto card_insert = conn->prepare(
        "INSERT INTO cards (id, notebook_id, display_title, excerpt_text, note_md, sort_order, created_at, "
        "modified_at, deleted_at, parent_card_id, pos_x, pos_y) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9, ?10, ?11)");
    auto state_insert = conn->prepare("INSERT INTO review_states (card_id, due) VALUES (?1, 0)");
    auto notebook = [&] {
      std::string id = new_uuid_v7();
      nb_insert->bind(1, id);
      (void)nb_insert->run();
      nb_insert->reset();
      return id;
    };
    auto card = [&](const std::string& nb, bool may_delete, const std::optional<std::string>& parent) {
      std::string id = new_uuid_v7();
      card_insert->bind(1, id).bind(2, nb).bind(3, words(3)).bind(4, words(25)).bind(5, words(8));
      card_insert->bind(6, static_cast<double>(rng() % 100)).bind(7, static_cast<int64_t>(rng() % 1000000));
      if (may_delete && rng() % 10 == 0) card_insert->bind(8, int64_t{5}); else card_insert->bind(8, nullptr);
      card_insert->bind(9, parent).bind(10, 1.5).bind(11, -3.25);
      (void)card_insert->run();
      card_insert->reset();
      state_insert->bind(1, id);
      (void)state_insert->run();
      state_insert->reset();
      return id;
    };
    list_notebook = notebook();
    for (int i = 0; i < list_size(); ++i) card(list_notebook, false, std::nullopt);
    std::string corpus = notebook();
    for (int i = list_size(); i < search_size(); ++i) card(corpus, true, std::nullopt);
    placement_notebook = notebook();
    placement_parent = card(placement_notebook, false, std::nullopt);
    for (int i = 0; i < placement_size(); ++i) placement_cards.push_back(card(placement_notebook, false, std::nullopt));
    (void)conn->exec("COMMIT");
  }

  std::string placements_json(bool under_parent) const {
    Json members = Json::array();
    for (size_t i = 0; i < placement_cards.size(); ++i) {
      Json parent = under_parent && i % 2 == 0 ? Json(placement_parent) : Json(nullptr);
      members.push_back({{"id", placement_cards[i]}, {"parentCardId", parent}, {"sortOrder", static_cast<double>(i)},
                         {"x", 10.0 * static_cast<double>(i)}, {"y", 5.0}});
    }
    return Json{{"notebookId", placement_notebook}, {"members", members}}.dump();
  }
};

App& app() {
  static App instance;
  return instance;
}

// A notebook of doomed_size() cards, each with its review state, the second
// half under the first card, every tenth linked to the next; answers its id.
std::string make_doomed_notebook(App& a) {
  auto conn = a.state->db.lock();
  const std::string nb = new_uuid_v7();
  (void)conn->exec("BEGIN");
  auto nb_insert = conn->prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, 'Doomed', 1, 1)");
  nb_insert->bind(1, nb);
  (void)nb_insert->run();
  auto card_insert = conn->prepare(
      "INSERT INTO cards (id, notebook_id, excerpt_text, parent_card_id, sort_order, created_at, modified_at) "
      "VALUES (?1, ?2, 'doomed words', ?3, 0, 1, 1)");
  auto state_insert = conn->prepare("INSERT INTO review_states (card_id, due) VALUES (?1, 0)");
  auto link_insert = conn->prepare("INSERT INTO card_links (from_card_id, to_card_id) VALUES (?1, ?2)");
  std::vector<std::string> ids;
  for (int i = 0; i < doomed_size(); ++i) {
    ids.push_back(new_uuid_v7());
    std::optional<std::string> parent;
    if (i >= doomed_size() / 2) parent = ids.front();
    card_insert->bind(1, ids.back()).bind(2, nb).bind(3, parent);
    (void)card_insert->run();
    card_insert->reset();
    state_insert->bind(1, ids.back());
    (void)state_insert->run();
    state_insert->reset();
    if (i % 10 == 1) {
      link_insert->bind(1, ids[i - 1]).bind(2, ids[i]);
      (void)link_insert->run();
      link_insert->reset();
    }
  }
  (void)conn->exec("COMMIT");
  return nb;
}

void BM_DeleteNotebookCommand(benchmark::State& state) {
  App& a = app();
  double total = 0;
  for (auto _ : state) {
    const std::string nb = make_doomed_notebook(a);
    Timer timer;
    Reply reply = a.dispatcher->call("delete_notebook", Json{{"id", nb}}.dump());
    total += timer.seconds();
    if (reply.kind != Reply::Kind::Json) {
      state.SkipWithError(reply.rejection.c_str());
      return;
    }
  }
  state.counters["cards"] = doomed_size();
  record(state, "purge", total);
}

void BM_BareNotebookDelete(benchmark::State& state) {
  App& a = app();
  double total = 0;
  for (auto _ : state) {
    const std::string nb = make_doomed_notebook(a);
    Timer timer;
    auto conn = a.state->db.lock();
    (void)conn->exec("PRAGMA foreign_keys = OFF; BEGIN");
    const char* const steps[] = {
        "DELETE FROM review_states WHERE card_id IN (SELECT id FROM cards WHERE notebook_id = ?1)",
        "DELETE FROM card_links WHERE from_card_id IN (SELECT id FROM cards WHERE notebook_id = ?1)",
        "DELETE FROM cards WHERE notebook_id = ?1",
        "DELETE FROM notebooks WHERE id = ?1",
    };
    for (const char* sql : steps) {
      auto stmt = conn->prepare(sql);
      stmt->bind(1, nb);
      (void)stmt->run();
    }
    (void)conn->exec("COMMIT; PRAGMA foreign_keys = ON");
    total += timer.seconds();
  }
  record(state, "purge_base", total);
}

constexpr char kSearchQuery[] = "w17 w4";

// The size of the last list reply, which sizes the baseline's buffer.
size_t g_list_bytes = 0;

void BM_ListCardsCommand(benchmark::State& state) {
  App& a = app();
  const std::string args = Json{{"notebookId", a.list_notebook}}.dump();
  const std::string head = "{\"seq\":1,\"ok\":true,\"value\":";
  double total = 0, document_total = 0, grown_total = 0;
  for (auto _ : state) {
    Timer timer;
    Reply reply = a.dispatcher->call("list_cards", args);
    if (reply.kind != Reply::Kind::JsonText) {
      state.SkipWithError(reply.rejection.c_str());
      return;
    }
    // What the window's bridge sends (shell/bridge_protocol.cpp).
    std::string text;
    text.reserve(head.size() + reply.text.size() + 1);
    text.append(head).append(reply.text).push_back('}');
    total += timer.seconds();
    g_list_bytes = text.size();
    benchmark::DoNotOptimize(text.data());

    // The same rows the way the command answered before: a list of cards,
    // a JSON document of them, then the document written out.
    Timer document;
    Json value;
    {
      auto conn = a.state->db.lock();
      value = repo::cards_to_json(repo::list_cards_for_notebook(*conn, a.list_notebook).value());
    }
    std::string dumped = dump_json_framed(head, value, "}");
    document_total += document.seconds();
    if (dumped != text) state.SkipWithError("the document's text differs from the command's");
    Timer grown;
    std::string joined = head + dump_json(value) + "}";
    grown_total += grown.seconds();
    benchmark::DoNotOptimize(joined.data());
  }
  state.counters["cards"] = list_size();
  state.counters["reply_bytes"] = static_cast<double>(g_list_bytes);
  state.counters["grown_dump_ms"] = 1e3 * grown_total / static_cast<double>(state.iterations());
  record(state, "list", total);
  record(state, "list_document", document_total);
}

void BM_BareCardSelect(benchmark::State& state) {
  App& a = app();
  const std::string sql = std::string("SELECT ") + repo::CARD_COLUMNS +
                          " FROM cards WHERE notebook_id = ?1 AND deleted_at IS NULL ORDER BY created_at";
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    std::string out;
    out.reserve(g_list_bytes + 64);
    out += '[';
    {
      auto conn = a.state->db.lock();
      auto stmt = conn->prepare(sql);
      stmt->bind(1, a.list_notebook);
      while (stmt->step().value()) {
        // Each value read in its own storage class, as the command's row
        // reader does, and the row written as one JSON array.
        sqlite3_stmt* raw = stmt->raw();
        Json row = Json::array();
        for (int col = 0; col < repo::kCardColumnCount; ++col) {
          switch (sqlite3_column_type(raw, col)) {
            case SQLITE_TEXT:
              row.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, col)),
                                        static_cast<size_t>(sqlite3_column_bytes(raw, col))));
              break;
            case SQLITE_FLOAT: row.push_back(sqlite3_column_double(raw, col)); break;
            case SQLITE_NULL: row.push_back(nullptr); break;
            default: row.push_back(sqlite3_column_int64(raw, col)); break;
          }
        }
        if (out.size() > 1) out += ',';
        nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                                  Json::error_handler_t::replace);
        writer.dump(row, false, false, 0);
      }
    }
    out += ']';
    total += timer.seconds();
    benchmark::DoNotOptimize(out.data());
  }
  record(state, "list_base", total);
}

void BM_SearchCardsCommand(benchmark::State& state) {
  App& a = app();
  const std::string args = Json{{"query", kSearchQuery}}.dump();
  double total = 0;
  size_t hits = 0;
  for (auto _ : state) {
    Timer timer;
    Reply reply = a.dispatcher->call("search_cards", args);
    total += timer.seconds();
    if (reply.kind != Reply::Kind::Json) {
      state.SkipWithError(reply.rejection.c_str());
      return;
    }
    hits = reply.value.size();
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["corpus"] = search_size();
  record(state, "search", total);
}

void BM_BareFtsMatch(benchmark::State& state) {
  App& a = app();
  const std::string match = repo::build_match_query(kSearchQuery).value();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    auto conn = a.state->db.lock();
    auto stmt = conn->prepare("SELECT rowid FROM cards_fts WHERE cards_fts MATCH ?1 ORDER BY bm25(cards_fts) LIMIT 30");
    stmt->bind(1, match);
    int64_t rows = 0;
    while (stmt->step().value()) rows += stmt->get_int(0);
    total += timer.seconds();
    benchmark::DoNotOptimize(rows);
  }
  record(state, "search_base", total);
}

void BM_SetCardPlacementsCommand(benchmark::State& state) {
  App& a = app();
  const std::string batches[] = {a.placements_json(true), a.placements_json(false)};
  double total = 0;
  size_t round = 0;
  for (auto _ : state) {
    Timer timer;
    Reply reply = a.dispatcher->call("set_card_placements", batches[round++ % 2]);
    total += timer.seconds();
    if (reply.kind != Reply::Kind::Json) {
      state.SkipWithError(reply.rejection.c_str());
      return;
    }
  }
  state.counters["members"] = placement_size();
  record(state, "place", total);
}

void BM_BarePlacementUpdate(benchmark::State& state) {
  App& a = app();
  double total = 0;
  size_t round = 0;
  for (auto _ : state) {
    const bool under_parent = round++ % 2 == 0;
    Timer timer;
    auto conn = a.state->db.lock();
    (void)conn->exec("BEGIN");
    auto stmt = conn->prepare(
        "UPDATE cards SET parent_card_id = ?2, sort_order = ?3, pos_x = ?4, pos_y = ?5, modified_at = ?6 WHERE id = ?1");
    for (size_t i = 0; i < a.placement_cards.size(); ++i) {
      std::optional<std::string> parent;
      if (under_parent && i % 2 == 0) parent = a.placement_parent;
      stmt->bind(1, a.placement_cards[i]).bind(2, parent).bind(3, static_cast<double>(i));
      stmt->bind(4, 10.0 * static_cast<double>(i)).bind(5, 5.0).bind(6, now_millis());
      (void)stmt->run();
      stmt->reset();
    }
    (void)conn->exec("COMMIT");
    total += timer.seconds();
  }
  record(state, "place_base", total);
}

BENCHMARK(BM_ListCardsCommand)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCardSelect)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareFtsMatch)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchCardsCommand)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePlacementUpdate)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetCardPlacementsCommand)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareNotebookDelete)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteNotebookCommand)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  create_temp_root("cards");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("scale %d: list %d cards, search corpus %d cards, %d placements\n", scale(), list_size(),
              search_size(), placement_size());
  print_ratio("list_cards with its serialised reply vs bare SELECT serialised into a presized buffer (aim <= 2)",
              "list", "list_base");
  print_ratio("list_cards written as text vs the same rows built as a JSON document and dumped (the old way)", "list",
              "list_document");
  print_ratio("search_cards vs bare FTS5 MATCH (aim <= 1.5)", "search", "search_base");
  print_ratio("set_card_placements vs bare UPDATE", "place", "place_base");
  print_ratio("delete_notebook vs bare DELETEs without foreign keys", "purge", "purge_base");
  app().dispatcher.reset();
  remove_temp_root();
  return 0;
}
