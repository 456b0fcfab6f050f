// The start-up commands: the schema probe on a fresh and on a damaged
// database, and the data paths the page receives.
#include "commands/core.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/app_state.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

// Drops every table of ours, the full-text indexes first (their own
// tables go with them).
void drop_every_table(db::Connection& conn) {
  // With enforcement on, DROP TABLE first deletes the table's rows, which can fail while other
  // tables still refer to them. Switching it off lets the tables go in whatever order the query
  // lists them.
  ASSERT_TRUE(conn.exec("PRAGMA foreign_keys = OFF").ok());
  // The second condition is simply true, so the second pass takes every table that is left.
  for (const char* which : {"sql LIKE 'CREATE VIRTUAL TABLE%'", "1"}) {
    std::vector<std::string> names;
    {
      // Tables whose names start with "sqlite" are left out because SQLite refuses to drop its
      // internal ones.
      auto stmt = conn.prepare(std::string("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                           "'sqlite%' AND ") + which);
      ASSERT_TRUE(stmt.ok());
      // The names are collected first and the statement ends with this block, since SQLite will
      // not drop a table while a SELECT is still reading the schema.
      for (Result<bool> row = stmt->step(); row.ok() && *row; row = stmt->step()) names.push_back(stmt->get_text(0));
    }
    for (const std::string& name : names) ASSERT_TRUE(conn.exec("DROP TABLE \"" + name + "\"").ok()) << name;
  }
}

TEST(CoreCommands, HealthCheckOnAFreshDatabase) {
  testing::TestApp app;
  EXPECT_EQ(app.ok("health_check"), "ok (schema v22)");
}

TEST(CoreCommands, HealthCheckNamesADamagedSchemaAndAFailedRestore) {
  struct Case {
    const char* name;
    void (*damage)(testing::TestApp& app);
    std::string answer_prefix;
  };
  // Dropping tables leaves the user version in the database header, so the damaged cases still
  // report v22.
  const Case cases[] = {
      {"not a single table", [](testing::TestApp& app) { drop_every_table(*app.state().db.lock()); },
       "damaged schema v22: missing tables: "},
      {"cards(id) for cards",
       [](testing::TestApp& app) {
         // The table exists again but has only its id, so the probe must compare columns and not
         // just table names.
         ASSERT_TRUE(app.state().db.lock()->exec("PRAGMA foreign_keys = OFF; DROP TABLE cards; CREATE TABLE cards(id);").ok());
       },
       "damaged schema v22: table cards lacks columns: notebook_id, document_id, anchor, excerpt_text, excerpt_image "
       "and "},
      {"an unrelated table beside ours", [](testing::TestApp& app) { ASSERT_TRUE(app.state().db.lock()->exec("CREATE TABLE t(x)").ok()); },
       "ok (schema v22)"},
      {"a restore that failed at this start",
       [](testing::TestApp& app) { app.state().restore_failure = "failed to apply staged backup restore: why"; },
       "failed to apply staged backup restore: why"},
  };
  for (const Case& c : cases) {
    testing::TestApp app;
    c.damage(app);
    // A failed ASSERT inside a damage function leaves only that function, so the test has to stop
    // itself here.
    if (::testing::Test::HasFatalFailure()) return;
    const Json answer = app.ok("health_check");
    ASSERT_TRUE(answer.is_string()) << c.name;
    const std::string text = answer.get<std::string>();
    EXPECT_EQ(text.rfind(c.answer_prefix, 0), 0u) << c.name << ": " << text;
    // A prefix match would let "ok (schema v22)" pass with a complaint after it, so the healthy
    // answer must match in full.
    if (c.answer_prefix.rfind("ok", 0) == 0) {
      EXPECT_EQ(text, c.answer_prefix) << c.name;
    }
  }
}

TEST(CoreCommands, DataPaths) {
  testing::TestApp app;
  Json paths = app.ok("get_data_paths");
  EXPECT_EQ(paths.dump(), Json({{"imagesDir", (app.data_dir() / "images").string()},
                                {"dataDir", app.data_dir().string()}})
                              .dump());
}

TEST(CoreCommands, DataPathsReplaceInvalidUtf8) {
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn.ok());
  // The byte E9 opens a three-byte sequence but a hyphen follows, so it alone becomes U+FFFD. The
  // next four bytes are valid UTF-8 and must come through unchanged. The empty in-memory database
  // is enough, as the command reads only the data directory.
  AppState state("/tmp/caf\xE9-\xF0\x9F\x93\x9A", std::move(conn).value());
  LlmState llm;
  EventHub events;
  CommandContext ctx{state, llm, events};
  auto reply = commands::get_data_paths(ctx, CommandArgs());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->value["dataDir"], "/tmp/caf\uFFFD-\U0001F4DA");
  EXPECT_EQ(reply->value["imagesDir"], "/tmp/caf\uFFFD-\U0001F4DA/images");
}

}  // namespace
}  // namespace stackmere
