// Reading and review benchmarks, each against a baseline measured in the same
// run:
//  - index_document_content of one book through the dispatcher (chunking,
//    chunk rows and page rows) against the bare SQL of the same rows (pages,
//    chunks and both full-text tables) in one transaction, and against the
//    bare insert of the page rows alone;
//  - search_document_content over many books against the bare FTS5 query with
//    the same MATCH, order, limit and snippets, and the same without snippets;
//  - list_due_cards and review_stats over many cards and review-log rows
//    against the bare statements they run;
//  - reading_activity over 365 days of sessions against the bare statements.
// STACKMERE_BENCH_READING_SCALE multiplies every size (default 1: a book of
// 200 pages, 10 books of 500 pages, 1,000 cards with 20,000 log rows, 5,000
// sessions; the release check uses 10, which gives 2,000 pages (~4 MB), 100
// books, 10,000 cards with 200,000 log rows and 50,000 sessions).
// Everything lives in a temporary folder removed at the end. A ratio line per
// pair is printed at the end; the index and search pairs also in processor
// time, which a shared machine disturbs less than the wall clock.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "base/ids.h"
#include "base/json.h"
#include "bench_database.h"
#include "bench_support.h"
#include "db/app_state.h"
#include "db/database.h"
#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"
#include "repo/cards.h"
#include "repo/match_query.h"
#include "repo/review.h"
#include "text/chunker.h"

namespace fs = std::filesystem;
using namespace stackmere;
using namespace stackmere::bench;

namespace {


// A day in milliseconds, the unit of every timestamp here. Dividing a time by it gives a UTC day
// number, and the remainder is the time since UTC midnight.
constexpr int64_t kDay = 86'400'000;

// The size functions call this each time instead of keeping a copy, so fixtures, counters and the
// closing summary derive their sizes from the same variable. The largest product, review_logs(),
// stays within an int up to a scale of 107,374.
int scale() { return env_positive_int("STACKMERE_BENCH_READING_SCALE", 1); }
int book_pages() { return 200 * scale(); }
int search_books() { return 10 * scale(); }
// Not scaled: only the number of books grows, so the search table holds 5,000 pages at scale 1 and
// 50,000 at scale 10.
constexpr int kSearchBookPages = 500;
int review_cards() { return 1000 * scale(); }
int review_logs() { return 20000 * scale(); }
int sessions() { return 5000 * scale(); }

// Prose-like text from a 3,000-word vocabulary, with sentence ends.
std::string prose(std::mt19937& rng, size_t chars) {
  std::string s;
  int words_in_sentence = 0;
  // The size is tested before each word, so the text can overshoot by the last word and its
  // separator: at most 6 characters more than asked for, as when "w2999. " is added one short of
  // the limit.
  while (s.size() < chars) {
    s += "w" + std::to_string(rng() % 3000);
    // The limit is drawn anew for every word. At the 12th word only a draw of 0 ends the sentence;
    // at the 21st every draw from 0 to 9 does, so sentences run from 12 to 21 words. The draw also
    // advances the generator, so changing it changes all the text after it.
    if (++words_in_sentence >= 12 + static_cast<int>(rng() % 10)) {
      s += ". ";
      words_in_sentence = 0;
    } else {
      s += ' ';
    }
  }
  return s;
}

// The dispatcher's pool of asynchronous commands.
constexpr unsigned kPoolThreads = 4;

// One application without a window over its own folder.
struct App {
  // Declared before the dispatcher because members are destroyed in reverse order: the dispatcher
  // goes first, while the hub whose address it was given and the shared states still exist.
  EventHub events;
  std::shared_ptr<AppState> state;
  std::shared_ptr<LlmState> llm = std::make_shared<LlmState>();
  std::unique_ptr<Dispatcher> dispatcher;

  explicit App(const std::string& name) {
    // Each fixture passes a name of its own and so gets its own database. g_root must be set by
    // then, which is why main creates the temporary root before any fixture is built.
    fs::path dir = g_root / name;
    state = std::make_shared<AppState>(dir, open_database_or_exit(dir));
    // The context shares ownership of state and llm but carries only the address of events, so an
    // App has to stay where it was constructed.
    dispatcher = std::make_unique<Dispatcher>(AppContext{state, llm, &events}, command_table(), kPoolThreads);
  }

  std::string document(const std::string& title) {
    std::string id = new_uuid_v7();
    // Takes the connection for itself until it returns. The fixtures therefore create their
    // documents before they lock the connection for their own bulk inserts.
    auto conn = state->db.lock();
    // The id is bound once and used three times, as id, file_hash and file_name, so those columns
    // differ between documents without inventing further values.
    auto stmt = conn->prepare(
        "INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) VALUES (?1, 'pdf', ?2, ?1, ?1, 1)");
    (void)stmt->bind(1, id).bind(2, title).run();
    return id;
  }
};

// --- Indexing one book ----------------------------------------------------------

struct IndexFixture {
  // The app comes first because the three documents below are inserted into its database during
  // member initialisation. Each writer has its own document, so clearing and rewriting one never
  // touches the rows of the other two.
  App app{"index"};
  std::string document = app.document("Big Book");
  std::string baseline_document = app.document("Baseline Book");
  std::string fair_document = app.document("Fair Baseline Book");
  std::vector<std::string> texts;
  // The chunks the command makes of the same pages, with their row ids.
  std::vector<text::DocumentChunk> chunks;
  std::vector<std::string> chunk_ids;
  // The request text is built once here, so the timed calls pay for reading it but not for making
  // it.
  std::string args;
  size_t text_bytes = 0;

  IndexFixture() {
    // A fixed seed gives the same book on every run, which keeps results from separate runs
    // comparable.
    std::mt19937 rng(3);
    Json pages = Json::array();
    std::vector<text::PageText> page_texts;
    for (int i = 1; i <= book_pages(); ++i) {
      texts.push_back(prose(rng, 2000));
      text_bytes += texts.back().size();
      std::optional<std::string> heading;
      // Pages 1, 21, 41 and so on open a chapter: page 21 gives 21 / 20 + 1, so "Chapter 2". The
      // other pages carry no heading, sent as JSON null. A book of 200 pages has ten chapters.
      if (i % 20 == 1) heading = "Chapter " + std::to_string(i / 20 + 1);
      pages.push_back({{"page", i}, {"text", texts.back()}, {"heading", heading ? Json(*heading) : Json(nullptr)},
                       {"chapterStart", i % 20 == 1}});
      // The same number, text, heading and chapter flag that went into the JSON. The two must stay
      // equal, or the chunks of the bare SQL would no longer match those the command makes.
      page_texts.push_back({i, texts.back(), heading, i % 20 == 1});
    }
    args = Json{{"documentId", document}, {"pages", pages}}.dump();
    // Chunking and making ids happen here, outside any timing, so write_fair_rows pays for SQL
    // alone. The ids are reused on each run, after the rows of the previous run have been deleted.
    chunks = text::chunk_document_text(page_texts);
    for (size_t i = 0; i < chunks.size(); ++i) chunk_ids.push_back(new_uuid_v7());
  }
};

// The bare insert of the book's page rows, the old ones cleared first.
void write_bare_pages(IndexFixture& f) {
  // The connection stays locked from here through COMMIT, so no command can run its statements
  // inside this transaction.
  auto conn = f.app.state->db.lock();
  (void)conn->exec("BEGIN");
  // Without this each run would add another copy of the book, and later runs would write into a
  // larger table than earlier ones.
  auto clear = conn->prepare("DELETE FROM document_pages_fts WHERE document_id = ?1");
  (void)clear->bind(1, f.baseline_document).run();
  auto insert = conn->prepare("INSERT INTO document_pages_fts (document_id, page, content) VALUES (?1, ?2, ?3)");
  // Bound once for all pages: SQLite keeps bindings across a reset, so the loop sets only the page
  // number and the text.
  insert->bind(1, f.baseline_document);
  for (size_t i = 0; i < f.texts.size(); ++i) {
    (void)insert->bind(2, static_cast<int64_t>(i + 1)).bind(3, f.texts[i]).run();
    // SQLite refuses new bindings on a statement that has been stepped until it is reset, so this
    // has to come before the next page.
    insert->reset();
  }
  (void)conn->exec("COMMIT");
}

// The bare SQL of every row the command writes, in one transaction: the old
// rows of the document cleared, the pages into their full-text table, the
// chunks into their table and their full-text table, the indexed time.
void write_fair_rows(IndexFixture& f) {
  const std::string& doc = f.fair_document;
  auto conn = f.app.state->db.lock();
  (void)conn->exec("BEGIN");
  for (const char* sql : {"DELETE FROM document_chunks_fts WHERE document_id = ?1",
                          "DELETE FROM document_chunks WHERE document_id = ?1",
                          "DELETE FROM document_pages_fts WHERE document_id = ?1"}) {
    // Each table needs its own delete, since the full-text rows are separate from the chunk rows
    // and nothing here relies on one delete reaching the other.
    auto clear = conn->prepare(sql);
    (void)clear->bind(1, doc).run();
  }
  auto chunk = conn->prepare(
      "INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text, heading) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  auto chunk_fts = conn->prepare("INSERT INTO document_chunks_fts (chunk_id, document_id, content) VALUES (?1, ?2, ?3)");
  // The index is stored as ord and so counts from 0, while the page numbers written further down
  // are i + 1 and count from 1.
  for (size_t i = 0; i < f.chunks.size(); ++i) {
    const text::DocumentChunk& c = f.chunks[i];
    (void)chunk->bind(1, f.chunk_ids[i]).bind(2, doc).bind(3, static_cast<int64_t>(i)).bind(4, c.page_start)
        .bind(5, c.page_end).bind(6, c.text).bind(7, c.heading).run();
    chunk->reset();
    (void)chunk_fts->bind(1, f.chunk_ids[i]).bind(2, doc).bind(3, c.text).run();
    chunk_fts->reset();
  }
  auto page = conn->prepare("INSERT INTO document_pages_fts (document_id, page, content) VALUES (?1, ?2, ?3)");
  page->bind(1, doc);
  for (size_t i = 0; i < f.texts.size(); ++i) {
    (void)page->bind(2, static_cast<int64_t>(i + 1)).bind(3, f.texts[i]).run();
    page->reset();
  }
  // The last write inside the transaction, so the indexed time is committed together with the rows
  // it describes.
  auto stamp = conn->prepare("UPDATE documents SET content_indexed_at = ?2 WHERE id = ?1");
  (void)stamp->bind(1, doc).bind(2, now_millis()).run();
  (void)conn->exec("COMMIT");
}

// The command runs on whichever pool thread is free, and a thread's first
// run also pays for its fresh allocator arena (page faults, dear on a virtual
// machine): a cost once per thread and process that the bare SQL, run on the
// warm main thread, never pays. So every pool thread runs the command once
// before timing: as many calls at once as there are threads, which the
// database mutex holds back so that each keeps a thread of its own.
void warm_every_pool_thread(IndexFixture& f) {
  std::vector<std::future<Reply>> replies;
  for (unsigned i = 0; i < kPoolThreads; ++i) {
    // Shared with the callback, so the promise stays alive until the reply has been set on
    // whichever thread delivers it.
    auto promise = std::make_shared<std::promise<Reply>>();
    replies.push_back(promise->get_future());
    // All calls are started before any is waited for. Waiting inside this loop would let a single
    // thread serve them one after another and leave the rest cold.
    f.app.dispatcher->invoke("index_document_content", f.args,
                             [promise](Reply reply) { promise->set_value(std::move(reply)); });
  }
  // Only completion matters here and the replies are not inspected; BM_IndexDocumentContent makes
  // the same call and reports a rejection.
  for (std::future<Reply>& reply : replies) reply.wait();
}

// Held by pointer so that it can be built after main has created the temporary root and released
// before that folder is removed.
std::unique_ptr<IndexFixture> g_index;
// Every book is written once before anything is timed, so each run clears
// and rewrites its own book in tables of the same size.
IndexFixture& index_fixture() {
  if (!g_index) {
    g_index = std::make_unique<IndexFixture>();
    write_bare_pages(*g_index);
    write_fair_rows(*g_index);
    warm_every_pool_thread(*g_index);
  }
  return *g_index;
}

// The fixture is fetched before the loop, so building and warming it are never timed. The timers
// cover only the dispatcher call, and their seconds are summed over the iterations.
void BM_IndexDocumentContent(benchmark::State& state) {
  IndexFixture& f = index_fixture();
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    Timer timer;
    CpuTimer cpu_timer;
    Reply reply = f.app.dispatcher->call("index_document_content", f.args);
    total += timer.seconds();
    cpu += cpu_timer.seconds();
    if (reply.kind != Reply::Kind::Json) {
      // The return leaves "index" and "index_cpu" unrecorded for this run, so a rejected call
      // never enters a ratio as a quick one.
      state.SkipWithError(reply.rejection.c_str());
      return;
    }
  }
  state.counters["pages"] = book_pages();
  state.counters["text_MB"] = static_cast<double>(f.text_bytes) / 1e6;
  // The key is the link to main, which looks the totals up by name. Processor time takes the same
  // key with "_cpu" added, since main forms it by appending that suffix.
  record(state, "index", total);
  record(state, "index_cpu", cpu);
}

// The lower bound of the index pair: page rows only, with no chunk rows and no indexed time.
// BM_FairIndexBaseline is the like-for-like comparison.
void BM_BarePageInsert(benchmark::State& state) {
  IndexFixture& f = index_fixture();
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    Timer timer;
    CpuTimer cpu_timer;
    write_bare_pages(f);
    total += timer.seconds();
    cpu += cpu_timer.seconds();
  }
  record(state, "index_base", total);
  record(state, "index_base_cpu", cpu);
}

void BM_FairIndexBaseline(benchmark::State& state) {
  IndexFixture& f = index_fixture();
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    Timer timer;
    CpuTimer cpu_timer;
    write_fair_rows(f);
    total += timer.seconds();
    cpu += cpu_timer.seconds();
  }
  state.counters["chunks"] = static_cast<double>(f.chunks.size());
  record(state, "index_fair", total);
  record(state, "index_fair_cpu", cpu);
}

// --- Searching many books -----------------------------------------------------------

constexpr char kSearchQuery[] = "w17 w4";

// Fills the page table only. No chunks are written and the command is not used for it, so setup
// costs one bulk transaction and the text is the same for all three search benchmarks.
struct SearchFixture {
  App app{"search"};
  SearchFixture() {
    std::mt19937 rng(5);
    std::vector<std::string> ids;
    for (int b = 0; b < search_books(); ++b) ids.push_back(app.document("Book " + std::to_string(b)));
    auto conn = app.state->db.lock();
    (void)conn->exec("BEGIN");
    auto insert = conn->prepare("INSERT INTO document_pages_fts (document_id, page, content) VALUES (?1, ?2, ?3)");
    for (const std::string& id : ids) {
      for (int p = 1; p <= kSearchBookPages; ++p) {
        (void)insert->bind(1, id).bind(2, int64_t{p}).bind(3, prose(rng, 2000)).run();
        // Frees the statement for the next page; here the document id is bound again on each row
        // as well, so the loop does not depend on bindings being kept.
        insert->reset();
      }
    }
    (void)conn->exec("COMMIT");
  }
};

std::unique_ptr<SearchFixture> g_search;
SearchFixture& search_fixture() {
  if (!g_search) g_search = std::make_unique<SearchFixture>();
  return *g_search;
}

void BM_SearchDocumentContent(benchmark::State& state) {
  SearchFixture& f = search_fixture();
  // The limit has to equal the LIMIT 51 in both bare queries, otherwise the two sides of the ratio
  // would fetch different numbers of rows.
  const std::string args = Json{{"query", kSearchQuery}, {"limit", 51}}.dump();
  double total = 0;
  double cpu = 0;
  size_t hits = 0;
  for (auto _ : state) {
    Timer timer;
    CpuTimer cpu_timer;
    Reply reply = f.app.dispatcher->call("search_document_content", args);
    // Turning the reply into text is timed as part of the command. The bare queries have no such
    // step, so its cost shows up in the ratio.
    std::string text = dump_json(reply.value);
    total += timer.seconds();
    cpu += cpu_timer.seconds();
    if (reply.kind != Reply::Kind::Json) {
      state.SkipWithError(reply.rejection.c_str());
      return;
    }
    hits = reply.value.size();
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["pages"] = search_books() * kSearchBookPages;
  record(state, "search", total);
  record(state, "search_cpu", cpu);
}

void BM_BarePageMatch(benchmark::State& state) {
  SearchFixture& f = search_fixture();
  // The command's query text goes through the same builder outside the timing, so the baselines
  // search for the same MATCH expression without paying for its construction.
  const std::string match = repo::build_match_query(kSearchQuery).value();
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    Timer timer;
    CpuTimer cpu_timer;
    // Locking and preparing fall inside the timed part on every pass, so the baseline covers a
    // whole query and not just the stepping.
    auto conn = f.app.state->db.lock();
    // FTS5 gives better matches a smaller bm25 value, so the plain ascending order puts the best
    // pages first.
    auto stmt = conn->prepare(
        "SELECT document_id, page FROM document_pages_fts WHERE document_pages_fts MATCH ?1 "
        "ORDER BY bm25(document_pages_fts) LIMIT 51");
    stmt->bind(1, match);
    int64_t sum = 0;
    while (stmt->step().value()) sum += stmt->get_int(1);
    total += timer.seconds();
    cpu += cpu_timer.seconds();
    benchmark::DoNotOptimize(sum);
  }
  record(state, "search_base", total);
  record(state, "search_base_cpu", cpu);
}

// The same query with the snippets the command answers.
void BM_BareSnippetMatch(benchmark::State& state) {
  SearchFixture& f = search_fixture();
  const std::string match = repo::build_match_query(kSearchQuery).value();
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    Timer timer;
    CpuTimer cpu_timer;
    auto conn = f.app.state->db.lock();
    auto stmt = conn->prepare(
        "SELECT document_id, page, snippet(document_pages_fts, 2, '[mark]', '[/mark]', '\xE2\x80\xA6', 14) "
        "FROM document_pages_fts WHERE document_pages_fts MATCH ?1 ORDER BY bm25(document_pages_fts) LIMIT 51");
    stmt->bind(1, match);
    // Adding up the snippet lengths makes each pass read the text column and gives DoNotOptimize a
    // result that depends on every row.
    size_t bytes = 0;
    while (stmt->step().value()) bytes += stmt->get_text(2).size();
    total += timer.seconds();
    cpu += cpu_timer.seconds();
    benchmark::DoNotOptimize(bytes);
  }
  record(state, "search_snippets", total);
  record(state, "search_snippets_cpu", cpu);
}

// --- Review ---------------------------------------------------------------------------

struct ReviewFixture {
  App app{"review"};
  int64_t now = 0;
  ReviewFixture() {
    std::mt19937 rng(7);
    // One moment is taken for the whole fixture, so all due and review times are placed relative
    // to the same instant however long the filling takes.
    now = now_millis();
    auto conn = app.state->db.lock();
    (void)conn->exec("BEGIN");
    // Rows go in from the top down: the notebook, then the cards that name it, then the states and
    // logs that name a card.
    std::string notebook = new_uuid_v7();
    auto nb = conn->prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, 'N', 1, 1)");
    (void)nb->bind(1, notebook).run();
    auto card = conn->prepare(
        "INSERT INTO cards (id, notebook_id, excerpt_text, created_at, modified_at) VALUES (?1, ?2, ?3, ?4, ?4)");
    auto review_state = conn->prepare(
        "INSERT INTO review_states (card_id, state, due, stability, difficulty, reps) VALUES (?1, 2, ?2, 3.5, 5, 3)");
    auto log = conn->prepare("INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES (?1, ?2, 3, ?3)");
    std::vector<std::string> ids;
    // At scale 1 the indices divisible by 3 number 334 of 1,000, so more cards are seeded as due
    // than the LIMIT 200 of the bare select lets through.
    for (int i = 0; i < review_cards(); ++i) {
      ids.push_back(new_uuid_v7());
      (void)card->bind(1, ids.back()).bind(2, notebook).bind(3, prose(rng, 200)).bind(4, now - 1000).run();
      card->reset();
      // A third due now, the rest spread over the next two weeks.
      int64_t due = i % 3 == 0 ? now - static_cast<int64_t>(rng() % kDay) : now + static_cast<int64_t>(rng() % (14 * kDay));
      (void)review_state->bind(1, ids.back()).bind(2, due).run();
      review_state->reset();
    }
    // Each log row picks its card at random. With 20,000 rows over 1,000 cards that averages 20
    // per card, though single cards may have more or fewer.
    for (int i = 0; i < review_logs(); ++i) {
      (void)log->bind(1, new_uuid_v7()).bind(2, ids[rng() % ids.size()])
          .bind(3, now - static_cast<int64_t>(rng() % (400 * kDay)))
          .run();
      log->reset();
    }
    (void)conn->exec("COMMIT");
  }
};

std::unique_ptr<ReviewFixture> g_review;
ReviewFixture& review_fixture() {
  if (!g_review) g_review = std::make_unique<ReviewFixture>();
  return *g_review;
}

// Shared by the commands that need no arguments. It records wall-clock time only, so a key passed
// here has no "_cpu" partner. As in the search benchmark, turning the reply into text counts as
// part of the command.
void run_command(benchmark::State& state, App& app, const char* name, const char* key) {
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    Reply reply = app.dispatcher->call(name, "{}");
    std::string text = dump_json(reply.value);
    total += timer.seconds();
    if (reply.kind != Reply::Kind::Json) {
      state.SkipWithError(reply.rejection.c_str());
      return;
    }
    benchmark::DoNotOptimize(text);
  }
  record(state, key, total);
}

// Steps every row of each statement, reading each value in its storage class.
double bare_statements(App& app, const std::vector<std::pair<std::string, std::vector<int64_t>>>& statements) {
  // Started before the lock and read after the last row, so waiting for the connection, preparing
  // and binding are all included.
  Timer timer;
  auto conn = app.state->db.lock();
  size_t sum = 0;
  for (const auto& [sql, params] : statements) {
    auto stmt = conn->prepare(sql);
    // SQLite numbers parameters from 1, so params[0] goes to ?1. A statement with an empty list is
    // stepped without any binding.
    for (size_t i = 0; i < params.size(); ++i) stmt->bind(static_cast<int>(i + 1), params[i]);
    while (stmt->step().value()) {
      sqlite3_stmt* raw = stmt->raw();
      for (int col = 0; col < sqlite3_column_count(raw); ++col) {
        // The type is asked before the value is read, because a conversion could change the
        // answer. Text adds its length in bytes; anything else is read as an integer, which turns
        // NULL into 0 and drops the fraction of a REAL such as pages_read.
        if (sqlite3_column_type(raw, col) == SQLITE_TEXT) sum += static_cast<size_t>(sqlite3_column_bytes(raw, col));
        else sum += static_cast<size_t>(sqlite3_column_int64(raw, col));
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  return timer.seconds();
}

void BM_ListDueCards(benchmark::State& state) {
  ReviewFixture& f = review_fixture();
  run_command(state, f.app, "list_due_cards", "due");
  state.counters["cards"] = review_cards();
}

void BM_BareDueSelect(benchmark::State& state) {
  ReviewFixture& f = review_fixture();
  const std::string sql = std::string("SELECT ") + repo::CARD_COLUMNS + ", " + repo::REVIEW_COLUMNS +
                          " FROM cards JOIN review_states rs ON rs.card_id = cards.id"
                          " WHERE cards.deleted_at IS NULL AND rs.suspended = 0 AND rs.due <= ?1"
                          " ORDER BY rs.due LIMIT 200";
  double total = 0;
  // The SQL text is assembled once above, while the due limit is taken afresh for each pass. Only
  // the seconds measured inside bare_statements are added.
  for (auto _ : state) total += bare_statements(f.app, {{sql, {now_millis()}}});
  record(state, "due_base", total);
}

void BM_ReviewStats(benchmark::State& state) {
  ReviewFixture& f = review_fixture();
  run_command(state, f.app, "review_stats", "stats");
  state.counters["logs"] = review_logs();
}

void BM_BareStatsStatements(benchmark::State& state) {
  ReviewFixture& f = review_fixture();
  double total = 0;
  for (auto _ : state) {
    const int64_t now = now_millis();
    // Rounds down to UTC midnight: a time 5,000 ms into day 3 is 259,205,000, its remainder 5,000,
    // and the result 259,200,000.
    const int64_t day_start = now - now % kDay;
    // Four statements in one locked stretch: cards due now, reviews since midnight, the distinct
    // review days, and the due times before the end of the seventh day counted from day_start. The
    // 86400000 in the SQL must stay equal to kDay.
    total += bare_statements(
        f.app, {{"SELECT count(*) FROM review_states rs JOIN cards c ON c.id = rs.card_id AND c.deleted_at IS NULL "
                 "WHERE rs.suspended = 0 AND rs.due <= ?1",
                 {now}},
                {"SELECT count(*) FROM review_logs WHERE reviewed_at >= ?1", {day_start}},
                {"SELECT DISTINCT reviewed_at / 86400000 FROM review_logs ORDER BY 1 DESC", {}},
                {"SELECT rs.due FROM review_states rs JOIN cards c ON c.id = rs.card_id AND c.deleted_at IS NULL "
                 "WHERE rs.suspended = 0 AND rs.due < ?1",
                 {day_start + 7 * kDay}}});
  }
  record(state, "stats_base", total);
}

// --- Reading activity -------------------------------------------------------------------

struct ActivityFixture {
  App app{"activity"};
  int64_t to_day = 0;
  ActivityFixture() {
    std::mt19937 rng(9);
    std::vector<std::string> books;
    // A fixed 40 books at any scale; more sessions means more per book. They are created before
    // the connection is locked below, as document() locks it itself.
    for (int b = 0; b < 40; ++b) books.push_back(app.document("Book " + std::to_string(b)));
    const int64_t now = now_millis();
    to_day = now / kDay;
    auto conn = app.state->db.lock();
    (void)conn->exec("BEGIN");
    // ?3 fills both started_at and ended_at, so a session ends when it starts, and its active and
    // listened times come only from their own columns.
    auto insert = conn->prepare(
        "INSERT INTO reading_sessions (id, document_id, started_at, ended_at, active_ms, listened_ms, pages_read) "
        "VALUES (?1, ?2, ?3, ?3, ?4, ?5, 1.5)");
    for (int i = 0; i < sessions(); ++i) {
      const int64_t started = now - static_cast<int64_t>(rng() % (365 * kDay));
      (void)insert->bind(1, new_uuid_v7()).bind(2, books[rng() % books.size()]).bind(3, started)
          .bind(4, int64_t{60'000}).bind(5, int64_t{1'000}).run();
      insert->reset();
    }
    (void)conn->exec("COMMIT");
  }
};

std::unique_ptr<ActivityFixture> g_activity;
ActivityFixture& activity_fixture() {
  if (!g_activity) g_activity = std::make_unique<ActivityFixture>();
  return *g_activity;
}

void BM_ReadingActivity(benchmark::State& state) {
  ActivityFixture& f = activity_fixture();
  // Both days are inclusive, so to_day - 364 through to_day makes 365 days. The offset of minus
  // four hours makes a day begin at 04:00 UTC.
  const std::string args = Json{{"dayOffsetMs", -4 * 3'600'000}, {"fromDay", f.to_day - 364}, {"toDay", f.to_day}}.dump();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    Reply reply = f.app.dispatcher->call("reading_activity", args);
    std::string text = dump_json(reply.value);
    total += timer.seconds();
    if (reply.kind != Reply::Kind::Json) {
      state.SkipWithError(reply.rejection.c_str());
      return;
    }
  }
  state.counters["sessions"] = sessions();
  record(state, "activity", total);
}

void BM_BareActivityStatements(benchmark::State& state) {
  ActivityFixture& f = activity_fixture();
  // The command's day range turned into UTC times. With an offset of minus four hours day 0 starts
  // at 14,400,000, hence four hours are added to both ends. The bounds must follow the args of
  // BM_ReadingActivity if those change.
  const int64_t first = (f.to_day - 364) * kDay + 4 * 3'600'000;
  // The start of the day after to_day, less one millisecond, because the statements compare with
  // <= and the next day must stay out.
  const int64_t last = (f.to_day + 1) * kDay + 4 * 3'600'000 - 1;
  double total = 0;
  for (auto _ : state) {
    // This database holds sessions but no cards and no review logs, so the second and third
    // statements return no rows and the first does nearly all the work.
    total += bare_statements(
        f.app, {{"SELECT s.document_id, d.title, s.started_at, s.active_ms, s.listened_ms, s.pages_read "
                 "FROM reading_sessions s LEFT JOIN documents d ON d.id = s.document_id "
                 "WHERE s.started_at >= ?1 AND s.started_at <= ?2",
                 {first, last}},
                {"SELECT c.document_id, d.title, c.created_at FROM cards c LEFT JOIN documents d ON d.id = c.document_id "
                 "WHERE c.deleted_at IS NULL AND c.created_at >= ?1 AND c.created_at <= ?2",
                 {first, last}},
                {"SELECT reviewed_at FROM review_logs WHERE reviewed_at >= ?1 AND reviewed_at <= ?2", {first, last}}});
  }
  record(state, "activity_base", total);
}

// Benchmarks run in the order registered here, and both sides of a pair have the same iteration
// count. Real time is reported because commands run on the dispatcher's pool threads, where the
// main thread's processor time would miss the work.
BENCHMARK(BM_BarePageInsert)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FairIndexBaseline)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexDocumentContent)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePageMatch)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSnippetMatch)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchDocumentContent)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDueSelect)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListDueCards)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareStatsStatements)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewStats)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareActivityStatements)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadingActivity)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the benchmarks, whose fixtures open their databases below this folder.
  create_temp_root("reading");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("scale %d: book of %d pages, %d books of %d pages, %d cards with %d log rows, %d sessions\n", scale(),
              book_pages(), search_books(), kSearchBookPages, review_cards(), review_logs(), sessions());
  // Each pair in wall-clock time, then in processor time.
  for (const char* suffix : {"", "_cpu"}) {
    // An empty suffix selects the wall-clock keys, "_cpu" the processor ones: "index" + s becomes
    // "index_cpu" and is set against "index_fair_cpu".
    const std::string s = suffix;
    std::printf("%s\n", s.empty() ? "wall clock:" : "processor time:");
    print_ratio("  index_document_content vs bare page inserts", "index" + s, "index_base" + s);
    print_ratio("  index_document_content vs bare SQL of the same rows (aim <= 1.3)", "index" + s, "index_fair" + s);
    print_ratio("  search_document_content vs bare FTS5 query without snippets", "search" + s, "search_base" + s);
    print_ratio("  search_document_content vs bare FTS5 query with the same snippets (aim <= 1.3)", "search" + s,
                "search_snippets" + s);
  }
  // Outside the loop because these three pairs record wall-clock time only.
  print_ratio("list_due_cards vs bare SELECT", "due", "due_base");
  print_ratio("review_stats vs bare statements", "stats", "stats_base");
  print_ratio("reading_activity vs bare statements", "activity", "activity_base");
  // The fixtures are globals and would otherwise live until after main returns. Releasing them
  // here stops their dispatchers and lets go of their databases before the folder that holds the
  // files is removed.
  g_index.reset();
  g_search.reset();
  g_review.reset();
  g_activity.reset();
  remove_temp_root();
  return 0;
}
