// See instance_lock.h. flock locks belong to the open file description, so
// they vanish with the process, even after a crash: no stale lock files.
#include "base/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <thread>

namespace stackmere {

namespace {

constexpr char kEndingMark[] = "ending\n";  // the whole content of the lock file of an ending holder

bool holder_is_ending(int fd) {
  char text[sizeof(kEndingMark)] = {};
  ssize_t n = ::pread(fd, text, sizeof(kEndingMark) - 1, 0);
  return n == static_cast<ssize_t>(sizeof(kEndingMark) - 1) && std::string_view(text) == kEndingMark;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::try_acquire(const std::filesystem::path& data_dir, bool& held_elsewhere,
                                                        std::chrono::milliseconds ending_wait) {
  held_elsewhere = false;
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  std::filesystem::path path = data_dir / ".instance.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  const auto give_up = std::chrono::steady_clock::now() + ending_wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    if (!held || !holder_is_ending(fd) || std::chrono::steady_clock::now() >= give_up) {
      held_elsewhere = held;
      ::close(fd);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The mark of the holder before us goes; failing that, a later launch
  // only waits its bound for us before it reports us running.
  [[maybe_unused]] int emptied = ::ftruncate(fd, 0);
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

void InstanceLock::mark_ending() {
  // Unwritten, later launches report "already running" until we are gone.
  [[maybe_unused]] ssize_t written = ::pwrite(fd_, kEndingMark, sizeof(kEndingMark) - 1, 0);
}

InstanceLock::~InstanceLock() { ::close(fd_); }

}  // namespace stackmere
