// See instance_lock.h. flock locks belong to the open file description, so
// they vanish with the process, even after a crash: no stale lock files.
#include "shell/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace stackmere::shell {

std::unique_ptr<InstanceLock> InstanceLock::try_acquire(const std::filesystem::path& data_dir, bool& held_elsewhere) {
  held_elsewhere = false;
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  std::filesystem::path path = data_dir / ".instance.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() { ::close(fd_); }

}  // namespace stackmere::shell
