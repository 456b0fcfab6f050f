// The raw entry names of a zip archive, read straight from its central
// directory. libzip hands names out as C strings in which a NUL byte has
// already become a space, so a name holding NUL can only be seen here.
//
// What this file deliberately does not do: check anything else of the
// archive; libzip has opened and checked it before this runs.
//
// Threading: any thread; reads the descriptor with pread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/app_error.h"

namespace stackmere::backup {

// The names in central-directory order. An archive whose end records or
// central directory cannot be walked fails with "backup archive error:
// invalid Zip archive: …". `max_entries` bounds what is read.
Result<std::vector<std::string>> read_raw_entry_names(int fd, uint64_t max_entries);

}  // namespace stackmere::backup
