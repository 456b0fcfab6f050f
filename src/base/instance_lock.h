// One process per data folder: an exclusive lock on <data_dir>/.instance.lock,
// held for the life of the process. The window takes it as the safety net of
// single-instance start-up where no session bus lets a second launch reach
// the running program; serve mode takes the same lock, so a serve process
// can neither apply a staged restore under an open window's database nor
// start beside another serve process on the same folder. A process that
// cannot take it must not open the database.
//
// Threading: any thread; the shell and serve mode take it on the main thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

namespace stackmere {

class InstanceLock {
 public:
  // Takes the lock; nullptr when another process holds it. A holder that has
  // said it is ending (mark_ending) is waited for, up to `ending_wait`, since
  // it lets go within seconds: a launch right after the window closed opens
  // a window instead of handing itself to a process on its way out. A
  // holder that is not ending is not waited for. A lock file that cannot be
  // created at all (unwritable directory) is not treated as "held": start-up
  // goes on and reports the directory error itself.
  static std::unique_ptr<InstanceLock> try_acquire(const std::filesystem::path& data_dir, bool& held_elsewhere,
                                                   std::chrono::milliseconds ending_wait = kEndingWait);
  ~InstanceLock();

  // Tells later launches that this process is ending and will let go of the
  // lock soon. Written into the lock file, which the next holder empties.
  void mark_ending();

  // Generous for a loaded machine: the program's end waits for running work
  // only as long as it takes to notice it should stop.
  static constexpr std::chrono::milliseconds kEndingWait{30000};
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace stackmere
