// See file_writes.h.
#include "base/file_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "base/fd.h"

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

Status write_file_atomically(const std::filesystem::path& target, std::string_view data, mode_t mode) {
  // Unique within the process by the counter and between processes by the id.
  static std::atomic<unsigned> counter{0};
  // Hidden, so that no listing of the folder takes a leftover for a stored file.
  const std::filesystem::path temp = target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                                             std::to_string(::getpid()) + "-" + std::to_string(counter++));

  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!out.ok()) return AppError::io_errno(errno);
  Status written = write_all(out.get(), data.data(), data.size());
  if (written.ok() && ::fsync(out.get()) != 0) written = AppError::io_errno(errno);
  Status closed = out.close_checked();
  if (written.ok()) written = std::move(closed);
  if (written.ok() && ::rename(temp.c_str(), target.c_str()) != 0) written = AppError::io_errno(errno);
  if (!written.ok()) ::unlink(temp.c_str());
  return written;
}

}  // namespace stackmere
