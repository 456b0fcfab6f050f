// The start-up commands: the schema probe on a fresh database and the data
// paths the page receives.
#include "commands/core.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "db/app_state.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

TEST(CoreCommands, HealthCheckOnAFreshDatabase) {
  testing::TestApp app;
  EXPECT_EQ(app.ok("health_check"), "ok (schema v22)");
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
