// Working files: the temporary files and folders a write fills before its
// result takes its final name, and the sweep that clears the ones a killed
// process left behind.
//
// A working file is held under an exclusive flock(2) by its writer for as
// long as it works on it; the kernel drops the lock when the process dies,
// however it dies. A sweep therefore removes only working files whose lock
// it can take: never one that a writer still running (in this process or
// another one on the same folder) is filling. Creation cannot race a sweep:
// the creator holds a shared lock on the parent folder from before the name
// exists until its own lock is taken, and a sweep holds the parent's lock
// exclusively while it looks.
//
// What this file deliberately does not do: decide final names, or move
// anything into place (the callers do, with one rename).
//
// Threading: any thread. The parent-folder lock is held only for the few
// system calls of one creation or one sweep.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/fd.h"

namespace stackmere {

// A working file or folder and the lock on it; closing releases the lock.
// Move-only. Destroying it neither removes nor renames anything.
class WorkingEntry {
 public:
  WorkingEntry() = default;
  WorkingEntry(Fd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

  // For a file: open for reading and writing. For a folder: open read-only.
  // -1 once closed (or for an empty entry).
  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }
  // Closes the descriptor (and so drops the lock), reporting close's own
  // failure, which is where a delayed write error surfaces.
  Status close() { return fd_.close_checked(); }

 private:
  Fd fd_;
  std::filesystem::path path_;
};

// Creates a new, empty, locked file `dir`/`prefix`<random>`suffix` with
// permission bits `mode` (less the umask). Io when `dir` is missing or not
// writable; nothing is left behind.
Result<WorkingEntry> create_working_file(const std::filesystem::path& dir, std::string_view prefix,
                                         std::string_view suffix, mode_t mode = 0644);

// Creates a new, empty, locked folder `dir`/`prefix`<random>. Io on failure;
// nothing is left behind.
Result<WorkingEntry> create_working_folder(const std::filesystem::path& dir, std::string_view prefix);

// Removes every entry directly inside `dir` whose name starts with `prefix`
// and ends with `suffix` and whose lock this call can take: a file is
// unlinked, a folder removed with its content. `before_removal`, when given,
// is called with each such entry's descriptor (read-only, locked) first.
// Entries still locked by a running writer, symbolic links and everything
// else stay. A missing `dir`, and any failure to remove, are ignored.
// Answers how many were removed.
size_t sweep_working_files(const std::filesystem::path& dir, std::string_view prefix, std::string_view suffix = "",
                           const std::function<void(int fd)>& before_removal = {});

// Flushes a folder's entries (names created, renamed or removed in it) to
// disk. Io on failure.
Status sync_folder(const std::filesystem::path& dir);

}  // namespace stackmere
