// An export's working file and its publication; see export_output.h.
#include "backup/export_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/program_end.h"
#include "base/file_writes.h"
#include "base/ids.h"
#include "base/nul_free_path.h"
#include "base/room_shortage.h"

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

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The unnamed file's name-giving: a hard link from its descriptor.
int link_unnamed(int fd, const fs::path& to) {
  return ::linkat(AT_FDCWD, proc_path(fd).c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

Result<std::unique_ptr<ExportOutput>> ExportOutput::open(const fs::path& dest, const fs::path& data_dir,
                                                        ExportHook at) {
  SM_TRY(refuse_nul_in_path(dest.native(), "destination"));
  // Publishing renames over dest, which must then be a file (or a link,
  // which is replaced itself); refused now, before the whole export is
  // written, rather than at the rename or never.
  struct stat existing {};
  if (::lstat(dest.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) return AppError::io_errno(EISDIR);
    return AppError::invalid_input("the destination is not a regular file: " + dest.string());
  }
  std::unique_ptr<ExportOutput> out(new ExportOutput(dest, data_dir, std::move(at)));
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

Status ExportOutput::open_named() {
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

Status ExportOutput::record(const fs::path& working) {
  Status written = write_record(working);
  if (written.ok()) return written;
  forget_record();
  // The record only guards against a kill; a data folder with no room for
  // it (the disk under the library full, the destination on another) must
  // not stop the export.
  if (is_room_shortage(written.error())) return {};
  return written;
}

Status ExportOutput::write_record(const fs::path& working) {
  SM_TRY_ASSIGN(record_, create_working_file(data_dir_, kExportRecordPrefix, ""));
  const std::string text = working.string();
  SM_TRY(write_all(record_.fd(), text.data(), text.size()));
  if (::fsync(record_.fd()) != 0) return AppError::io_errno(errno);
  return {};
}

void ExportOutput::forget_record() {
  if (record_.fd() < 0) return;
  ::unlink(record_.path().c_str());  // while still locked: no sweep reads it half-removed
  record_ = WorkingEntry();
}

ExportOutput::~ExportOutput() {
  if (!published_ && !named_.empty()) ::unlink(named_.c_str());
  forget_record();
}

Status ExportOutput::write_at(const void* data, size_t size, off_t offset) {
  SM_TRY(unless_program_ending(stop_));
  if (::lseek(fd_.get(), offset, SEEK_SET) < 0) return AppError::io_errno(errno);
  SM_TRY(write_all(fd_.get(), data, size));
  if (at_) at_(ExportStep::Write);
  return {};
}

Status ExportOutput::truncate() {
  if (::ftruncate(fd_.get(), 0) != 0) return AppError::io_errno(errno);
  return {};
}

Status ExportOutput::publish() {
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

Status export_file(const fs::path& dest, const fs::path& data_dir, std::string_view content, const ExportHook& at) {
  SM_TRY_ASSIGN(std::unique_ptr<ExportOutput> output, ExportOutput::open(dest, data_dir, at));
  SM_TRY(output->write_at(content.data(), content.size(), 0));
  return output->publish();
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
