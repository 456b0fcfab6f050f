// Reads and writes that should cost in proportion to what they touch, at
// three library sizes (500, 5,000 and 50,000 cards by default;
// STACKMERE_BENCH_LIBRARY_SCALE_CARDS sets the largest, the others are a
// tenth and a hundredth of it). Each library holds one document per 50
// cards, two review logs per card, cards made over the last two years (a
// tenth deleted) and due times from 24 days ago to 36 days ahead (two fifths
// due now: 20,000 at 50,000 cards). Beside the library each holds the same
// small part that the timed calls touch: a notebook with 30 due cards, a tag
// on 30 due cards elsewhere, and for each removal a fresh document of 10
// cards (3 of them deleted).
//
// Each document also has 20 indexed pages and 10 passages of about 1,200
// characters each (20,000 pages at 50,000 cards), and is attached to a
// notebook.
//
// Each call is timed through its repository function, holding the
// connection as the commands do, and against the statements it ran before
// (the plain joins and scans over `cards` and `review_logs`) on the same
// library in this run: removing a document, the due list (unfiltered, by
// notebook, by tag), the reading activity of the last 30 days and one day's
// detail; removing a document with indexed text, and opening a document,
// each against its statements before the full-text rows and the openings
// were kept per connection; the notebook list and the document list against
// their counts of every live card; and, for growth only, a rating stored and
// undone and a card edit.
// Medians of 30 calls each (processor time of this thread). A ratio line per
// call and size is printed at the end: new against old at the same size, and
// the call at each size against the same call at the smallest.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/ids.h"
#include "bench_database.h"
#include "bench_support.h"
#include "repo/activity_days.h"
#include "repo/cards.h"
#include "repo/chunks.h"
#include "repo/content_search.h"
#include "repo/documents.h"
#include "repo/notebooks.h"
#include "repo/reading.h"
#include "repo/review.h"
#include "testing/plain_due_list.h"
#include "text/chunker.h"

using namespace stackmere;
using namespace stackmere::bench;

namespace {

constexpr int kReps = 30;
constexpr int kFocusDue = 30;
constexpr int64_t kDay = 86'400'000;
// A fixed "now" (an afternoon in 2026) so every library sees the same days.
constexpr int64_t kNow = 1'797'000'000'000;

int largest_library() { return env_positive_int("STACKMERE_BENCH_LIBRARY_SCALE_CARDS", 50000); }
std::vector<int> sizes() { return {largest_library() / 100, largest_library() / 10, largest_library()}; }

void fail_on(const Status& status, const char* what) {
  if (status.ok()) return;
  std::fprintf(stderr, "%s failed: %s\n", what, status.error().message().c_str());
  std::exit(1);
}

double thread_cpu() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Library {
  db::Connection conn;
  std::string focus_notebook;
  std::string focus_tag;
  std::string some_card;
  std::string some_notebook;
  std::string some_document;
};

constexpr int kPagesPerDocument = 20;
constexpr int kPassagesPerDocument = 10;

// About 1,200 characters of words, different for every seed.
std::string page_prose(std::mt19937& rng) {
  static const char* const kWords[] = {"reading", "margin", "argument", "chapter", "evidence", "river", "theory",
                                       "practice", "summer", "lecture", "figure", "method", "question", "answer"};
  std::string text;
  while (text.size() < 1200) {
    text += kWords[rng() % std::size(kWords)];
    text += std::to_string(rng() % 97);
    text += ' ';
  }
  return text;
}

void run_sql(db::Connection& conn, const std::string& sql) { fail_on(conn.exec(sql), sql.c_str()); }

std::unique_ptr<Library> make_library(int cards) {
  auto lib = std::make_unique<Library>(
      Library{open_database_or_exit(g_root / ("library-" + std::to_string(cards))), "", "", "", "", ""});
  db::Connection& conn = lib->conn;
  std::mt19937 rng(7);
  run_sql(conn, "BEGIN");
  std::vector<std::string> notebooks, documents;
  auto nb = conn.prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, 't', 1, ?2)");
  for (int i = 0; i < 9; ++i) {
    notebooks.push_back(new_uuid_v7());
    nb->bind(1, notebooks.back()).bind(2, int64_t{i});
    fail_on(nb->run(), "notebook");
    nb->reset();
  }
  lib->focus_notebook = notebooks.back();
  lib->some_notebook = notebooks.front();
  auto doc = conn.prepare(
      "INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) VALUES (?1, 'pdf', 'Book', ?1, ?1, 1)");
  auto member = conn.prepare("INSERT INTO notebook_documents (notebook_id, document_id) VALUES (?1, ?2)");
  auto page = conn.prepare("INSERT INTO document_pages_fts (document_id, page, content) VALUES (?1, ?2, ?3)");
  auto passage = conn.prepare("INSERT INTO document_chunks_fts (chunk_id, document_id, content) VALUES (?1, ?2, ?3)");
  for (int i = 0; i < std::max(1, cards / 50); ++i) {
    documents.push_back(new_uuid_v7());
    doc->bind(1, documents.back());
    fail_on(doc->run(), "document");
    doc->reset();
    member->bind(1, notebooks[static_cast<size_t>(i % 8)]).bind(2, documents.back());
    fail_on(member->run(), "membership");
    member->reset();
    for (int p = 1; p <= kPagesPerDocument; ++p) {
      page->bind(1, documents.back()).bind(2, int64_t{p}).bind(3, page_prose(rng));
      fail_on(page->run(), "page");
      page->reset();
    }
    for (int p = 0; p < kPassagesPerDocument; ++p) {
      passage->bind(1, new_uuid_v7()).bind(2, documents.back()).bind(3, page_prose(rng));
      fail_on(passage->run(), "passage");
      passage->reset();
    }
  }
  lib->some_document = documents.front();
  run_sql(conn, "UPDATE documents SET last_opened_at = rowid * 1000");
  lib->focus_tag = new_uuid_v7();
  run_sql(conn, "INSERT INTO tags (id, name) VALUES ('" + lib->focus_tag + "', 'focus')");
  auto card = conn.prepare(
      "INSERT INTO cards (id, notebook_id, document_id, excerpt_text, note_md, sort_order, created_at, modified_at, "
      "deleted_at) VALUES (?1, ?2, ?3, 'an excerpt taken while reading, a sentence or two long as most are', "
      "'a note', ?4, ?5, ?5, ?6)");
  auto state = conn.prepare("INSERT INTO review_states (card_id, due) VALUES (?1, ?2)");
  auto log = conn.prepare("INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES (?1, ?2, 3, ?3)");
  auto tag = conn.prepare("INSERT INTO card_tags (card_id, tag_id) VALUES (?1, ?2)");
  std::uniform_int_distribution<int64_t> two_years(kNow - 730 * kDay, kNow);
  std::uniform_int_distribution<int64_t> due_span(kNow - 24 * kDay, kNow + 36 * kDay);
  for (int i = 0; i < cards + kFocusDue; ++i) {
    const bool focus = i >= cards;
    const std::string id = new_uuid_v7();
    const int64_t created = two_years(rng);
    card->bind(1, id)
        .bind(2, focus ? lib->focus_notebook : notebooks[static_cast<size_t>(i % 8)])
        .bind(3, documents[static_cast<size_t>(i) % documents.size()])
        .bind(4, int64_t{i})
        .bind(5, created)
        .bind(6, !focus && i % 10 == 9 ? std::optional<int64_t>(created + kDay) : std::nullopt);
    fail_on(card->run(), "card");
    card->reset();
    state->bind(1, id).bind(2, focus ? kNow - kDay - i : due_span(rng));
    fail_on(state->run(), "state");
    state->reset();
    for (int k = 0; k < 2; ++k) {
      log->bind(1, new_uuid_v7()).bind(2, id).bind(3, created + k * 3 * kDay);
      fail_on(log->run(), "log");
      log->reset();
    }
    if (i < kFocusDue) {  // due now, in the other notebooks
      run_sql(conn, "UPDATE review_states SET due = " + std::to_string(kNow - 2 * kDay - i) + " WHERE card_id = '" +
                        id + "'; UPDATE cards SET deleted_at = NULL WHERE id = '" + id + "'");
      tag->bind(1, id).bind(2, lib->focus_tag);
      fail_on(tag->run(), "tag");
      tag->reset();
    }
    if (i == 1) lib->some_card = id;
  }
  run_sql(conn, "COMMIT");
  return lib;
}

std::map<int, std::unique_ptr<Library>>& libraries() {
  static std::map<int, std::unique_ptr<Library>> all;
  return all;
}

// A fresh document with 10 cards, 3 of them deleted, to remove.
std::string doomed_document(db::Connection& conn, const std::string& notebook) {
  const std::string doc = new_uuid_v7();
  std::string sql = "INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) VALUES ('" + doc +
                    "', 'pdf', 'Doomed', '" + doc + "', '" + doc + "', 1);";
  for (int i = 0; i < 10; ++i) {
    sql += "INSERT INTO cards (id, notebook_id, document_id, in_inbox, created_at, modified_at, deleted_at) VALUES ('" +
           new_uuid_v7() + "', '" + notebook + "', '" + doc + "', 1, " + std::to_string(kNow) + ", 1, " +
           (i < 3 ? "5" : "NULL") + ");";
  }
  run_sql(conn, sql);
  return doc;
}

// The same with its pages and passages indexed as the indexing command
// writes them.
std::string doomed_indexed_document(db::Connection& conn, const std::string& notebook) {
  const std::string doc = doomed_document(conn, notebook);
  std::mt19937 rng(11);
  std::vector<std::string> texts;
  for (int p = 0; p < kPagesPerDocument; ++p) texts.push_back(page_prose(rng));
  std::vector<repo::PageRow> pages;
  std::vector<text::DocumentChunk> passages;
  for (int p = 0; p < kPagesPerDocument; ++p) {
    pages.push_back(repo::PageRow{p + 1, texts[static_cast<size_t>(p)]});
    if (p < kPassagesPerDocument) passages.push_back(text::DocumentChunk{texts[static_cast<size_t>(p)], {}, p + 1, p + 1});
  }
  fail_on(repo::store_document_chunks(conn, doc, passages), "passages");
  fail_on(repo::index_document_pages(conn, doc, pages, kNow), "pages");
  return doc;
}

// A removal's statements in one transaction: ?1 the document, ?2 the time.
Status run_removal(db::Connection& conn, const std::string& id, const std::vector<const char*>& steps) {
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  for (const char* sql : steps) {
    SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
    stmt.bind(1, id);
    if (sqlite3_bind_parameter_count(stmt.raw()) >= 2) stmt.bind(2, kNow);
    SM_TRY(stmt.run());
  }
  return tx.commit();
}

// The removal as its statements stood before the card origin index.
Status old_purge(db::Connection& conn, const std::string& id) {
  return run_removal(conn, id,
                     {"DELETE FROM notebook_documents WHERE document_id = ?1",
                      "UPDATE cards SET document_id = NULL, in_inbox = 0, modified_at = ?2 WHERE document_id = ?1",
                      "DELETE FROM document_pages_fts WHERE document_id = ?1",
                      "DELETE FROM document_chunks_fts WHERE document_id = ?1",
                      "UPDATE reading_sessions SET document_id = NULL WHERE document_id = ?1",
                      "UPDATE notebooks SET auto_document_id = NULL, modified_at = ?2 WHERE auto_document_id = ?1",
                      "DELETE FROM documents WHERE id = ?1"});
}

// The removal as its statements stood before the full-text rows were kept
// per connection: the two full-text tables searched by document.
Status previous_purge(db::Connection& conn, const std::string& id) {
  return run_removal(conn, id,
                     {"DELETE FROM notebook_documents WHERE document_id = ?1",
                      "UPDATE cards SET document_id = NULL, in_inbox = 0, modified_at = ?2 "
                      "WHERE id IN (SELECT card_id FROM temp.card_origins WHERE document_id = ?1)",
                      "DELETE FROM document_pages_fts WHERE document_id = ?1",
                      "DELETE FROM document_chunks_fts WHERE document_id = ?1",
                      "UPDATE reading_sessions SET document_id = NULL WHERE document_id = ?1",
                      "UPDATE notebooks SET auto_document_id = NULL, modified_at = ?2 WHERE auto_document_id = ?1",
                      "DELETE FROM documents WHERE id = ?1"});
}

// An opening stamped as before the openings were kept: the latest found by
// reading every document.
Status old_stamp(db::Connection& conn, const std::string& doc, const std::string& notebook) {
  SM_TRY_ASSIGN(db::Statement latest, conn.cached("SELECT MAX(last_opened_at) FROM documents"));
  SM_TRY(latest.step_row());
  const int64_t stamp = latest.get_int(0) + 1;
  latest.reset();
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached("UPDATE documents SET last_opened_at = ?3, last_notebook_id = ?2 "
                                                "WHERE id = ?1 AND EXISTS (SELECT 1 FROM notebook_documents nd "
                                                "WHERE nd.document_id = ?1 AND nd.notebook_id = ?2)"));
  stmt.bind(1, doc).bind(2, notebook).bind(3, stamp);
  return stmt.run();
}

Status read_all(db::Connection& conn, const std::string& sql, const std::vector<std::function<void(db::Statement&)>>& binds) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
  for (const auto& bind : binds) bind(stmt);
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    for (int i = 0; i < stmt.column_count(); ++i) (void)sqlite3_column_value(stmt.raw(), i);
  }
  return {};
}

Status old_due_list(db::Connection& conn, std::optional<std::string> notebook, std::optional<std::string> tag) {
  return read_all(conn, testing::kPlainDueListSql,
                  {[&](db::Statement& s) { s.bind(1, kNow).bind(2, notebook).bind(3, tag); }});
}

constexpr int64_t kToday = kNow / kDay;

Status old_activity(db::Connection& conn, int64_t from_day, int64_t to_day) {
  const repo::TimeRange range = *repo::activity_window(from_day, to_day, 0);
  auto bind = [&](db::Statement& s) { s.bind(1, range.first).bind(2, range.last); };
  SM_TRY(read_all(conn,
                  "SELECT s.document_id, d.title, s.started_at, s.active_ms, s.listened_ms, s.pages_read "
                  "FROM reading_sessions s LEFT JOIN documents d ON d.id = s.document_id "
                  "WHERE s.started_at >= ?1 AND s.started_at <= ?2",
                  {bind}));
  SM_TRY(read_all(conn,
                  "SELECT c.document_id, d.title, c.created_at FROM cards c LEFT JOIN documents d ON d.id = "
                  "c.document_id WHERE c.deleted_at IS NULL AND c.created_at >= ?1 AND c.created_at <= ?2",
                  {bind}));
  return read_all(conn, "SELECT reviewed_at FROM review_logs WHERE reviewed_at >= ?1 AND reviewed_at <= ?2", {bind});
}

Status old_day_detail(db::Connection& conn, int64_t day) {
  SM_TRY(old_activity(conn, day, day));
  const repo::TimeRange range = *repo::activity_window(day, day, 0);
  return read_all(conn,
                  "SELECT c.id, c.notebook_id, COALESCE(NULLIF(trim(c.display_title), ''), "
                  "NULLIF(trim(c.excerpt_text), ''), NULLIF(trim(c.note_md), ''), 'Untitled card'), d.title, "
                  "c.created_at FROM cards c LEFT JOIN documents d ON d.id = c.document_id "
                  "WHERE c.deleted_at IS NULL AND c.created_at >= ?1 AND c.created_at <= ?2 "
                  "ORDER BY c.created_at LIMIT 24",
                  {[&](db::Statement& s) { s.bind(1, range.first).bind(2, range.last); }});
}

// The two lists with their counts of every live card, as before.
Status old_notebook_list(db::Connection& conn) {
  return read_all(conn,
                  "SELECT n.id, n.title, n.created_at, n.modified_at, "
                  "(SELECT count(*) FROM cards c WHERE c.notebook_id = n.id AND c.deleted_at IS NULL) AS card_count, "
                  "(SELECT count(*) FROM review_due_index d WHERE d.notebook_id = n.id AND d.due <= ?1) AS due_count, "
                  "(SELECT count(*) FROM notebook_documents nd WHERE nd.notebook_id = n.id) AS document_count, "
                  "n.auto_document_id FROM notebooks n WHERE n.auto_document_id IS NULL OR card_count > 0 "
                  "ORDER BY n.modified_at DESC",
                  {[](db::Statement& s) { s.bind(1, kNow); }});
}

Status old_document_list(db::Connection& conn) {
  return read_all(conn,
                  std::string("SELECT ") + repo::kDocumentColumns +
                      ", (SELECT count(*) FROM cards c WHERE c.document_id = documents.id AND c.deleted_at IS NULL) "
                      "AS card_count FROM documents ORDER BY added_at DESC",
                  {});
}

template <typename T>
Status status_of(const Result<T>& r) {
  return r.ok() ? Status{} : Status(r.error());
}

struct Case {
  const char* key;
  const char* label;
  // The call now; the statements it ran before (null: growth only). Each may
  // prepare untimed work first through `setup`.
  std::function<Status(Library&, const std::string&)> now;
  std::function<Status(Library&, const std::string&)> before;
  std::function<std::string(Library&)> setup;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"remove_document", "removing a document of 10 cards",
       [](Library& l, const std::string& d) { return repo::purge_document(l.conn, g_root / "files", d); },
       [](Library& l, const std::string& d) { return old_purge(l.conn, d); },
       [](Library& l) { return doomed_document(l.conn, l.some_notebook); }},
      {"remove_indexed_document", "removing a document of 10 cards, 20 pages and 10 passages",
       [](Library& l, const std::string& d) { return repo::purge_document(l.conn, g_root / "files", d); },
       [](Library& l, const std::string& d) { return previous_purge(l.conn, d); },
       [](Library& l) { return doomed_indexed_document(l.conn, l.some_notebook); }},
      {"open_document", "opening a document",
       [](Library& l, const std::string&) {
         return status_of(repo::stamp_document_opened(l.conn, l.some_document, l.some_notebook));
       },
       [](Library& l, const std::string&) { return old_stamp(l.conn, l.some_document, l.some_notebook); }, nullptr},
      {"notebook_list", "the notebook list with its counts",
       [](Library& l, const std::string&) { return status_of(repo::notebook_summaries(l.conn, g_root / "files", kNow)); },
       [](Library& l, const std::string&) { return old_notebook_list(l.conn); }, nullptr},
      {"document_list", "the document list with its counts",
       [](Library& l, const std::string&) { return status_of(repo::list_all_documents(l.conn, g_root / "files")); },
       [](Library& l, const std::string&) { return old_document_list(l.conn); }, nullptr},
      {"due_all", "the due list, unfiltered",
       [](Library& l, const std::string&) {
         return status_of(repo::list_due_card_rows(l.conn, std::nullopt, std::nullopt, kNow));
       },
       [](Library& l, const std::string&) { return old_due_list(l.conn, std::nullopt, std::nullopt); }, nullptr},
      {"due_notebook", "the due list of a notebook with 30 due cards",
       [](Library& l, const std::string&) {
         return status_of(repo::list_due_card_rows(l.conn, l.focus_notebook, std::nullopt, kNow));
       },
       [](Library& l, const std::string&) { return old_due_list(l.conn, l.focus_notebook, std::nullopt); }, nullptr},
      {"due_tag", "the due list of a tag on 30 due cards",
       [](Library& l, const std::string&) {
         return status_of(repo::list_due_card_rows(l.conn, std::nullopt, l.focus_tag, kNow));
       },
       [](Library& l, const std::string&) { return old_due_list(l.conn, std::nullopt, l.focus_tag); }, nullptr},
      {"activity_30_days", "the reading activity of the last 30 days",
       [](Library& l, const std::string&) {
         return status_of(repo::aggregate_reading_activity(l.conn, 0, kToday - 29, kToday));
       },
       [](Library& l, const std::string&) { return old_activity(l.conn, kToday - 29, kToday); }, nullptr},
      {"day_detail", "one day's reading detail",
       [](Library& l, const std::string&) {
         return status_of(repo::collect_reading_day_detail(l.conn, 0, kToday - 3));
       },
       [](Library& l, const std::string&) { return old_day_detail(l.conn, kToday - 3); }, nullptr},
      {"rating", "a rating stored and undone",
       [](Library& l, const std::string&) -> Status {
         repo::ReviewOutcome o;
         o.due = kNow + kDay;
         o.rating = 3;
         SM_TRY_ASSIGN(std::string log, repo::record_review(l.conn, l.some_card, o));
         return repo::undo_review(l.conn, l.some_card, repo::ReviewSnapshot{0, kNow - kDay, 0, 0, 0, 0, {}}, log);
       },
       nullptr, nullptr},
      {"card_edit", "a card's note edited",
       [](Library& l, const std::string&) {
         repo::CardPatch patch;
         patch.note_md = new_uuid_v7();
         return status_of(repo::patch_card(l.conn, l.some_card, patch));
       },
       nullptr, nullptr},
  };
  return all;
}

std::string key_of(const char* key, const char* form, int cards) {
  return std::string(key) + "_" + form + "_" + std::to_string(cards);
}

void run_case(benchmark::State& state, const Case& c, int cards) {
  auto& slot = libraries()[cards];
  if (!slot) slot = make_library(cards);
  Library& lib = *slot;
  // The first call of each builds the connection's indexes; timed apart.
  {
    const std::string arg = c.setup ? c.setup(lib) : "";
    const double start = thread_cpu();
    fail_on(c.now(lib, arg), c.key);
    g_seconds[key_of(c.key, "first", cards)] = thread_cpu() - start;
  }
  std::vector<double> now, before;
  for (auto _ : state) {
    for (int i = 0; i < kReps; ++i) {
      for (bool old : {false, true}) {
        const auto& call = old ? c.before : c.now;
        if (!call) continue;
        const std::string arg = c.setup ? c.setup(lib) : "";
        const double start = thread_cpu();
        fail_on(call(lib, arg), c.key);
        (old ? before : now).push_back(thread_cpu() - start);
      }
    }
    state.SetIterationTime(median(now));
  }
  g_seconds[key_of(c.key, "now", cards)] = median(now);
  if (!before.empty()) g_seconds[key_of(c.key, "before", cards)] = median(before);
}

}  // namespace

int main(int argc, char** argv) {
  create_temp_root("library-scale");
  benchmark::Initialize(&argc, argv);
  for (int cards : sizes()) {
    for (const Case& c : cases()) {
      const std::string name = std::string("BM_") + c.key + "/cards:" + std::to_string(cards);
      benchmark::RegisterBenchmark(name.c_str(), [&c, cards](benchmark::State& s) { run_case(s, c, cards); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const int smallest = sizes().front();
  std::printf("libraries of %d, %d and %d cards; medians of %d calls each, processor time\n", sizes()[0], sizes()[1],
              sizes()[2], kReps);
  for (const Case& c : cases()) {
    for (int cards : sizes()) {
      const std::string at = " at " + std::to_string(cards) + " cards";
      if (c.before) {
        print_ratio((std::string(c.label) + at + ", now vs before").c_str(), key_of(c.key, "now", cards),
                    key_of(c.key, "before", cards));
      }
      if (cards == smallest) continue;
      print_ratio((std::string(c.label) + at + " vs at " + std::to_string(smallest) + " (aim: near 1)").c_str(),
                  key_of(c.key, "now", cards), key_of(c.key, "now", smallest));
      if (c.before) {
        print_ratio((std::string(c.label) + at + " vs at " + std::to_string(smallest) + ", before").c_str(),
                    key_of(c.key, "before", cards), key_of(c.key, "before", smallest));
      }
    }
    for (int cards : sizes()) {
      std::printf("%s at %d cards, first call (builds the indexes it reads): %.3f ms\n", c.label, cards,
                  g_seconds[key_of(c.key, "first", cards)] * 1e3);
    }
  }
  libraries().clear();
  remove_temp_root();
  return 0;
}
