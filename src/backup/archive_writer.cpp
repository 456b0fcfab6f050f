// The backup archive writer; see archive_writer.h.
//
// libzip builds the archive at zip_close: it reads every source then and
// writes the result into the archive's working file (backup/archive_output.h),
// which takes dest's name only once complete. Sources are files opened by
// name at that moment, read and deflated in pieces, so memory stays flat
// whatever the library's size.
#include "backup/archive_writer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "backup/archive_output.h"
#include "backup/backup_paths.h"
#include "backup/removed_on_exit.h"
#include "backup/zip_errors.h"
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

// Copies the live database, write-ahead log included, into `target` through
// SQLite's online backup on the live connection.
Status snapshot_database(db::Connection& live, const fs::path& target) {
  SM_TRY_ASSIGN(db::Connection copy, db::Connection::open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  sqlite3_backup* backup = sqlite3_backup_init(copy.raw(), "main", live.raw(), "main");
  if (backup == nullptr) return db::last_error(copy.raw());
  sqlite3_backup_step(backup, -1);
  if (sqlite3_backup_finish(backup) != SQLITE_OK) return db::last_error(copy.raw());
  copy.close();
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
  if (static_cast<uint64_t>(info.st_size) > kMaxEntryBytes) {
    return AppError(ErrorKind::Io, "Large file option has not been set");
  }

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* data = zip_source_file_create(source.c_str(), 0, -1, &error);
  if (data == nullptr) {
    AppError failure = archive_write_error(&error);
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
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

bool any_name(std::string_view) { return true; }

}  // namespace

Status write_backup_archive(db::Connection& conn, const fs::path& data_dir, const fs::path& dest) {
  return write_backup_archive(conn, data_dir, dest, {});
}

Status write_backup_archive(db::Connection& conn, const fs::path& data_dir, const fs::path& dest_arg,
                            const ExportHook& at) {
  SM_TRY(refuse_inside_data_dir(dest_arg, data_dir));
  std::error_code ec;
  const fs::path dest = fs::absolute(dest_arg, ec);
  if (ec) return AppError::io(ec);
  clear_export_leftovers(data_dir);

  // The archive's working file first: it proves dest's folder exists and is
  // writable before anything is done to the live database.
  SM_TRY_ASSIGN(std::unique_ptr<ArchiveOutput> output, ArchiveOutput::open(dest, data_dir, at));
  SM_TRY_ASSIGN(WorkingEntry snapshot_folder, create_working_folder(data_dir, kExportSnapshotPrefix));
  RemovedOnExit snapshot_removed(snapshot_folder.path());
  const fs::path snapshot = snapshot_folder.path() / kDatabaseFile;

  SM_TRY_ASSIGN(db::Statement checkpoint, conn.prepare("PRAGMA wal_checkpoint(TRUNCATE)"));
  SM_TRY(checkpoint.run());
  SM_TRY(snapshot_database(conn, snapshot));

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

  SM_TRY(add_file_to_archive(archive.get(), snapshot, kDatabaseFile));
  for (const char* folder : kDataFolders) {
    const bool documents = std::string_view(folder) == repo::kDocumentsFolder;
    SM_TRY_ASSIGN(std::vector<fs::path> files,
                  list_folder(data_dir / folder, documents ? repo::is_stored_document_name : any_name));
    for (const fs::path& file : files) {
      SM_TRY(add_file_to_archive(archive.get(), file,
                                 std::string(folder) + "/" + text::utf8_lossy(file.filename().native())));
    }
  }
  Status closed = archive.close();
  if (!closed.ok()) return output->write_failure() ? *output->write_failure() : closed.take_error();
  return output->publish();
}

}  // namespace stackmere::backup
