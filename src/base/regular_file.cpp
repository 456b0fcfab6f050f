// See regular_file.h. The kind is read from the opened descriptor, not from
// the name, so a file swapped after the check is still the one checked.
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace stackmere {

Result<Fd> open_regular_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.ok()) return AppError::io_errno(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return AppError::io_errno(errno);
  if (S_ISDIR(st.st_mode)) return AppError::io_errno(EISDIR);
  if (!S_ISREG(st.st_mode)) return AppError::invalid_input("not a regular file: " + path.string());
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return AppError::io_errno(errno);
  return fd;
}

}  // namespace stackmere
