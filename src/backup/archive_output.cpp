// The backup archive's working file and its publication; see
// archive_output.h.
//
// The zip target is a libzip read/write source over the working file's
// descriptor: libzip asks it to begin, write, seek and commit, and nothing
// else ever names a file. The initial archive is empty (ZIP_TRUNCATE).
#include "backup/archive_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "backup/zip_errors.h"
#include "base/file_writes.h"
#include "base/ids.h"

namespace stackmere::backup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWorkingMark = ".stackmere-export-";
constexpr std::string_view kWorkingSuffix = ".part";

// ".<dest name>.stackmere-export-<uuid>.part" beside dest.
fs::path working_name_beside(const fs::path& dest) {
  return dest.parent_path() /
         ("." + dest.filename().string() + std::string(kWorkingMark) + new_uuid_v7() + std::string(kWorkingSuffix));
}

bool has_working_shape(const fs::path& path) {
  const std::string name = path.filename().string();
  return path.is_absolute() && name.size() > kWorkingSuffix.size() && name.front() == '.' &&
         name.find(kWorkingMark) != std::string::npos &&
         name.compare(name.size() - kWorkingSuffix.size(), kWorkingSuffix.size(), kWorkingSuffix) == 0;
}

// Writes at `offset`, the position libzip asked for.
Status write_at(int fd, const void* data, size_t size, zip_uint64_t offset) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return AppError::io_errno(errno);
  return write_all(fd, data, size);
}

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The unnamed file's name-giving: a hard link from its descriptor.
int link_unnamed(int fd, const fs::path& to) {
  return ::linkat(AT_FDCWD, proc_path(fd).c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

Result<std::unique_ptr<ArchiveOutput>> ArchiveOutput::open(const fs::path& dest, const fs::path& data_dir,
                                                          ExportHook at) {
  std::unique_ptr<ArchiveOutput> out(new ArchiveOutput(dest, data_dir));
  out->at_ = std::move(at);
  zip_error_init(&out->error_);
  out->fd_ = Fd(::open(dest.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
  if (out->fd_.ok()) {
    out->unnamed_ = true;
    return out;
  }
  // No unnamed files on this file system (or in this kernel): a hidden one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return AppError::io_errno(errno);
  SM_TRY(out->open_named());
  return out;
}

Status ArchiveOutput::open_named() {
  const fs::path named = working_name_beside(dest_);
  SM_TRY(record(named));
  fd_ = Fd(::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd_.ok()) {
    int err = errno;
    forget_record();
    return AppError::io_errno(err);
  }
  named_ = named;
  return {};
}

Status ArchiveOutput::record(const fs::path& working) {
  SM_TRY_ASSIGN(record_, create_working_file(data_dir_, kExportRecordPrefix, ""));
  const std::string text = working.string();
  Status written = write_all(record_.fd(), text.data(), text.size());
  if (written.ok() && ::fsync(record_.fd()) != 0) written = AppError::io_errno(errno);
  if (!written.ok()) forget_record();
  return written;
}

void ArchiveOutput::forget_record() {
  if (record_.fd() < 0) return;
  ::unlink(record_.path().c_str());  // while still locked: no sweep reads it half-removed
  record_ = WorkingEntry();
}

ArchiveOutput::~ArchiveOutput() {
  if (!published_ && !named_.empty()) ::unlink(named_.c_str());
  forget_record();
  zip_error_fini(&error_);
}

Result<zip_source_t*> ArchiveOutput::make_zip_target() {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&ArchiveOutput::zip_target, this, &error);
  if (source == nullptr) {
    AppError failure = archive_write_error(&error);
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
  return source;
}

zip_int64_t ArchiveOutput::zip_target(void* self_ptr, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* self = static_cast<ArchiveOutput*>(self_ptr);
  auto fail = [self](int zip_code, int system) -> zip_int64_t {
    zip_error_set(&self->error_, zip_code, system);
    return -1;
  };
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL, 0);
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = 0;  // the archive starts empty
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_COMMIT_WRITE:  // flushed and named by publish()
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
      if (::ftruncate(self->fd_.get(), 0) != 0) return fail(ZIP_ER_WRITE, errno);
      self->offset_ = self->end_ = 0;
      return 0;
    case ZIP_SOURCE_WRITE: {
      Status written = write_at(self->fd_.get(), data, length, self->offset_);
      if (!written.ok()) {
        self->write_failure_ = written.take_error();
        return fail(ZIP_ER_WRITE, 0);
      }
      self->offset_ += length;
      if (self->offset_ > self->end_) self->end_ = self->offset_;
      if (self->at_) self->at_(ExportStep::ArchiveWrite);
      return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      zip_int64_t to = zip_source_seek_compute_offset(self->offset_, self->end_, data, length, &self->error_);
      if (to < 0) return -1;
      self->offset_ = static_cast<zip_uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(self->offset_);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&self->error_, data, length);
    default:
      return fail(ZIP_ER_OPNOTSUPP, 0);
  }
}

Status ArchiveOutput::publish() {
  if (::fsync(fd_.get()) != 0) return AppError::io_errno(errno);
  if (unnamed_) {
    if (link_unnamed(fd_.get(), dest_) == 0) {
      published_ = true;
      (void)sync_folder(dest_.parent_path());  // durability against power loss; a kill needs none
      return {};
    }
    if (errno != EEXIST) return AppError::io_errno(errno);
    // dest exists: a hidden name (recorded first), then one rename over dest.
    const fs::path named = working_name_beside(dest_);
    SM_TRY(record(named));
    if (link_unnamed(fd_.get(), named) != 0) {
      int err = errno;
      forget_record();
      return AppError::io_errno(err);
    }
    named_ = named;
  }
  if (at_) at_(ExportStep::HiddenNamed);
  if (::rename(named_.c_str(), dest_.c_str()) != 0) return AppError::io_errno(errno);
  published_ = true;
  named_.clear();
  forget_record();
  (void)sync_folder(dest_.parent_path());
  return {};
}

void clear_export_leftovers(const fs::path& data_dir) {
  sweep_working_files(data_dir, kExportSnapshotPrefix);
  sweep_working_files(data_dir, kExportRecordPrefix, "", [](int fd) {
    char text[4096];
    ssize_t n = ::pread(fd, text, sizeof text, 0);
    if (n <= 0 || static_cast<size_t>(n) == sizeof text) return;
    const fs::path working(std::string(text, static_cast<size_t>(n)));
    struct stat info {};
    if (!has_working_shape(working) || ::lstat(working.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    ::unlink(working.c_str());
  });
}

}  // namespace stackmere::backup
