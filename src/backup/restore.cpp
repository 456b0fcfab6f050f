// The start-up restore step; see restore.h.
//
// Every step can be run again after a kill: renames of what is still
// staged, removals of what is left. Copies (only when a rename is refused)
// go to a locked working file first, so a live name never holds half a
// database.
#include "backup/restore.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "backup/backup_paths.h"
#include "backup/staged_database.h"
#include "base/log.h"
#include "base/working_files.h"

namespace stackmere {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogSuffixes[] = {"-wal", "-shm"};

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

fs::path set_aside_name(const fs::path& live) { return live.string() + kSetAsideSuffix; }

// Puts back each set-aside log file whose live name is free.
void put_logs_back(const fs::path& live_db) {
  for (const char* suffix : kLogSuffixes) {
    const fs::path live = live_db.string() + suffix;
    if (!exists_as_anything(set_aside_name(live)) || exists_as_anything(live)) continue;
    std::error_code ignored;
    fs::rename(set_aside_name(live), live, ignored);
  }
}

// Renames the live -wal and -shm aside: a log left beside the new database
// would be replayed into it. Files set aside by an earlier start stay aside.
// On failure puts back what moved and answers the error.
Status set_logs_aside(const fs::path& live_db) {
  for (const char* suffix : kLogSuffixes) {
    const fs::path live = live_db.string() + suffix;
    if (!exists_as_anything(live)) continue;
    std::error_code ec;
    fs::rename(live, set_aside_name(live), ec);
    if (ec) {
      put_logs_back(live_db);
      return AppError::io(ec);
    }
  }
  return {};
}

// The set-aside files, including a database set aside by an earlier version.
void remove_set_aside(const fs::path& live_db) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    fs::remove(set_aside_name(live_db.string() + suffix), ignored);
  }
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

// Steps 2 and 3 when the staged database is still in `applying`.
Status move_database_in(const fs::path& applying, const fs::path& live_db,
                        const std::function<void(RestoreStep)>& at) {
  SM_TRY(set_logs_aside(live_db));
  at(RestoreStep::LogSetAside);
  Status moved = move_or_copy(applying / backup::kDatabaseFile, live_db);
  if (!moved.ok()) {
    put_logs_back(live_db);
    return moved;
  }
  (void)sync_folder(live_db.parent_path());  // durability against power loss; a kill needs none
  at(RestoreStep::DatabaseInPlace);
  return {};
}

// Steps 4 and 5, from wherever an earlier start stopped.
Status finish(const fs::path& data_dir, const fs::path& applying, const std::function<void(RestoreStep)>& at) {
  for (const char* folder : backup::kDataFolders) {
    if (!is_plain_folder(applying / folder)) continue;
    SM_TRY(move_in_folder(applying / folder, data_dir / folder, at));
  }
  std::error_code ignored;
  fs::remove_all(applying, ignored);
  remove_set_aside(data_dir / backup::kDatabaseFile);
  (void)sync_folder(data_dir);
  log::info("app_lib::backup", "backup restore applied");
  return {};
}

// A pending restore, none begun: checked, marked as begun, then applied.
Status begin_and_apply(const fs::path& data_dir, const std::function<void(RestoreStep)>& at) {
  const fs::path pending = data_dir / kRestoreStagingDir;
  const fs::path applying = data_dir / kRestoreApplyingDir;
  const fs::path live_db = data_dir / backup::kDatabaseFile;
  if (!backup::has_sqlite_header(pending / backup::kDatabaseFile)) {
    return AppError::invalid_input("the staged database is not a SQLite database; the restore was not applied");
  }
  std::error_code ec;
  fs::rename(pending, applying, ec);
  if (ec) return AppError::io(ec);
  (void)sync_folder(data_dir);
  Status moved = move_database_in(applying, live_db, at);
  if (!moved.ok()) {
    // Nothing of the live library changed: leave the restore pending as it was.
    std::error_code ignored;
    fs::rename(applying, pending, ignored);
    return moved;
  }
  return finish(data_dir, applying, at);
}

// A restore an earlier start began and did not finish.
Status resume(const fs::path& data_dir, const std::function<void(RestoreStep)>& at) {
  const fs::path applying = data_dir / kRestoreApplyingDir;
  if (is_plain_file(applying / backup::kDatabaseFile)) {
    SM_TRY(move_database_in(applying, data_dir / backup::kDatabaseFile, at));
  }
  return finish(data_dir, applying, at);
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
    if (is_plain_folder(data_dir / kRestoreApplyingDir)) {
      SM_TRY(resume(data_dir, at));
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
