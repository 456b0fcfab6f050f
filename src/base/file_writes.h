// Writing files: every byte of a buffer to a descriptor, and whole-file
// writes that a crash cannot leave half done (the content goes to a new
// hidden temporary file beside the target, is flushed to disk, and is renamed
// over the target in one step, so a reader sees either the old file or the
// new one).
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

// Writes all of `size` bytes at `data` to `fd`, going on after short writes
// and interruptions. Failure: an Io error (a write that makes no progress
// counts as one).
Status write_all(int fd, const void* data, size_t size);

}  // namespace stackmere
