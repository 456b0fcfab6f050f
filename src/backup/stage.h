// Staging a restore: import_backup checks a backup archive and extracts it
// into <data_dir>/.restore-pending, where the next start applies it
// (backup/restore.h). The live database and folders are never touched.
//
// Extraction is the guarded form for archives from outside: every entry name
// is normalised and refused when absolute, holding NUL or leading out of the
// staging folder; duplicate names, symbolic links and other special files are
// refused; files are only ever created new inside the freshly made staging
// folder; the total unpacked size must fit the free space and the entry
// count a limit; an entry that inflates past its declared size aborts.
// The staged stackmere.db must be a sound SQLite database of a schema this
// program knows (backup/staged_database.h).
//
// Threading: any thread, no database lock. Two stagings in one process run
// one after the other (they share the staging folder).
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/app_error.h"

namespace stackmere::backup {

struct StageLimits {
  uint64_t max_entries = 1'000'000;
  uint64_t max_unpacked_bytes = UINT64_MAX;  // a further cap below the free space
};

// Replaces any earlier staged restore with the content of the archive `src`.
// An archive without stackmere.db but with the legacy quillbrook.db is staged
// with that file renamed to stackmere.db.
//
// On success the staging folder holds every entry of the archive. On failure
// no staging folder remains (an earlier one is gone too) and the error is:
//  - `src` cannot be opened or read, the staging folder cannot be made, the
//    legacy file cannot be renamed: Io with the system's text;
//  - not a readable zip, a refused entry, an entry that cannot be extracted:
//    InvalidInput "backup archive error: " + a description ("i/o error",
//    "invalid Zip archive: …", "unsupported Zip archive: …", "specified file
//    not found in archive", "provided password is incorrect");
//  - no database entry: InvalidInput "not a Stackmere backup (stackmere.db
//    missing)";
//  - a staged database that fails its checks: InvalidInput saying which.
Status stage_backup_restore(const std::filesystem::path& data_dir, const std::filesystem::path& src,
                            const StageLimits& limits = {});

}  // namespace stackmere::backup
