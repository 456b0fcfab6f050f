// See file_writes.h.
#include "base/file_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/fd.h"
#include "base/working_files.h"

namespace stackmere {

Status write_all(int fd, const void* data, size_t size) {
  const auto* at = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AppError::io_errno(errno);
    if (n == 0) return AppError::io_errno(EIO);
    at += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

namespace {
constexpr std::string_view kWorkingSuffix = ".tmp";
std::string working_prefix(const std::filesystem::path& target) { return "." + target.filename().string() + "."; }
}  // namespace

Status write_file_atomically(const std::filesystem::path& target, std::string_view data, mode_t mode) {
  // Hidden, so that no listing of the folder takes a leftover for a stored
  // file; locked, so that a sweep never takes it from under this write.
  SM_TRY_ASSIGN(WorkingEntry temp, create_working_file(target.parent_path(), working_prefix(target), kWorkingSuffix, mode));
  Status written = write_all(temp.fd(), data.data(), data.size());
  if (written.ok() && ::fsync(temp.fd()) != 0) written = AppError::io_errno(errno);
  if (written.ok() && ::rename(temp.path().c_str(), target.c_str()) != 0) written = AppError::io_errno(errno);
  if (!written.ok()) ::unlink(temp.path().c_str());  // while still locked
  Status closed = temp.close();
  return written.ok() ? closed : written;
}

size_t sweep_atomic_write_leftovers(const std::filesystem::path& target) {
  return sweep_working_files(target.parent_path(), working_prefix(target), kWorkingSuffix);
}

size_t sweep_atomic_write_leftovers_in(const std::filesystem::path& dir) {
  return sweep_working_files(dir, ".", kWorkingSuffix);
}

}  // namespace stackmere
