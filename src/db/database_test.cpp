/*
 * Exercises opening, migrating and constraining the app's SQLite database on real files in
 * temporary folders. The migration tests share one path: at_version stops a file at an older
 * version, exec_ok adds rows in that version's schema, the enclosing block closes the connection,
 * and a second opening runs the remaining scripts. Results come back as text through column,
 * scalar and joined, so whole result sets compare as one string. Where log records are checked,
 * the capture starts after the setup, since building the old file applies migrations too.
 */
#include "db/database.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/log.h"
#include "db/migrations.h"
#include "testing/temp_dir.h"

namespace stackmere::db {
namespace {

namespace fs = std::filesystem;

// Each test's own folder.
class TempDir : public testing::TempDir {
 public:
  TempDir() : testing::TempDir("stackmere-db") {}
};

// A failed opening is recorded without stopping the test: the caller gets a default-constructed
// Connection and carries on. The error text is read only on failure, because the right side of <<
// is not evaluated when an EXPECT passes.
Connection open_ok(const fs::path& path) {
  Result<Connection> conn = open_database(path);
  EXPECT_TRUE(conn.ok()) << conn.error().message();
  return conn.ok() ? std::move(conn).value() : Connection();
}

// The real scripts 1..k, as an older program would have left the file.
Connection at_version(const fs::path& path, int32_t k) {
  // open_connection leaves the stored version alone, unlike open_database, which would take the
  // file straight to the latest version. That is why the old files are built through it.
  Result<Connection> conn = open_connection(path);
  EXPECT_TRUE(conn.ok()) << conn.error().message();
  if (!conn.ok()) return {};
  // The whole script list is passed and k is the version to stop at, so k = 7 applies scripts 1 to
  // 7 to a new file.
  Status migrated = run_migrations(*conn, migration_scripts(), k);
  EXPECT_TRUE(migrated.ok()) << migrated.error().message();
  return std::move(conn).value();
}

// ASSERT_TRUE returns from the function it stands in, so it needs a void helper and leaves only
// this one. The calling test is marked failed but goes on with its next line.
void exec_ok(Connection& conn, const std::string& sql) {
  Status s = conn.exec(sql);
  ASSERT_TRUE(s.ok()) << s.error().message() << "\n" << sql;
}

// A failed read gives -1, which matches none of the versions expected here, so the caller's
// comparison fails as well.
int32_t version_of(Connection& conn) {
  Result<int32_t> v = read_user_version(conn);
  EXPECT_TRUE(v.ok());
  return v.ok() ? *v : -1;
}

// The first column of every row, as text (NULL as "<null>").
std::vector<std::string> column(Connection& conn, const std::string& sql) {
  std::vector<std::string> out;
  Result<Statement> stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt.ok()) << stmt.error().message() << "\n" << sql;
  if (!stmt.ok()) return out;
  // The loop ends when step() reports no further row or returns an error. After an error the rows
  // gathered so far are still returned, with the failure already recorded.
  while (true) {
    Result<bool> row = stmt->step();
    EXPECT_TRUE(row.ok()) << row.error().message();
    if (!row.ok() || !*row) break;
    out.push_back(stmt->is_null(0) ? "<null>" : stmt->get_text(0));
  }
  return out;
}

std::string scalar(Connection& conn, const std::string& sql) {
  std::vector<std::string> rows = column(conn, sql);
  return rows.empty() ? "<none>" : rows.front();
}

// The comma depends on the text built so far, not on the position: {"a", "b"} gives "a,b", while a
// leading empty part adds nothing, so {"", "a"} gives "a".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

// Both ends are included: (12, 22) gives eleven records and (22, 22) gives one. They are in
// ascending order, which the exact comparisons with the captured log rely on.
std::vector<std::string> applied_records(int32_t from, int32_t to) {
  std::vector<std::string> out;
  for (int32_t n = from; n <= to; ++n) out.push_back("applied migration " + std::to_string(n));
  return out;
}

// Rows every data test starts from: one notebook, one document.
constexpr const char* kSeed = R"sql(
INSERT INTO notebooks (id, title, created_at, modified_at) VALUES ('nb1', 'Notebook', 1, 1);
INSERT INTO documents (id, kind, title, file_hash, file_name, added_at)
  VALUES ('doc1', 'pdf', 'Book', 'hash1', 'f1.pdf', 1000);
)sql";

TEST(OpenDatabase, FreshFileReachesTheLatestVersionWithTheWholeSchema) {
  // Declared before the connection and therefore destroyed after it, so the database file is
  // closed before the folder object goes away. The other tests keep the same order.
  TempDir dir;
  log::Capture capture;
  Connection conn = open_ok(dir.path() / "stackmere.db");
  ASSERT_TRUE(conn.is_open());

  // The latest version is written out as a number here and in the tests below. Adding a script
  // means raising it, along with the upper bounds given to applied_records and the expected names
  // and columns.
  EXPECT_EQ(version_of(conn), 22);
  // This has to be checked while the connection is open, because SQLite normally removes the -wal
  // file when the last connection closes.
  EXPECT_TRUE(fs::exists(dir.path() / "stackmere.db-wal"));
  EXPECT_EQ(capture.texts("app_lib::db"), applied_records(1, 22));  // the repair found nothing

  const std::set<std::string> fts = {"cards_fts", "document_pages_fts", "document_chunks_fts"};
  std::set<std::string> names;
  // SQLite creates sqlite_autoindex entries by itself for PRIMARY KEY and UNIQUE constraints; they
  // are left out because no script names them.
  for (const std::string& name :
       column(conn, "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_autoindex%'")) {
    bool shadow = false;
    // rfind with position 0 is a prefix test. FTS5 keeps its data in shadow tables, so "table
    // cards_fts_data" starts with "table cards_fts_" and is skipped. "table cards_fts" lacks the
    // last underscore and "trigger cards_fts_insert" starts with another type, so both stay in the
    // set.
    for (const std::string& t : fts) shadow |= name.rfind("table " + t + "_", 0) == 0;
    if (!shadow) names.insert(name);
  }
  // Comparing sets catches a missing object as well as an unexpected one, and the order of
  // creation does not matter.
  const std::set<std::string> expected = {
      "table documents", "table notebooks", "table notebook_documents", "table cards",
      "index idx_cards_notebook", "index idx_cards_document", "index idx_cards_parent",
      "index idx_cards_notebook_inbox", "table card_links", "table review_states", "index idx_review_due",
      "table review_logs", "index idx_review_logs_card", "table tags", "table card_tags", "table cards_fts",
      "trigger cards_fts_insert", "trigger cards_fts_delete", "trigger cards_fts_update",
      "table document_pages_fts", "table canvas_views", "index idx_canvas_views_notebook",
      "table reading_sessions", "index idx_reading_sessions_started", "index idx_reading_sessions_document",
      "table document_chunks", "table document_chunks_fts", "table chunk_embeddings",
      "index idx_chunk_embeddings_model", "table chat_threads", "index idx_chat_threads_notebook",
      "table chat_messages", "index idx_chat_messages_thread", "table document_chapters",
  };
  EXPECT_EQ(names, expected);

  // Column order is part of the check. ALTER TABLE appends, so the end of the cards list follows
  // the scripts: pos_x and pos_y from 2, is_group from 3, the frame sizes from 6, display_title
  // from 7, in_inbox from 9.
  const std::map<std::string, std::string> columns = {
      {"documents", "id,kind,title,authors,file_hash,file_name,page_count,metadata,added_at,last_opened_at,"
                    "reading_position,content_indexed_at,last_notebook_id"},
      {"notebooks", "id,title,created_at,modified_at,auto_document_id"},
      {"notebook_documents", "notebook_id,document_id"},
      {"cards", "id,notebook_id,document_id,anchor,excerpt_text,excerpt_image,note_md,color,parent_card_id,"
                "sort_order,collapsed,created_at,modified_at,deleted_at,pos_x,pos_y,is_group,frame_w,frame_h,"
                "display_title,in_inbox"},
      {"card_links", "from_card_id,to_card_id,label"},
      {"review_states", "card_id,state,due,stability,difficulty,reps,lapses,last_review,suspended"},
      {"review_logs", "id,card_id,rating,reviewed_at,elapsed_ms,fsrs_log"},
      {"tags", "id,name"},
      {"card_tags", "card_id,tag_id"},
      {"canvas_views", "id,notebook_id,name,focused_card_id,viewport_x,viewport_y,viewport_zoom,density,"
                       "outline_open,created_at,modified_at"},
      {"cards_fts", "display_title,excerpt_text,note_md"},
      {"document_pages_fts", "document_id,page,content"},
      {"reading_sessions", "id,document_id,started_at,ended_at,active_ms,pages_read,listened_ms"},
      {"document_chunks", "id,document_id,ord,page_start,page_end,text,heading"},
      {"document_chunks_fts", "chunk_id,document_id,content"},
      {"chunk_embeddings", "chunk_id,model,dims,vec"},
      {"chat_threads", "id,notebook_id,title,scope,document_id,created_at,modified_at,chapter,chapter_start,"
                       "chapter_end"},
      {"chat_messages", "id,thread_id,role,content,citations,created_at"},
      {"document_chapters", "document_id,ord,title,unit_start,unit_end"},
  };
  for (const auto& [table, expected_columns] : columns) {
    EXPECT_EQ(joined(column(conn, "SELECT name FROM pragma_table_info('" + table + "')")), expected_columns)
        << table;
  }

  // WAL mode is stored in the file, but the three settings after it belong to a connection and
  // must be set at every opening, so they are read through the connection that open_database
  // returned. A synchronous value of 1 means NORMAL.
  EXPECT_EQ(scalar(conn, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(scalar(conn, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(scalar(conn, "PRAGMA synchronous"), "1");
  EXPECT_EQ(scalar(conn, "PRAGMA recursive_triggers"), "0");
}

TEST(OpenDatabase, CurrentAndNewerVersionsOpenUntouched) {
  struct Case { int32_t stored; };
  // One version equal to the latest and one above it: in both cases there is no script left to
  // run.
  for (const Case c : {Case{22}, Case{25}}) {
    TempDir dir;
    const fs::path path = dir.path() / "stackmere.db";
    {
      Connection raw = std::move(open_connection(path)).value();
      if (c.stored == 22) {
        ASSERT_TRUE(run_migrations(raw, migration_scripts(), 22).ok());
      } else {
        // The newer file holds a single foreign table and none of the app's own, so a script that
        // ran by mistake would show up in the list of names compared below.
        exec_ok(raw, "CREATE TABLE future (x); PRAGMA user_version = " + std::to_string(c.stored) + ";");
      }
    }
    // The lambda limits the life of this extra connection: it is closed again before the opening
    // under test begins.
    const std::string schema_before = [&] {
      Connection again = std::move(open_connection(path)).value();
      return joined(column(again, "SELECT name FROM sqlite_master ORDER BY name"));
    }();
    log::Capture capture;
    Connection conn = open_ok(path);
    EXPECT_EQ(version_of(conn), c.stored);
    EXPECT_TRUE(capture.records().empty()) << c.stored;
    EXPECT_EQ(joined(column(conn, "SELECT name FROM sqlite_master ORDER BY name")), schema_before) << c.stored;
  }
}

TEST(OpenDatabase, AFailingScriptLeavesThePreviousVersionAndNothingOfItself) {
  // An injected list: script 2 creates a table, then fails.
  {
    TempDir dir;
    Connection conn = std::move(open_connection(dir.path() / "t.db")).value();
    // Script 2 succeeds with its first statement and fails with its second, so table b exists
    // until the rollback. Script 1 was committed in its own transaction and stays, and script 3 is
    // never reached: version 1 and table a are what remains.
    const std::string_view scripts[] = {"CREATE TABLE a (x);", "CREATE TABLE b (x);\nINSERT INTO missing VALUES (1);",
                                        "CREATE TABLE c (x);"};
    Status s = run_migrations(conn, scripts, 3);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "database error: no such table: missing");
    // A transaction left open by the failed script would make the next BEGIN on this connection
    // fail.
    EXPECT_FALSE(conn.in_transaction());
    EXPECT_EQ(version_of(conn), 1);
    EXPECT_EQ(joined(column(conn, "SELECT name FROM sqlite_master ORDER BY name")), "a");
  }
  // The real list: a table in the way of script 8 stops the opening there,
  // and the next opening resumes once it is gone.
  {
    TempDir dir;
    const fs::path path = dir.path() / "stackmere.db";
    {
      Connection old = at_version(path, 7);
      // Script 8 starts by creating a table of this name, so it fails at its first statement while
      // scripts 1 to 7 stay committed.
      exec_ok(old, "CREATE TABLE canvas_views (id TEXT);");
    }
    Result<Connection> failed = open_database(path);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "database error: table canvas_views already exists");

    // Opened without migrating, to look at the state the failed opening left behind. open_database
    // would try script 8 again and fail on the same table.
    Connection conn = std::move(open_connection(path)).value();
    EXPECT_EQ(version_of(conn), 7);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_master WHERE name = 'idx_canvas_views_notebook'"), "0");
    // With the obstacle gone, the run picks up from the stored version 7 and applies scripts 8 to
    // 22.
    exec_ok(conn, "DROP TABLE canvas_views;");
    ASSERT_TRUE(run_migrations(conn, migration_scripts(), 22).ok());
    EXPECT_EQ(version_of(conn), 22);
  }
}

TEST(OpenDatabase, ReplaceDoesNotFireDeleteTriggers) {
  TempDir dir;
  Connection conn = open_ok(dir.path() / "stackmere.db");
  // The second REPLACE meets the existing row 'a' and removes it to make room. SQLite fires delete
  // triggers for such a removal only when recursive_triggers is on, so the deleted table stays
  // empty. The schema's own cards_fts_delete trigger is subject to the same rule.
  exec_ok(conn, R"sql(
    CREATE TABLE t (id TEXT PRIMARY KEY, v TEXT);
    CREATE TABLE deleted (id TEXT);
    CREATE TRIGGER t_deleted AFTER DELETE ON t BEGIN INSERT INTO deleted VALUES (old.id); END;
    INSERT OR REPLACE INTO t VALUES ('a', '1');
    INSERT OR REPLACE INTO t VALUES ('a', '2');
  )sql");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM deleted"), "0");
  // With recursive triggers on, the same REPLACE does fire it: the setting matters.
  exec_ok(conn, "PRAGMA recursive_triggers = ON; INSERT OR REPLACE INTO t VALUES ('a', '3');");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM deleted"), "1");
}

TEST(OpenDatabase, ANonDatabaseFileFails) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  // The stream is a temporary, so the text is flushed and the file closed at the end of this
  // statement, before the opening reads it.
  std::ofstream(path) << "this is not a database, just some text that is long enough to fill a header";
  Result<Connection> conn = open_database(path);
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().message(), "database error: file is not a database");
}

TEST(SchemaRules, ConstraintsRejectBadRows) {
  TempDir dir;
  Connection conn = open_ok(dir.path() / "stackmere.db");
  // These rows are what the cases collide with: the view 'Overview' for the unique name, and the
  // card, the notebook_documents row and the reading session as references that block the two
  // deletes.
  exec_ok(conn, std::string(kSeed) + R"sql(
    INSERT INTO cards (id, notebook_id, created_at, modified_at) VALUES ('c1', 'nb1', 1, 1);
    INSERT INTO canvas_views (id, notebook_id, name, viewport_x, viewport_y, viewport_zoom, density, created_at,
                              modified_at)
      VALUES ('v1', 'nb1', 'Overview', 0, 0, 1.0, 'standard', 1, 1);
    INSERT INTO notebook_documents VALUES ('nb1', 'doc1');
    INSERT INTO reading_sessions (id, document_id, started_at, ended_at, active_ms) VALUES ('s1', 'doc1', 1, 2, 1);
  )sql");
  constexpr const char* kView =
      "INSERT INTO canvas_views (id, notebook_id, name, viewport_x, viewport_y, viewport_zoom, density, "
      "outline_open, created_at, modified_at) VALUES ";
  struct Case { std::string sql; std::string error; };
  // Each case breaks one rule. 'OVERVIEW' equals 'Overview' because the name column is NOCASE,
  // zoom 2.5 is above the limit of 2.0, 'dense' is not a listed density, and the flags accept 0 or
  // 1 but not 2. The deletes fail because cards, notebook_documents and reading_sessions reference
  // their parents without a cascade. A rejected statement stores nothing, which is why 'v2' and
  // 'd2' can be used again.
  const Case cases[] = {
      {std::string(kView) + "('v2', 'nb1', 'OVERVIEW', 0, 0, 1.0, 'standard', 0, 1, 1)",
       "UNIQUE constraint failed: canvas_views.notebook_id, canvas_views.name"},
      {std::string(kView) + "('v2', 'nb1', 'Zoomed', 0, 0, 2.5, 'standard', 0, 1, 1)", "CHECK constraint failed"},
      {std::string(kView) + "('v2', 'nb1', 'Dense', 0, 0, 1.0, 'dense', 0, 1, 1)", "CHECK constraint failed"},
      {std::string(kView) + "('v2', 'nb1', 'Flag', 0, 0, 1.0, 'study', 2, 1, 1)", "CHECK constraint failed"},
      {"INSERT INTO cards (id, notebook_id, created_at, modified_at, in_inbox) VALUES ('c2', 'nb1', 1, 1, 2)",
       "CHECK constraint failed"},
      {"INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) "
       "VALUES ('d2', 'txt', 'T', 'h2', 'f', 1)",
       "CHECK constraint failed"},
      {"INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) "
       "VALUES ('d2', 'epub', 'T', 'hash1', 'f', 1)",
       "UNIQUE constraint failed: documents.file_hash"},
      {"INSERT INTO cards (id, notebook_id, created_at, modified_at) VALUES ('c3', 'no-such-notebook', 1, 1)",
       "FOREIGN KEY constraint failed"},
      {"DELETE FROM notebooks WHERE id = 'nb1'", "FOREIGN KEY constraint failed"},
      {"DELETE FROM documents WHERE id = 'doc1'", "FOREIGN KEY constraint failed"},
  };
  for (const Case& c : cases) {
    Status s = conn.exec(c.sql);
    ASSERT_FALSE(s.ok()) << c.sql;
    // Only the start of the message is compared, since SQLite appends the failing constraint to
    // "CHECK constraint failed".
    EXPECT_EQ(s.error().message().rfind("database error: " + c.error, 0), 0u) << s.error().message();
  }
}

TEST(SchemaRules, CascadesFollowTheReferences) {
  TempDir dir;
  Connection conn = open_ok(dir.path() / "stackmere.db");
  // Notebook nb1 can be deleted here because no card or notebook_documents row points at it; those
  // references have no cascade and would block the delete. Thread t2 uses the same document but
  // belongs to nb2, so it shows that the cascade stops at the deleted notebook.
  exec_ok(conn, std::string(kSeed) + R"sql(
    UPDATE documents SET last_notebook_id = 'nb1';
    INSERT INTO canvas_views (id, notebook_id, name, viewport_x, viewport_y, viewport_zoom, density, created_at,
                              modified_at)
      VALUES ('v1', 'nb1', 'Overview', 0, 0, 1.0, 'standard', 1, 1);
    INSERT INTO notebooks (id, title, created_at, modified_at) VALUES ('nb2', 'Other', 1, 1);
    INSERT INTO chat_threads (id, notebook_id, title, scope, document_id, created_at, modified_at)
      VALUES ('t1', 'nb1', 'Chat', 'document', 'doc1', 1, 1), ('t2', 'nb2', 'Kept', 'document', 'doc1', 1, 1);
    INSERT INTO chat_messages (id, thread_id, role, content, created_at) VALUES ('m1', 't1', 'user', 'q', 1),
      ('m2', 't2', 'user', 'q', 1);
    INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text) VALUES ('k1', 'doc1', 0, 1, 1, 'x');
    INSERT INTO chunk_embeddings VALUES ('k1', 'm', 1, x'00000000');
    INSERT INTO document_chapters VALUES ('doc1', 0, 'One', 1, 3);
    DELETE FROM notebooks WHERE id = 'nb1';
  )sql");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM canvas_views"), "0");
  // Two steps of cascade: deleting nb1 removes thread t1, and that removes message m1. Thread t2
  // and its message m2 remain.
  EXPECT_EQ(joined(column(conn, "SELECT id FROM chat_threads")), "t2");
  EXPECT_EQ(joined(column(conn, "SELECT id FROM chat_messages")), "m2");
  EXPECT_EQ(scalar(conn, "SELECT last_notebook_id FROM documents"), "<null>");

  // Chunks and chapters go with their document, and the embedding goes with its chunk. The
  // surviving thread t2 is kept and only loses its document_id, because that reference is ON
  // DELETE SET NULL.
  exec_ok(conn, "DELETE FROM documents WHERE id = 'doc1';");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM document_chunks"), "0");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM chunk_embeddings"), "0");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM document_chapters"), "0");
  EXPECT_EQ(scalar(conn, "SELECT document_id FROM chat_threads"), "<null>");
}

TEST(SchemaRules, CardIndexFollowsTheCardRows) {
  TempDir dir;
  Connection conn = open_ok(dir.path() / "stackmere.db");
  // The first UPDATE touches no indexed column, so cards_fts_update does not fire and the
  // soft-deleted card stays searchable. The second changes display_title, which removes the old
  // entry and writes a new one with all three texts. The final DELETE fires cards_fts_delete for
  // c2.
  exec_ok(conn, std::string(kSeed) + R"sql(
    INSERT INTO cards (id, notebook_id, excerpt_text, note_md, created_at, modified_at)
      VALUES ('c1', 'nb1', 'walrus', 'pelican', 1, 1), ('c2', 'nb1', 'walrus', NULL, 1, 1);
    UPDATE cards SET deleted_at = 5, sort_order = 2 WHERE id = 'c1';
    UPDATE cards SET display_title = 'heron' WHERE id = 'c1';
    DELETE FROM cards WHERE id = 'c2';
  )sql");
  // The index stores no card id, so a match is traced back to its card through the shared rowid.
  const std::string find = "SELECT c.id FROM cards_fts JOIN cards c ON c.rowid = cards_fts.rowid WHERE cards_fts MATCH ";
  EXPECT_EQ(joined(column(conn, find + "'walrus'")), "c1");  // soft-deleted keeps its entry; deleted row is gone
  EXPECT_EQ(joined(column(conn, find + "'pelican'")), "c1");
  EXPECT_EQ(joined(column(conn, find + "'heron'")), "c1");
  // Counted without the join on purpose: an index entry left behind by the deleted c2 would find
  // no card to join with and go unnoticed in the queries above.
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM cards_fts WHERE cards_fts MATCH 'walrus'"), "1");
}

TEST(Migrations, FromVersion6RebuildsTheCardIndexSuspendsGroupsAndStampsIndexedDocuments) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  {
    Connection old = at_version(path, 6);
    // Each row serves one script: doc1 has a page row and doc2 has none, for the stamp of script
    // 10; the group card has an active review state, for script 9; the excerpt card was indexed
    // under the old two-column index, for script 7.
    exec_ok(old, std::string(kSeed) + R"sql(
      INSERT INTO documents (id, kind, title, file_hash, file_name, added_at)
        VALUES ('doc2', 'epub', 'Unindexed', 'hash2', 'f2.epub', 2000);
      INSERT INTO cards (id, notebook_id, excerpt_text, note_md, is_group, created_at, modified_at)
        VALUES ('excerpt', 'nb1', 'albatross', 'gannet', 0, 1, 1), ('group', 'nb1', NULL, NULL, 1, 1, 1);
      INSERT INTO review_states (card_id, due, suspended) VALUES ('excerpt', 1, 0), ('group', 1, 0);
      INSERT INTO document_pages_fts (document_id, page, content) VALUES ('doc1', 1, 'page text');
    )sql");
  }
  {
    Connection conn = std::move(open_connection(path)).value();
    // Stops at 13 because script 14 clears every content_indexed_at, so the effect of script 10
    // can be seen only between them. doc1 has page text and takes its added_at, 1000; doc2 stays
    // NULL.
    ASSERT_TRUE(run_migrations(conn, migration_scripts(), 13).ok());
    EXPECT_EQ(joined(column(conn, "SELECT coalesce(content_indexed_at, 'null') FROM documents ORDER BY id")),
              "1000,null");
  }
  Connection conn = open_ok(path);
  const std::string find = "SELECT c.id FROM cards_fts JOIN cards c ON c.rowid = cards_fts.rowid WHERE cards_fts MATCH ";
  // The card was written before script 7 dropped and recreated the index, so finding it depends on
  // the 'rebuild' command at the end of that script. The title update below then exercises the
  // recreated trigger.
  EXPECT_EQ(joined(column(conn, find + "'albatross'")), "excerpt");
  EXPECT_EQ(joined(column(conn, find + "'gannet'")), "excerpt");
  exec_ok(conn, "UPDATE cards SET display_title = 'cormorant' WHERE id = 'excerpt';");
  EXPECT_EQ(joined(column(conn, find + "'cormorant'")), "excerpt");

  EXPECT_EQ(joined(column(conn, "SELECT card_id || '=' || suspended FROM review_states ORDER BY card_id")),
            "excerpt=0,group=1");
  EXPECT_EQ(joined(column(conn, "SELECT coalesce(content_indexed_at, 'null') FROM documents")), "null,null");
  EXPECT_EQ(scalar(conn, "SELECT in_inbox FROM cards WHERE id = 'excerpt'"), "0");
}

TEST(Migrations, FromVersion11RepairsEveryStoredExcerptOnce) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  {
    Connection old = at_version(path, 11);
    // One card per situation: a hyphenated line break, a text already in normal form, a
    // soft-deleted card with a CR LF break, and a NULL excerpt. The extra trigger notes the id of
    // every updated card, which reveals rewrites that leave the text the same.
    exec_ok(old, std::string(kSeed) + R"sql(
      INSERT INTO cards (id, notebook_id, excerpt_text, created_at, modified_at, deleted_at) VALUES
        ('broken', 'nb1', 'an exam-' || char(10) || 'ple here', 1, 7, NULL),
        ('clean', 'nb1', 'already clean', 1, 7, NULL),
        ('deleted', 'nb1', 'two' || char(13, 10) || 'lines', 1, 7, 9),
        ('none', 'nb1', NULL, 1, 7, NULL);
      CREATE TABLE updated (id TEXT);
      CREATE TRIGGER note_update AFTER UPDATE ON cards BEGIN INSERT INTO updated VALUES (new.id); END;
    )sql");
  }
  log::Capture capture;
  Connection conn = open_ok(path);
  EXPECT_EQ(version_of(conn), 22);

  std::vector<std::string> expected_log = applied_records(12, 22);
  // The normalisation record comes before "applied migration 12", so it goes at the front of the
  // list. The count is 2 because just 'broken' and 'deleted' change.
  expected_log.insert(expected_log.begin(), "normalized 2 stored excerpts");
  EXPECT_EQ(capture.texts("app_lib::db"), expected_log);

  EXPECT_EQ(joined(column(conn, "SELECT id FROM updated ORDER BY id")), "broken,deleted");
  EXPECT_EQ(scalar(conn, "SELECT excerpt_text FROM cards WHERE id = 'broken'"), "an example here");
  EXPECT_EQ(scalar(conn, "SELECT excerpt_text FROM cards WHERE id = 'deleted'"), "two lines");
  // DISTINCT folds the four cards into one value, so a single 7 means that no card had its
  // modified_at changed.
  EXPECT_EQ(joined(column(conn, "SELECT DISTINCT modified_at FROM cards")), "7");
  EXPECT_EQ(scalar(conn, "SELECT c.id FROM cards_fts JOIN cards c ON c.rowid = cards_fts.rowid "
                         "WHERE cards_fts MATCH 'example'"),
            "broken");
  // The tokenizer had split the stored "exam-" and "ple" into two words. MATCH compares whole
  // tokens, so 'exam' does not match "example"; a hit here would mean the old entry was still in
  // the index.
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM cards_fts WHERE cards_fts MATCH 'exam'"), "0");
}

TEST(Migrations, AFailedRepairKeepsVersion12AndIsNotRepeated) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  {
    Connection old = at_version(path, 11);
    // The trigger lets the update of 'a' through and aborts the one of 'b', so the run fails after
    // one row has already been rewritten.
    exec_ok(old, std::string(kSeed) + R"sql(
      INSERT INTO cards (id, notebook_id, excerpt_text, created_at, modified_at)
        VALUES ('a', 'nb1', 'first' || char(10) || 'line', 1, 1), ('b', 'nb1', 'second' || char(10) || 'line', 1, 1);
      CREATE TRIGGER refuse_b BEFORE UPDATE ON cards WHEN old.id = 'b' BEGIN SELECT RAISE(ABORT, 'refused'); END;
    )sql");
  }
  Result<Connection> failed = open_database(path);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "database error: refused");
  {
    Connection conn = std::move(open_connection(path)).value();
    // Version 12 was committed before the excerpts were touched, so the failure does not take it
    // back. Card 'a' keeps its new text because each update commits by itself, and 'b' still has
    // its line break.
    EXPECT_EQ(version_of(conn), 12);
    EXPECT_EQ(joined(column(conn, "SELECT excerpt_text FROM cards ORDER BY id")), "first line,second\nline");
  }
  // The refuse_b trigger is still in the file, so a second attempt on 'b' would fail again; this
  // opening succeeds because none is made.
  Connection conn = open_ok(path);  // resumes at 13 without repairing again
  EXPECT_EQ(version_of(conn), 22);
}

TEST(Migrations, AtVersion12RawLineBreaksStay) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  {
    // Building the file passes version 12 while cards is still empty. The raw text is added
    // afterwards, and the next opening starts at script 13, so nothing normalises it.
    Connection old = at_version(path, 12);
    exec_ok(old, std::string(kSeed) +
                     "INSERT INTO cards (id, notebook_id, excerpt_text, created_at, modified_at) "
                     "VALUES ('raw', 'nb1', 'exam-' || char(10) || 'ple', 1, 1);");
  }
  log::Capture capture;
  Connection conn = open_ok(path);
  EXPECT_EQ(scalar(conn, "SELECT excerpt_text FROM cards"), "exam-\nple");
  EXPECT_EQ(capture.texts("app_lib::db"), applied_records(13, 22));
}

TEST(Migrations, FromVersion14PassagesAndVectorsArePurged) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  {
    Connection old = at_version(path, 14);
    exec_ok(old, std::string(kSeed) + R"sql(
      UPDATE documents SET content_indexed_at = 5000;
      INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text)
        VALUES ('k1', 'doc1', 0, 1, 1, 'one'), ('k2', 'doc1', 1, 1, 2, 'two');
      INSERT INTO document_chunks_fts (chunk_id, document_id, content) VALUES ('k1', 'doc1', 'one'),
        ('k2', 'doc1', 'two');
      INSERT INTO chunk_embeddings VALUES ('k1', 'model-a', 1, x'0000803f');
      INSERT INTO document_pages_fts (document_id, page, content) VALUES ('doc1', 1, 'page text');
    )sql");
  }
  // Script 16 deletes the chunks and their full-text rows by name. The vector has no DELETE of its
  // own and disappears through the cascade from document_chunks, which works because foreign keys
  // are enforced during migrations.
  Connection conn = open_ok(path);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM document_chunks"), "0");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM document_chunks_fts"), "0");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM chunk_embeddings"), "0");
  EXPECT_EQ(scalar(conn, "SELECT content_indexed_at FROM documents"), "<null>");
  // The page text index is separate from the passages and none of these scripts clears it.
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM document_pages_fts"), "1");
}

TEST(Migrations, FromVersion16VectorsAreRekeyedByPassageAndModel) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  {
    Connection old = at_version(path, 16);
    // Added at version 16, after that script's purge, so these passages and vectors reach script
    // 17, which copies them into a table with the new key.
    exec_ok(old, std::string(kSeed) + R"sql(
      INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text, heading)
        VALUES ('k1', 'doc1', 0, 1, 1, 'one', 'Intro'), ('k2', 'doc1', 1, 2, 2, 'two', NULL);
      INSERT INTO chunk_embeddings VALUES ('k1', 'model-a', 1, x'0000803f'), ('k2', 'model-a', 1, x'00000040');
      INSERT INTO chat_threads (id, notebook_id, title, scope, created_at, modified_at)
        VALUES ('t1', 'nb1', 'Old', 'notebook', 1, 1);
    )sql");
  }
  Connection conn = open_ok(path);
  // hex() prints upper-case digits, so the blob written as 0000803f reads back as 0000803F.
  EXPECT_EQ(joined(column(conn, "SELECT chunk_id || ':' || model || ':' || dims || ':' || hex(vec) "
                                "FROM chunk_embeddings ORDER BY chunk_id")),
            "k1:model-a:1:0000803F,k2:model-a:1:00000040");
  // pk is the column's position within the primary key, counted from 1, and 0 for columns outside
  // it. The result therefore shows both the members of the key and their order.
  EXPECT_EQ(joined(column(conn, "SELECT name FROM pragma_table_info('chunk_embeddings') WHERE pk > 0 ORDER BY pk")),
            "chunk_id,model");
  // A second model for the same chunk is accepted under the two-column key, while repeating the
  // pair k1 and model-a is refused.
  exec_ok(conn, "INSERT INTO chunk_embeddings VALUES ('k1', 'model-b', 2, x'0000000000000000');");
  EXPECT_FALSE(conn.exec("INSERT INTO chunk_embeddings VALUES ('k1', 'model-a', 1, x'00000000');").ok());
  exec_ok(conn, "DELETE FROM document_chunks WHERE id = 'k1';");  // the cascade survived the re-key
  // k1 had a vector for each of two models by now, and deleting the chunk removed both.
  EXPECT_EQ(joined(column(conn, "SELECT chunk_id FROM chunk_embeddings")), "k2");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_master WHERE name = 'idx_chunk_embeddings_model'"), "1");
  // Scripts 18 and 20 add these columns without a default, so the old thread has NULL in all
  // three. Without coalesce, a single NULL would turn the whole concatenation into NULL.
  EXPECT_EQ(scalar(conn, "SELECT coalesce(chapter, 'null') || coalesce(chapter_start, 'null') || "
                         "coalesce(chapter_end, 'null') FROM chat_threads"),
            "nullnullnull");
}

TEST(Migrations, FromVersion21SessionsReadNoListeningAndIndexStampsStay) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  {
    Connection old = at_version(path, 21);
    exec_ok(old, std::string(kSeed) + R"sql(
      UPDATE documents SET content_indexed_at = 5000;
      INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text) VALUES ('k1', 'doc1', 0, 1, 1, 'x');
      INSERT INTO reading_sessions (id, document_id, started_at, ended_at, active_ms, pages_read)
        VALUES ('s1', 'doc1', 1, 61000, 60000, 2.5);
    )sql");
  }
  log::Capture capture;
  Connection conn = open_ok(path);
  // A file at 21 has one script left, and the exact list shows that no earlier one is run again.
  EXPECT_EQ(capture.texts("app_lib::db"), applied_records(22, 22));
  EXPECT_EQ(scalar(conn, "SELECT active_ms || ',' || pages_read || ',' || listened_ms FROM reading_sessions"),
            "60000,2.5,0");
  // Script 21 clears this stamp, but the file was already past it when the value was set, so 5000
  // survives.
  EXPECT_EQ(scalar(conn, "SELECT content_indexed_at FROM documents"), "5000");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM document_chunks"), "1");
}

TEST(Migrations, FromVersion20ChunksStayAndOnlyTheIndexStampClears) {
  TempDir dir;
  const fs::path path = dir.path() / "stackmere.db";
  {
    Connection old = at_version(path, 20);
    // The stamp, a passage, a vector and a page row are all present, to show that script 21 clears
    // the first and leaves the other three alone.
    exec_ok(old, std::string(kSeed) + R"sql(
      UPDATE documents SET content_indexed_at = 5000;
      INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text) VALUES ('k1', 'doc1', 0, 1, 1, 'x');
      INSERT INTO chunk_embeddings VALUES ('k1', 'model-a', 1, x'0000803f');
      INSERT INTO document_pages_fts (document_id, page, content) VALUES ('doc1', 1, 'page text');
    )sql");
  }
  Connection conn = open_ok(path);
  EXPECT_EQ(scalar(conn, "SELECT content_indexed_at FROM documents"), "<null>");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM document_chunks"), "1");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM chunk_embeddings"), "1");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM document_pages_fts"), "1");
}

}  // namespace
}  // namespace stackmere::db
