// The start-up restore step; see restore.h.
#include "backup/restore.h"

#include <string>
#include <system_error>
#include <vector>

#include "backup/backup_paths.h"
#include "backup/staged_database.h"
#include "base/log.h"

namespace stackmere {

namespace fs = std::filesystem;

namespace {

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool exists_as_anything(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path set_aside_name(const fs::path& live) { return live.string() + kSetAsideSuffix; }

// The live database files that were renamed aside, in the order they were.
class SetAside {
 public:
  // Renames each existing file of `live` aside; on a failure puts back what
  // was already moved and answers the error.
  Status take(const std::vector<fs::path>& live) {
    for (const fs::path& file : live) {
      if (!exists_as_anything(file)) continue;
      std::error_code ec;
      fs::rename(file, set_aside_name(file), ec);
      if (ec) {
        put_back();
        return AppError::io(ec);
      }
      moved_.push_back(file);
    }
    return {};
  }

  // Renames the files back, the database first. When one cannot go back,
  // it and those after it stay aside together (a log is only of use beside
  // its database) and the answer is false.
  bool put_back() {
    for (size_t i = 0; i < moved_.size(); ++i) {
      std::error_code ec;
      fs::rename(set_aside_name(moved_[i]), moved_[i], ec);
      if (ec) {
        moved_.erase(moved_.begin(), moved_.begin() + static_cast<std::ptrdiff_t>(i));
        return false;
      }
    }
    moved_.clear();
    return true;
  }

  void remove() {
    for (const fs::path& file : moved_) {
      std::error_code ignored;
      fs::remove(set_aside_name(file), ignored);
    }
    moved_.clear();
  }

 private:
  std::vector<fs::path> moved_;
};

// Rename, else copy; the copy's error when both fail.
Status move_or_copy(const fs::path& from, const fs::path& to, fs::copy_options copy_mode) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return {};
  fs::copy_file(from, to, copy_mode, ec);
  if (ec) return AppError::io(ec);
  return {};
}

Status move_in_folder(const fs::path& staged, const fs::path& live) {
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
    (void)move_or_copy(it->path(), live / it->path().filename(), fs::copy_options::overwrite_existing);
  }
  if (ec) return AppError::io(ec);
  return {};
}

}  // namespace

Result<bool> apply_pending_restore(const fs::path& data_dir) { return apply_pending_restore(data_dir, [] {}); }

Result<bool> apply_pending_restore(const fs::path& data_dir, const std::function<void()>& after_set_aside) {
  const fs::path staging = data_dir / kRestoreStagingDir;
  const fs::path staged_db = staging / backup::kDatabaseFile;
  if (!is_plain_file(staged_db)) return false;
  if (!backup::has_sqlite_header(staged_db)) {
    return AppError::invalid_input("the staged database is not a SQLite database; the restore was not applied");
  }

  const fs::path live_db = data_dir / backup::kDatabaseFile;
  SetAside aside;
  SM_TRY(aside.take({live_db, live_db.string() + "-wal", live_db.string() + "-shm"}));
  after_set_aside();

  Status moved = move_or_copy(staged_db, live_db, fs::copy_options::none);
  if (!moved.ok()) {
    if (is_plain_file(live_db)) {  // a partial copy; anything else in the way is not ours
      std::error_code ignored;
      fs::remove(live_db, ignored);
    }
    if (!aside.put_back()) {
      return AppError(ErrorKind::Io, moved.error().cause() + "; the live database was kept as " +
                                         set_aside_name(live_db).string());
    }
    return moved.take_error();
  }
  std::error_code ec;
  fs::remove(staged_db, ec);  // copied rather than moved: never apply it twice

  for (const char* folder : backup::kDataFolders) {
    std::error_code type_ec;
    if (!fs::is_directory(staging / folder, type_ec)) continue;
    SM_TRY(move_in_folder(staging / folder, data_dir / folder));
  }

  fs::remove_all(staging, ec);
  aside.remove();
  log::info("app_lib::backup", "backup restore applied");
  return true;
}

}  // namespace stackmere
