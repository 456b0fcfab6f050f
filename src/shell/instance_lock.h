// The safety net of single-instance start-up where no session bus lets a
// second launch reach the running program: an exclusive lock on
// <data_dir>/.instance.lock, held for the life of the process. A second
// process that cannot take it must not open a window on the same database.
//
// Threading: any thread; the shell takes it on the main thread.
#pragma once

#include <filesystem>
#include <memory>

namespace stackmere::shell {

class InstanceLock {
 public:
  // Takes the lock without waiting; nullptr when another process holds it.
  // A lock file that cannot be created at all (unwritable directory) is not
  // treated as "held": start-up goes on and reports the directory error
  // itself.
  static std::unique_ptr<InstanceLock> try_acquire(const std::filesystem::path& data_dir, bool& held_elsewhere);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace stackmere::shell
