// The start-up restore step; see restore.h.
//
// Every step can be run again after a kill: renames of what is still
// staged or set aside, removals of what is left. Copies (only when a rename
// is refused) go to a locked working file first, so a live name never holds
// half a database.
//
// Where a start stands is read from the folders alone, first match wins:
//   .restore-putting-back            the restored database was refused: put the old back
//   .restore-applying with its db    the staged database is not yet in place
//   .restore-applying + set-aside    the restored database is in place, not yet accepted
//   .restore-applying alone          accepted: move the files, clear up
//   .restore-pending with its db     a restore waiting to begin
// Each transition between these is one rename, so a kill never leaves a
// state that reads as another.
#include "backup/restore.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "backup/backup_paths.h"
#include "backup/staged_database.h"
#include "base/file_writes.h"
#include "base/log.h"
#include "base/working_files.h"
#include "db/database.h"
#include "db/schema_check.h"

namespace stackmere {

namespace fs = std::filesystem;

namespace {

// The live database and its side files, in the order they are set aside;
// put back in the reverse order, so the database itself comes last.
constexpr const char* kLiveSuffixes[] = {"", "-wal", "-shm"};
constexpr const char* kSideSuffixes[] = {"-wal", "-shm"};

// Inside the putting-back folder: why the restored database was refused.
constexpr const char* kReasonFile = "reason";

// The set-aside folder once the restored database is accepted, until it is
// removed; a kill meanwhile leaves it to the sweep of working files.
const std::string kDiscardedSetAside = std::string(kRestoreWorkPrefix) + "old-library";

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool is_plain_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

bool exists_as_anything(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string live_name(const char* suffix) { return std::string(backup::kDatabaseFile) + suffix; }

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Moves each set-aside file back to its live name, replacing what is there
// (a refused restored database), the database last. Answers the first
// failure; what could not move stays in `aside`.
Status put_back(const fs::path& data_dir, const fs::path& aside) {
  Status first;
  for (auto it = std::rbegin(kLiveSuffixes); it != std::rend(kLiveSuffixes); ++it) {
    const fs::path kept = aside / live_name(*it);
    if (!exists_as_anything(kept)) continue;
    std::error_code ec;
    fs::rename(kept, data_dir / live_name(*it), ec);
    if (ec && first.ok()) first = AppError::io(ec);
  }
  return first;
}

// Moves the live database and its -wal/-shm into the set-aside folder: a
// log left beside the new database would be replayed into it. Files an
// earlier start set aside stay as they are (the live name may by now hold
// a copy of the staged database). On failure puts back what moved.
Status set_old_aside(const fs::path& data_dir, const fs::path& aside) {
  std::error_code ec;
  fs::create_directory(aside, ec);
  if (ec) return AppError::io(ec);
  for (const char* suffix : kLiveSuffixes) {
    const fs::path live = data_dir / live_name(suffix);
    if (!exists_as_anything(live) || exists_as_anything(aside / live_name(suffix))) continue;
    fs::rename(live, aside / live_name(suffix), ec);
    if (ec) {
      (void)put_back(data_dir, aside);
      remove_quietly(aside);
      return AppError::io(ec);
    }
  }
  (void)sync_folder(aside);
  return {};
}

// Copies `from` into a locked working file in `to`'s folder, flushed, and
// renames it over `to`: `to` holds either its old content or all of `from`.
Status copy_over(const fs::path& from, const fs::path& to) {
  SM_TRY_ASSIGN(WorkingEntry copy, create_working_file(to.parent_path(), kRestoreWorkPrefix, ""));
  std::error_code ec;
  fs::copy_file(from, copy.path(), fs::copy_options::overwrite_existing, ec);
  if (!ec && ::fsync(copy.fd()) != 0) ec.assign(errno, std::generic_category());
  if (!ec) fs::rename(copy.path(), to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(copy.path(), ignored);
    return AppError::io(ec);
  }
  return {};
}

// Rename, else copy; the copy's error when both fail. The source is gone
// afterwards either way, so a later start never moves it twice.
Status move_or_copy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return {};
  SM_TRY(copy_over(from, to));
  fs::remove(from, ec);
  return {};
}

Status move_in_folder(const fs::path& staged, const fs::path& live, const std::function<void(RestoreStep)>& at) {
  std::error_code ec;
  fs::create_directories(live, ec);
  if (ec) return AppError::io(ec);
  fs::directory_iterator it(staged, ec);
  if (ec) return AppError::io(ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return AppError::io(ec);
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    // A file that can be neither moved nor copied is dropped with the
    // staging folder.
    if (move_or_copy(it->path(), live / it->path().filename()).ok()) at(RestoreStep::FileMoved);
  }
  if (ec) return AppError::io(ec);
  return sync_folder(live);
}

// The staged database into the live name, the old one aside first. On
// failure the old one is back and the error answered.
Status move_database_in(const fs::path& data_dir, const fs::path& applying, const fs::path& aside,
                        const std::function<void(RestoreStep)>& at) {
  SM_TRY(set_old_aside(data_dir, aside));
  at(RestoreStep::OldSetAside);
  Status moved = move_or_copy(applying / backup::kDatabaseFile, data_dir / backup::kDatabaseFile);
  if (!moved.ok()) {
    (void)put_back(data_dir, aside);
    remove_quietly(aside);
    return moved;
  }
  (void)sync_folder(data_dir);  // durability against power loss; a kill needs none
  at(RestoreStep::DatabaseInPlace);
  return {};
}

// Why the restored database cannot serve as the library, or nothing when
// it can: it must open, migrate and hold what the program needs. Its
// migrations are real (this file is the library from now on), so they are
// logged as any start logs them.
std::optional<std::string> refusal_of_restored(const fs::path& live_db) {
  if (!is_plain_file(live_db)) return "is missing";
  Result<db::Connection> opened = db::open_database(live_db);
  if (!opened.ok()) return "does not open (" + opened.error().message() + ")";
  auto problems = db::schema_problems(*opened, db::SchemaMatch::Required);
  if (!problems.ok()) return "cannot be read (" + problems.error().message() + ")";
  if (!problems->empty()) return "lacks what the program needs (" + db::describe_schema_problems(*problems) + ")";
  return std::nullopt;
}

AppError refused_error(const std::string& reason) {
  return AppError::invalid_input("the restored database " + reason +
                                 "; the library is as it was and the backup was discarded");
}

// After a refusal: the old library back, the backup gone. Runs again from
// any point after a kill; answers the refusal.
AppError finish_putting_back(const fs::path& data_dir) {
  const fs::path putting_back = data_dir / kRestorePuttingBackDir;
  std::string reason = "was refused";
  if (std::ifstream in(putting_back / kReasonFile); in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (!text.str().empty()) reason = text.str();
  }
  Status back = put_back(data_dir, putting_back);
  if (!back.ok()) return back.error();  // the folders stay; the next start tries again
  (void)sync_folder(data_dir);
  remove_quietly(data_dir / kRestoreApplyingDir);
  remove_quietly(putting_back);
  (void)sync_folder(data_dir);
  return refused_error(reason);
}

// The restored database was refused: its own files go, the reason is kept
// beside the old files, and one rename turns "set aside" into "putting
// back" before anything of the old library moves.
AppError refuse(const fs::path& data_dir, const std::string& reason, const std::function<void(RestoreStep)>& at) {
  const fs::path aside = data_dir / kRestoreSetAsideDir;
  // Its side files are the restored database's (the old ones are aside);
  // without an old database to go back, the restored one goes too.
  for (const char* suffix : kSideSuffixes) remove_quietly(data_dir / live_name(suffix));
  if (!exists_as_anything(aside / backup::kDatabaseFile)) remove_quietly(data_dir / backup::kDatabaseFile);
  Status noted = write_file_atomically(aside / kReasonFile, reason);
  std::error_code ec;
  if (noted.ok()) fs::rename(aside, data_dir / kRestorePuttingBackDir, ec);
  if (!noted.ok() || ec) {
    // Left as it stands, the next start tries the restored database again.
    return noted.ok() ? AppError::io(ec) : noted.error();
  }
  (void)sync_folder(data_dir);
  at(RestoreStep::PuttingBack);
  return finish_putting_back(data_dir);
}

// The restored database is in place and the old one aside: accept it (drop
// the old) or refuse it (put the old back).
Status decide(const fs::path& data_dir, const std::function<void(RestoreStep)>& at) {
  if (std::optional<std::string> reason = refusal_of_restored(data_dir / backup::kDatabaseFile)) {
    return refuse(data_dir, *reason, at);
  }
  at(RestoreStep::RestoredOpened);
  // The one commit point of the restore: from this rename on, the old
  // library is gone and the restored one stays.
  const fs::path discarded = data_dir / kDiscardedSetAside;
  remove_quietly(discarded);
  std::error_code ec;
  fs::rename(data_dir / kRestoreSetAsideDir, discarded, ec);
  if (ec) return AppError::io(ec);
  (void)sync_folder(data_dir);
  remove_quietly(discarded);
  return {};
}

// The files, from wherever an earlier start stopped, then the clearing up.
Status finish(const fs::path& data_dir, const fs::path& applying, const std::function<void(RestoreStep)>& at) {
  for (const char* folder : backup::kDataFolders) {
    if (!is_plain_folder(applying / folder)) continue;
    SM_TRY(move_in_folder(applying / folder, data_dir / folder, at));
  }
  remove_quietly(applying);
  for (const char* suffix : kLiveSuffixes) {  // left by earlier versions
    std::error_code ignored;
    fs::remove(data_dir / (live_name(suffix) + kSetAsideSuffix), ignored);
  }
  (void)sync_folder(data_dir);
  log::info("app_lib::backup", "backup restore applied");
  return {};
}

// A restore begun: from wherever the last start stopped.
Status carry_on(const fs::path& data_dir, const std::function<void(RestoreStep)>& at) {
  const fs::path applying = data_dir / kRestoreApplyingDir;
  const fs::path aside = data_dir / kRestoreSetAsideDir;
  if (is_plain_file(applying / backup::kDatabaseFile)) {
    SM_TRY(move_database_in(data_dir, applying, aside, at));
  }
  if (is_plain_folder(aside)) SM_TRY(decide(data_dir, at));
  return finish(data_dir, applying, at);
}

// A pending restore, none begun: checked, marked as begun, then applied.
Status begin_and_apply(const fs::path& data_dir, const std::function<void(RestoreStep)>& at) {
  const fs::path pending = data_dir / kRestoreStagingDir;
  const fs::path applying = data_dir / kRestoreApplyingDir;
  if (!backup::has_sqlite_header(pending / backup::kDatabaseFile)) {
    // It will never be a database: trying again at every start would only
    // repeat this.
    remove_quietly(pending);
    return AppError::invalid_input(
        "the staged database is not a SQLite database; the restore was not applied and was discarded");
  }
  std::error_code ec;
  fs::rename(pending, applying, ec);
  if (ec) return AppError::io(ec);
  (void)sync_folder(data_dir);
  Status moved = move_database_in(data_dir, applying, data_dir / kRestoreSetAsideDir, at);
  if (!moved.ok()) {
    // Nothing of the live library changed: leave the restore pending as it was.
    std::error_code ignored;
    fs::rename(applying, pending, ignored);
    return moved;
  }
  return carry_on(data_dir, at);
}

}  // namespace

Result<bool> apply_pending_restore(const fs::path& data_dir) {
  return apply_pending_restore(data_dir, [](RestoreStep) {});
}

Result<bool> apply_pending_restore(const fs::path& data_dir, const std::function<void(RestoreStep)>& at) {
  sweep_working_files(data_dir, kRestoreWorkPrefix);
  for (const char* folder : backup::kDataFolders) sweep_working_files(data_dir / folder, kRestoreWorkPrefix);
  bool applied = false;
  // At most two rounds: one begun earlier, then one staged after it.
  for (int round = 0; round < 2; ++round) {
    if (is_plain_folder(data_dir / kRestorePuttingBackDir)) {
      return finish_putting_back(data_dir);
    } else if (is_plain_folder(data_dir / kRestoreApplyingDir)) {
      SM_TRY(carry_on(data_dir, at));
    } else if (is_plain_file(data_dir / kRestoreStagingDir / backup::kDatabaseFile)) {
      SM_TRY(begin_and_apply(data_dir, at));
    } else {
      break;
    }
    applied = true;
  }
  return applied;
}

}  // namespace stackmere
