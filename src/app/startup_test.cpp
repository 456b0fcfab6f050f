/*
 * Tests start-up on real files: each test gets its own temporary root, points XDG_DATA_HOME into
 * it, prepares the folder and calls resolve_data_dir or open_app_states. Results are read from the
 * returned states, the captured log and what is left on disk. EnvOverride changes the environment
 * of the whole process, so these tests must not run on parallel threads of one process.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/log.h"
#include "db/database.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts the old value back.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    // The old value is copied because setenv or unsetenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvOverride() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // Empty optional means the variable was unset, which differs from set to "": the destructor then
  // unsets it again.
  std::optional<std::string> old_;
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place and returns the same buffer, so the pattern has to be
    // a writable string.
    std::string pattern = (fs::temp_directory_path() / "stackmere-startup-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(StartupTest, DataDirComesFromXdgDataHomeOrHome) {
  const std::string xdg = (root_ / "xdg").string();
  const std::string home = (root_ / "home").string();
  struct Case { const char* xdg; const char* home; fs::path expected; };
  // XDG_DATA_HOME wins when it is absolute. Unset, empty and "relative/dir" all fall back to HOME
  // with .local/share added.
  const Case cases[] = {
      {xdg.c_str(), home.c_str(), root_ / "xdg" / "com.stackmere.app"},
      {nullptr, home.c_str(), root_ / "home" / ".local" / "share" / "com.stackmere.app"},
      {"", home.c_str(), root_ / "home" / ".local" / "share" / "com.stackmere.app"},
      {"relative/dir", home.c_str(), root_ / "home" / ".local" / "share" / "com.stackmere.app"},
  };
  for (const Case& c : cases) {
    EnvOverride x("XDG_DATA_HOME", c.xdg);
    EnvOverride h("HOME", c.home);
    Result<fs::path> dir = resolve_data_dir();
    ASSERT_TRUE(dir.ok()) << dir.error().message();
    EXPECT_EQ(*dir, c.expected) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_FALSE(fs::exists(*dir));  // resolving creates nothing
  }
}

TEST_F(StartupTest, HookCreatesTheDirectoryAndAMigratedDatabase) {
  // The temporary path dies at the end of this statement, which is enough because setenv copies
  // the value.
  EnvOverride x("XDG_DATA_HOME", (root_ / "deep" / "share").c_str());
  auto started = open_app_states();
  ASSERT_TRUE(std::holds_alternative<AppStates>(started)) << std::get<std::string>(started);
  const AppStates& app = std::get<AppStates>(started);
  const fs::path dir = root_ / "deep" / "share" / "com.stackmere.app";
  EXPECT_EQ(app.state->data_dir, dir);
  EXPECT_TRUE(fs::is_regular_file(dir / "stackmere.db"));
  ASSERT_NE(app.llm, nullptr);
  // Registered before the cancel, so the flag shows that cancel_running reaches a request already
  // under way.
  CancelFlag running = app.llm->register_request("r");
  ASSERT_TRUE(app.cancel_running);
  app.cancel_running();
  EXPECT_TRUE(running->load());  // the program's end stops its model requests
  EXPECT_TRUE(app.state->ending.load()) << "and its imports, indexing and backups";
  auto conn = app.state->db.lock();
  Result<int32_t> version = db::read_user_version(*conn);
  ASSERT_TRUE(version.ok());
  // The schema version a new database has once open_database has migrated it; a change of schema
  // version has to change this number too.
  EXPECT_EQ(*version, 22);
}

TEST_F(StartupTest, AFailedRestoreIsLoggedAndStartUpGoesOn) {
  EnvOverride x("XDG_DATA_HOME", root_.c_str());
  const fs::path staging = root_ / "com.stackmere.app" / ".restore-pending";
  fs::create_directories(staging);
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // hook looks at them.
  std::ofstream(staging / "stackmere.db") << "staged";

  // Has to exist before the hook runs, or the error it logs would be missed.
  log::Capture capture;
  auto started = open_app_states();
  ASSERT_TRUE(std::holds_alternative<AppStates>(started)) << std::get<std::string>(started);
  ASSERT_EQ(capture.texts("app_lib").size(), 1u);
  EXPECT_EQ(capture.records().front().level, log::Level::Error);
  // A staged file that is not a database is refused; the live data stays in use.
  EXPECT_EQ(capture.texts("app_lib").front().rfind("failed to apply staged backup restore: ", 0), 0u)
      << capture.texts("app_lib").front();
}

// A staged database that passed no checks of ours (staged by hand, or by a
// version that did not check the schema) and cannot be migrated: the start
// goes on with the old library, whole, tells why, and drops the backup.
TEST_F(StartupTest, ARestoreThatCannotMigrateIsPutBackAndTold) {
  EnvOverride x("XDG_DATA_HOME", root_.c_str());
  const fs::path dir = root_ / "com.stackmere.app";
  {
    // The first start makes a current database with one row to recognise it by. The scope ends
    // before the backup is staged, dropping first the lock and then the states, so the second
    // start does not meet an open connection.
    auto first = open_app_states();
    ASSERT_TRUE(std::holds_alternative<AppStates>(first)) << std::get<std::string>(first);
    auto conn = std::get<AppStates>(first).state->db.lock();
    ASSERT_TRUE(conn->exec("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES ('n', 'old', 0, 0)").ok());
  }
  const fs::path staging = dir / ".restore-pending";
  fs::create_directories(staging / "documents");
  {
    auto staged = db::open_connection(staging / "stackmere.db");
    ASSERT_TRUE(staged.ok());
    // Claims schema version 5 but holds no tables, so migrating it fails at the first statement
    // that needs one, here cards.
    ASSERT_TRUE(staged->exec("PRAGMA user_version = 5").ok());
  }
  std::ofstream(staging / "documents" / "from-backup.pdf") << "x";

  log::Capture capture;
  auto started = open_app_states();
  ASSERT_TRUE(std::holds_alternative<AppStates>(started)) << std::get<std::string>(started);
  AppState& state = *std::get<AppStates>(started).state;
  // The same text has to reach both the log and restore_failure, so it is compared whole,
  // including the cause inside the parentheses.
  const std::string told =
      "failed to apply staged backup restore: invalid input: the restored database does not open (database error: "
      "no such table: cards); the library is as it was and the backup was discarded";
  EXPECT_EQ(capture.texts("app_lib"), std::vector<std::string>{told});
  EXPECT_EQ(state.restore_failure, told);
  {
    auto conn = state.db.lock();
    auto title = conn->prepare("SELECT title FROM notebooks");
    ASSERT_TRUE(title.ok());
    Result<bool> row = title->step();
    ASSERT_TRUE(row.ok() && *row);
    EXPECT_EQ(title->get_text(0), "old");
  }
  EXPECT_FALSE(fs::exists(dir / "documents" / "from-backup.pdf"));
  // rfind with position 0 returns 0 only for a name that starts with ".restore", so this proves
  // that neither the staging folder nor any other entry with that prefix remains.
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_NE(entry.path().filename().string().rfind(".restore", 0), 0u) << entry.path();
  }
}

TEST_F(StartupTest, HookFailures) {
  // The lambdas capture nothing, which lets them convert to this plain function pointer.
  struct Case { const char* name; void (*prepare)(const fs::path& dir); const char* text; };
  const Case cases[] = {
      {"not a database",
       [](const fs::path& dir) {
         fs::create_directories(dir);
         std::ofstream(dir / "stackmere.db") << "plain text, long enough to stand where a database header would be";
       },
       "failed to open database: database error: file is not a database"},
      {"data directory is a file",
       [](const fs::path& dir) {
         fs::create_directories(dir.parent_path());
         // A plain file stands where the folder should be, so create_directories fails with
         // ENOTDIR, which is 20 on Linux, before any database is opened.
         std::ofstream(dir) << "x";
       },
       "io error: Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    // Each row gets its own base, so what one row prepares cannot affect the next.
    const fs::path base = root_ / c.name;
    EnvOverride x("XDG_DATA_HOME", base.c_str());
    c.prepare(base / "com.stackmere.app");
    auto started = open_app_states();
    ASSERT_TRUE(std::holds_alternative<std::string>(started)) << c.name;
    EXPECT_EQ(std::get<std::string>(started), c.text) << c.name;
  }
}

}  // namespace
}  // namespace stackmere
