// Writing files: every byte of a buffer to a descriptor, and whole-file
// writes that a crash cannot leave half done (the content goes to a new
// hidden, locked working file ".<target name>.<random>.tmp" beside the
// target, is flushed to disk, and is renamed over the target in one step, so
// a reader sees either the old file or the new one). What a killed writer
// left is cleared by the sweeps below, never while a running writer holds it.
//
// What this file deliberately does not do: create folders, or keep a copy
// of what it replaces.
//
// Threading: any thread. Two writers of the same target each write their own
// temporary file; the last rename wins.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/app_error.h"

namespace stackmere {

// Writes all of `data` to `target` (permission bits `mode`, less the umask)
// as described above. Failure: an Io error; the target is as it was and the
// temporary file is removed.
Status write_file_atomically(const std::filesystem::path& target, std::string_view data, mode_t mode = 0644);

// Removes the working files that killed whole-file writes of `target` left
// beside it. Answers how many were removed.
size_t sweep_atomic_write_leftovers(const std::filesystem::path& target);

// Removes the working files that killed whole-file writes of any file
// directly inside `dir` left there. For folders whose hidden ".tmp" files are
// all this program's own (the data directory and its image folder).
size_t sweep_atomic_write_leftovers_in(const std::filesystem::path& dir);

// Writes all of `size` bytes at `data` to `fd`, going on after short writes
// and interruptions. Failure: an Io error (a write that makes no progress
// counts as one).
Status write_all(int fd, const void* data, size_t size);

}  // namespace stackmere
