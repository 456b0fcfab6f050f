// The setup hook; see startup.h.
#include "app/startup.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "backup/archive_output.h"
#include "backup/restore.h"
#include "base/log.h"
#include "db/database.h"
#include "repo/document_files.h"

namespace stackmere {
namespace {

// Finds the data folder and builds the application's states from it. The base folder comes from
// XDG_DATA_HOME, then HOME, then the password database; an unset, empty or relative value counts
// as absent and passes the choice on. open_app_states_for then creates the folder, lets its holder
// apply a staged restore and clear leftovers, and opens the database last, so the restore runs
// before this start has a connection to the file.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path home_from_password_database() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives return value 0 with found left null, so both are tested. pw_dir
  // points into buffer and is copied into a path before buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  std::filesystem::path path(found->pw_dir);
  return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

Result<std::filesystem::path> resolve_data_dir() {
  std::filesystem::path base = absolute_env("XDG_DATA_HOME");
  if (base.empty()) {
    std::filesystem::path home = absolute_env("HOME");
    if (home.empty()) home = home_from_password_database();
    if (home.empty()) {
      return AppError(ErrorKind::Io, "could not resolve the application data directory: no home directory");
    }
    base = home / ".local" / "share";
  }
  return base / kAppIdentifier;
}

std::function<void()> stop_running_work(std::shared_ptr<AppState> state, std::shared_ptr<LlmState> llm) {
  // The returned function owns a share of both states, so it can still be called after the
  // AppStates it was made for is gone.
  return [state = std::move(state), llm = std::move(llm)] {
    state->ending.store(true);
    llm->cancel_all();
  };
}

std::variant<AppStates, std::string> open_app_states() { return open_app_states_for(FolderUse::Holder); }

std::variant<AppStates, std::string> open_app_states_for(FolderUse use) {
  Result<std::filesystem::path> resolved = resolve_data_dir();
  if (!resolved.ok()) return resolved.error().message();
  const std::filesystem::path dir = std::move(resolved).value();

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return AppError::io(ec).message();

  // The AppState that will carry this text does not exist until the database is open, so it waits
  // here; it stays empty when nothing failed.
  std::string restore_failure;
  if (use == FolderUse::Holder) {
    Result<bool> restored = apply_pending_restore(dir);
    if (!restored.ok()) {
      restore_failure = "failed to apply staged backup restore: " + restored.error().message();
      log::error("app_lib", restore_failure);
    }
    // What a killed import or export left behind; never what a running
    // process (another serve mode or the window on this folder) still writes.
    repo::sweep_write_leftovers(dir);
    backup::clear_export_leftovers(dir);
  }

  Result<db::Connection> conn = db::open_database(dir / "stackmere.db");
  if (!conn.ok()) return "failed to open database: " + conn.error().message();

  AppStates app;
  app.state = std::make_shared<AppState>(dir, std::move(conn).value());
  app.state->restore_failure = std::move(restore_failure);
  app.llm = std::make_shared<LlmState>();
  app.cancel_running = stop_running_work(app.state, app.llm);
  return app;
}

}  // namespace stackmere
