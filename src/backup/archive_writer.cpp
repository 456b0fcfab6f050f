// The backup archive writer; see archive_writer.h.
//
// libzip builds the archive at zip_close: it reads every source then and
// writes the result into the archive's working file (backup/archive_output.h),
// which takes dest's name only once complete. Sources are the live database
// file (read through the connection's own handle) and files opened by name
// at that moment, each read and deflated in pieces, so memory stays flat
// whatever the library's size.
#include "backup/archive_writer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "backup/archive_output.h"
#include "backup/backup_paths.h"
#include "backup/removed_on_exit.h"
#include "backup/zip_errors.h"
#include "base/fd.h"
#include "base/ids.h"
#include "base/unicode_text.h"
#include "base/working_files.h"
#include "repo/document_files.h"

namespace stackmere::backup {

namespace fs = std::filesystem;

namespace {

constexpr zip_uint16_t kDosTime = 0x0000;  // 00:00:00
constexpr zip_uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr zip_uint32_t kUnixRegularFileMode = 0100644;
constexpr zip_uint32_t kDeflateLevel = 6;

// Copies the live database, write-ahead log included, into `target` (a new
// or empty file) through SQLite's online backup on the live connection. The
// copy keeps no journal: it is thrown away unless complete, and one whose
// name goes at once (below) could have none beside it. `opened` runs once
// SQLite holds the file open, before anything is written.
Status snapshot_database(db::Connection& live, const fs::path& target, const std::function<void()>& opened = {}) {
  SM_TRY_ASSIGN(db::Connection copy, db::Connection::open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  SM_TRY(copy.exec("PRAGMA journal_mode = OFF"));
  if (opened) opened();
  sqlite3_backup* backup = sqlite3_backup_init(copy.raw(), "main", live.raw(), "main");
  if (backup == nullptr) return db::last_error(copy.raw());
  sqlite3_backup_step(backup, -1);
  if (sqlite3_backup_finish(backup) != SQLITE_OK) return db::last_error(copy.raw());
  copy.close();
  return {};
}

// Adds `data` under `name` with the fixed entry options; takes `data` over
// whatever happens.
Status add_source_to_archive(zip_t* archive, zip_source_t* data, const std::string& name) {
  zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(data);
    return archive_error(zip_get_error(archive));
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive, entry, kDosTime, kDosDate, 0) != 0 ||
      zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, kUnixRegularFileMode << 16) != 0) {
    return archive_error(zip_get_error(archive));
  }
  return {};
}

Status refuse_too_large(uint64_t size) {
  if (size > kMaxEntryBytes) return AppError(ErrorKind::Io, "Large file option has not been set");
  return {};
}

// Adds one file under `name` with the fixed entry options. The file is
// opened here once so that an unreadable file fails as Io now rather than
// as an archive fault at zip_close.
Status add_file_to_archive(zip_t* archive, const fs::path& source, const std::string& name) {
  int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return AppError::io_errno(errno);
  struct stat info {};
  int stat_rc = ::fstat(fd, &info);
  int stat_errno = errno;
  ::close(fd);
  if (stat_rc != 0) return AppError::io_errno(stat_errno);
  SM_TRY(refuse_too_large(static_cast<uint64_t>(info.st_size)));

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* data = zip_source_file_create(source.c_str(), 0, -1, &error);
  if (data == nullptr) {
    AppError failure = archive_write_error(&error);
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
  return add_source_to_archive(archive, data, name);
}

// Adds the file open at `fd` (read from its start) under `name` with the
// fixed entry options; the descriptor stays the caller's.
Status add_descriptor_to_archive(zip_t* archive, int fd, const std::string& name) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return AppError::io_errno(errno);
  SM_TRY(refuse_too_large(static_cast<uint64_t>(info.st_size)));
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return AppError::io_errno(errno);
  FILE* stream = ::fdopen(copy, "rb");  // the stream owns the copy from here
  if (stream == nullptr) {
    const int err = errno;
    ::close(copy);
    return AppError::io_errno(err);
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* data = zip_source_filep_create(stream, 0, -1, &error);
  if (data == nullptr) {
    std::fclose(stream);
    AppError failure = archive_write_error(&error);
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
  return add_source_to_archive(archive, data, name);
}

// The copy of the database that goes into the archive when the live file
// cannot be pinned. It is made in a locked working folder of the data
// directory (swept at the next start after a kill); when that fails (the
// disk under the library has no room for a second copy, say), in the
// archive's folder, which needs room on that disk only: a hidden file whose
// name is removed as soon as SQLite has it open, so that only the instant
// between the two could leave it behind, and which is then read through the
// descriptor kept of it.
class DatabaseSnapshot {
 public:
  // The first failure when both places fail.
  static Result<std::unique_ptr<DatabaseSnapshot>> take(db::Connection& live, const fs::path& data_dir,
                                                        const fs::path& archive_folder) {
    std::unique_ptr<DatabaseSnapshot> snapshot(new DatabaseSnapshot());
    Status in_data_dir = snapshot->take_in_working_folder(live, data_dir);
    if (in_data_dir.ok()) return snapshot;
    snapshot = std::unique_ptr<DatabaseSnapshot>(new DatabaseSnapshot());
    if (snapshot->take_nameless(live, archive_folder).ok()) return snapshot;
    return in_data_dir.take_error();
  }
  DatabaseSnapshot(const DatabaseSnapshot&) = delete;
  DatabaseSnapshot& operator=(const DatabaseSnapshot&) = delete;

  // Adds the copy to the archive as its database entry.
  Status add_to(zip_t* archive) const {
    if (!nameless_.ok()) return add_file_to_archive(archive, path_, kDatabaseFile);
    return add_descriptor_to_archive(archive, nameless_.get(), kDatabaseFile);
  }

 private:
  DatabaseSnapshot() = default;

  Status take_in_working_folder(db::Connection& live, const fs::path& data_dir) {
    SM_TRY_ASSIGN(WorkingEntry folder, create_working_folder(data_dir, kExportSnapshotPrefix));
    folder_ = std::move(folder);
    removed_ = std::make_unique<RemovedOnExit>(folder_.path());
    path_ = folder_.path() / kDatabaseFile;
    return snapshot_database(live, path_);
  }

  Status take_nameless(db::Connection& live, const fs::path& folder) {
    const fs::path named = folder / (std::string(kExportSnapshotPrefix) + new_uuid_v7());
    Fd fd(::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.ok()) return AppError::io_errno(errno);
    bool unlinked = false;
    Status taken = snapshot_database(live, named, [&] { unlinked = ::unlink(named.c_str()) == 0; });
    if (!unlinked) ::unlink(named.c_str());
    SM_TRY(std::move(taken));
    nameless_ = std::move(fd);
    return {};
  }

  WorkingEntry folder_;
  std::unique_ptr<RemovedOnExit> removed_;  // folder_'s content, dropped before its lock
  fs::path path_;                           // the copy in folder_
  Fd nameless_;                             // the copy beside the archive, its name gone
};

// The database entry read straight from the live file, through the live
// connection's own handle of it: no second copy of the database is written
// anywhere (a library on a nearly full disk can still be backed up to
// another one), and no second descriptor of the file is opened (closing one
// would drop every lock this process holds on it).
//
// The file alone is the whole database, and stays so while it is read, only
// when the log was folded in completely and nothing can fold more into the
// file meanwhile. A complete checkpoint(TRUNCATE), then a read transaction
// begun on the emptied log with no commit by another connection in between,
// gives exactly that: a reader that begins on an empty log reads the file
// itself and keeps a shared hold on SQLite's read-lock 0, and every
// checkpoint, of any connection, must take that lock exclusively before it
// writes a single page into the file. Other connections may still commit
// meanwhile; their pages go to the log. Where the pin cannot be had (another
// connection reads an older state, or commits in between), pin() answers
// none and the caller takes a snapshot instead.
class PinnedDatabase {
 public:
  // Checkpoints the log (a statement error is the Database error) and pins
  // the file if it can; nullptr when it cannot.
  static Result<std::unique_ptr<PinnedDatabase>> pin(db::Connection& conn);
  ~PinnedDatabase() { zip_error_fini(&error_); }
  PinnedDatabase(const PinnedDatabase&) = delete;
  PinnedDatabase& operator=(const PinnedDatabase&) = delete;

  // The file's size in bytes.
  uint64_t size() const { return size_; }

  // A libzip source that reads the file through the connection's handle.
  // It refers to this object, which must outlive the archive's close.
  Result<zip_source_t*> make_zip_source();

 private:
  PinnedDatabase(db::Transaction reading, sqlite3_file* file, uint64_t size)
      : reading_(std::move(reading)), file_(file), size_(size) {
    zip_error_init(&error_);
  }
  static zip_int64_t zip_source(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);

  db::Transaction reading_;  // the read transaction that keeps the file as it is
  sqlite3_file* file_;
  uint64_t size_;
  uint64_t offset_ = 0;
  zip_error_t error_{};
};

// One read's most: what xRead takes is an int.
constexpr uint64_t kMaxRead = 1 << 20;

// SQLite's count of commits made by other connections.
Result<int64_t> data_version(db::Connection& conn) {
  SM_TRY_ASSIGN(db::Statement read, conn.prepare("PRAGMA data_version"));
  SM_TRY(read.step_row());
  return read.get_int(0);
}

// Whether the checkpoint folded the whole log in and emptied it: busy 0,
// and no frame left in the log (-1 when the database keeps no log).
// A checkpoint that finds no room for the pages it would add to the file
// (the disk under the library full) has not completed either; the log holds
// them still.
Result<bool> checkpoint_completely(db::Connection& conn) {
  SM_TRY_ASSIGN(db::Statement checkpoint, conn.prepare("PRAGMA wal_checkpoint(TRUNCATE)"));
  Status stepped = checkpoint.step_row();
  if (!stepped.ok() && db::room_shortage_errno(conn.raw())) return false;
  SM_TRY(stepped);
  return checkpoint.get_int(0) == 0 && checkpoint.get_int(1) <= 0;
}

Result<std::unique_ptr<PinnedDatabase>> PinnedDatabase::pin(db::Connection& conn) {
  SM_TRY_ASSIGN(int64_t before, data_version(conn));
  SM_TRY_ASSIGN(bool complete, checkpoint_completely(conn));
  if (!complete || conn.in_transaction()) return std::unique_ptr<PinnedDatabase>();

  SM_TRY_ASSIGN(db::Transaction reading, db::Transaction::begin(conn));
  {
    SM_TRY_ASSIGN(db::Statement first_read, conn.prepare("SELECT count(*) FROM sqlite_schema"));
    SM_TRY(first_read.step_row());
  }
  // A commit of another connection after `before` may have left pages in
  // the log that the file lacks.
  SM_TRY_ASSIGN(int64_t after, data_version(conn));
  if (after != before) return std::unique_ptr<PinnedDatabase>();

  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(conn.raw(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr) {
    return std::unique_ptr<PinnedDatabase>();
  }
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0) return std::unique_ptr<PinnedDatabase>();
  return std::unique_ptr<PinnedDatabase>(new PinnedDatabase(std::move(reading), file, static_cast<uint64_t>(size)));
}

Result<zip_source_t*> PinnedDatabase::make_zip_source() { return function_source(&PinnedDatabase::zip_source, this); }

zip_int64_t PinnedDatabase::zip_source(void* self_ptr, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* self = static_cast<PinnedDatabase*>(self_ptr);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, -1);
    case ZIP_SOURCE_OPEN:
      self->offset_ = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const uint64_t n = std::min<uint64_t>({length, self->size_ - self->offset_, kMaxRead});
      if (n == 0) return 0;
      if (self->file_->pMethods->xRead(self->file_, data, static_cast<int>(n),
                                       static_cast<sqlite3_int64>(self->offset_)) != SQLITE_OK) {
        zip_error_set(&self->error_, ZIP_ER_READ, EIO);
        return -1;
      }
      self->offset_ += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) {
        zip_error_set(&self->error_, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = self->size_;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
      zip_int64_t to = zip_source_seek_compute_offset(self->offset_, self->size_, data, length, &self->error_);
      if (to < 0) return -1;
      self->offset_ = static_cast<uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(self->offset_);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&self->error_, data, length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Every regular file (links followed) directly inside `folder` whose name
// passes `belongs`, in listing order. A missing folder gives none.
Result<std::vector<fs::path>> list_folder(const fs::path& folder, bool (*belongs)(std::string_view name)) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  fs::directory_iterator it(folder, ec);
  if (ec) return AppError::io(ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return AppError::io(ec);
    std::error_code type_ec;
    if (it->is_regular_file(type_ec) && belongs(it->path().filename().native())) files.push_back(it->path());
  }
  if (ec) return AppError::io(ec);
  return files;
}

// Owns the archive being written until it is closed or discarded.
class ArchiveBeingWritten {
 public:
  explicit ArchiveBeingWritten(zip_t* archive) : archive_(archive) {}
  ~ArchiveBeingWritten() {
    if (archive_ != nullptr) zip_discard(archive_);
  }
  ArchiveBeingWritten(const ArchiveBeingWritten&) = delete;
  ArchiveBeingWritten& operator=(const ArchiveBeingWritten&) = delete;
  zip_t* get() const { return archive_; }

  // Writes the whole archive into its working file.
  Status close() {
    if (zip_close(archive_) == 0) {
      archive_ = nullptr;
      return {};
    }
    return archive_write_error(zip_get_error(archive_));
  }

 private:
  zip_t* archive_;
};

// A name the archive can hold as it is: entry names are UTF-8, and two names
// that differ only in other bytes would meet as one entry and fail the whole
// backup. What the library refers to (cards and covers name their files in
// UTF-8 text) always passes; a stray file with another name is left out.
bool utf8_name(std::string_view name) { return text::utf8_lossy(name) == name; }

}  // namespace

Status write_backup_archive(db::Connection& conn, const fs::path& data_dir, const fs::path& dest,
                            const std::atomic<bool>* stop) {
  return write_backup_archive(conn, data_dir, dest, ExportHook{}, stop);
}

Status write_backup_archive(db::Connection& conn, const fs::path& data_dir, const fs::path& dest_arg,
                            const ExportHook& at, const std::atomic<bool>* stop) {
  SM_TRY(refuse_inside_data_dir(dest_arg, data_dir));
  std::error_code ec;
  const fs::path dest = fs::absolute(dest_arg, ec);
  if (ec) return AppError::io(ec);
  clear_export_leftovers(data_dir);

  // The archive's working file first: it proves dest's folder exists and is
  // writable before anything is done to the live database.
  SM_TRY_ASSIGN(std::unique_ptr<ArchiveOutput> output, ArchiveOutput::open(dest, data_dir, at));
  output->stop_when(stop);
  // The database straight from the live file where it can be pinned as it
  // is; otherwise a snapshot (DatabaseSnapshot), which needs room for a
  // second copy in the data directory or beside the archive.
  SM_TRY_ASSIGN(std::unique_ptr<PinnedDatabase> pinned, PinnedDatabase::pin(conn));
  std::unique_ptr<DatabaseSnapshot> snapshot;
  if (!pinned) {
    SM_TRY_ASSIGN(snapshot, DatabaseSnapshot::take(conn, data_dir, dest.parent_path()));
  }

  SM_TRY_ASSIGN(zip_source_t* target, output->make_zip_target());
  zip_error_t error;
  zip_error_init(&error);
  zip_t* opened = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (opened == nullptr) {
    zip_source_free(target);
    AppError failure = archive_write_error(&error);
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
  ArchiveBeingWritten archive(opened);

  if (pinned) {
    SM_TRY(refuse_too_large(pinned->size()));
    SM_TRY_ASSIGN(zip_source_t* database, pinned->make_zip_source());
    SM_TRY(add_source_to_archive(archive.get(), database, kDatabaseFile));
  } else {
    SM_TRY(snapshot->add_to(archive.get()));
  }
  for (const char* folder : kDataFolders) {
    const bool documents = std::string_view(folder) == repo::kDocumentsFolder;
    SM_TRY_ASSIGN(std::vector<fs::path> files,
                  list_folder(data_dir / folder, documents ? repo::is_stored_document_name : utf8_name));
    for (const fs::path& file : files) {
      SM_TRY(add_file_to_archive(archive.get(), file, std::string(folder) + "/" + file.filename().native()));
    }
  }
  Status closed = archive.close();
  if (!closed.ok()) return output->write_failure() ? *output->write_failure() : closed.take_error();
  return output->publish();
}

}  // namespace stackmere::backup
