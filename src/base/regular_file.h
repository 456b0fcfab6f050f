// Opening a file someone else named (a dropped or picked document) for
// reading, refusing whatever is not a regular file before a byte is read.
// A named pipe would otherwise keep the open waiting for a writer that never
// comes, and a device such as /dev/zero would never reach its end, either
// of them while the caller holds the database for the whole import.
//
// Threading: plain function, any thread.
#pragma once

#include <filesystem>

#include "base/app_error.h"
#include "base/fd.h"

namespace stackmere {

// Opens `path` for blocking reads. A folder fails as the system says
// ("Is a directory"), anything else that is not a regular file (a pipe, a
// socket, a device) with InvalidInput "not a regular file: " and the path;
// a missing or unreadable file with the system's error. Links are followed.
// Opening never waits and never makes a terminal the process's own.
Result<Fd> open_regular_file(const std::filesystem::path& path);

}  // namespace stackmere
