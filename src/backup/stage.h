// Staging a restore: import_backup checks a backup archive and extracts it
// into <data_dir>/.restore-pending, where the next start applies it
// (backup/restore.h). The live database and folders are never touched.
//
// Extraction is the guarded form for archives from outside: every entry name
// is normalised and refused when absolute, holding NUL or leading out of the
// staging folder; duplicate names, symbolic links and other special files are
// refused; files are only ever created new inside the freshly made staging
// folder; the total unpacked size (with a copy of the database for its
// check) must leave a margin of free space and the entry count a limit; a
// large entry declaring an implausible compression ratio is refused before
// anything is written, and one that inflates past its declared size aborts.
// A document copy named "<64 hex>.pdf|epub" must hash to its name: the
// library takes such a name as the content's identity when it looks for
// duplicates. The staged stackmere.db must be a sound SQLite database that
// migrates to exactly this program's schema (backup/staged_database.h).
//
// All or nothing: the entries fill a locked working folder in the data
// directory, and only once every entry and the database check have passed
// (and the files are flushed) does one rename make it .restore-pending. A
// kill before that rename leaves nothing pending; the next start removes
// the working folder (backup/restore.h).
//
// Threading: any thread, no database lock. Two stagings in one process run
// one after the other (they share the staging folder).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/app_error.h"

namespace stackmere::backup {

struct StageLimits {
  uint64_t max_entries = 1'000'000;
  uint64_t max_unpacked_bytes = UINT64_MAX;  // a further cap below the free space
  uint64_t free_space_margin = 64ull << 20;  // left free after everything is unpacked
  // Deflate reaches about 1,000:1 only on filler such as runs of zeros; real
  // libraries (books, images, a database) stay far below 100:1.
  uint64_t ratio_checked_from = 16ull << 20;  // entries declaring at least this many bytes
  uint64_t max_ratio = 100;                   // unpacked bytes per compressed byte
  // The program's end (base/program_end.h; may be null): once raised, the
  // staging stops at its next block and fails with Io kProgramEndingCause,
  // leaving what a kill there leaves (nothing pending).
  const std::atomic<bool>* stop = nullptr;
};

// Replaces any earlier staged restore with the content of the archive `src`.
// An archive without stackmere.db but with the legacy quillbrook.db is staged
// with that file renamed to stackmere.db.
//
// On success the staging folder holds every entry of the archive. On failure
// no staging folder remains (an earlier one is gone too) and the error is:
//  - `src` holds a NUL: InvalidInput "the archive path holds a NUL
//    character";
//  - `src` cannot be opened or read, is a folder, the staging folder cannot
//    be made, the legacy file cannot be renamed: Io with the system's text;
//  - `src` is a pipe, a socket or a device: InvalidInput "not a regular
//    file: " + the path;
//  - not a readable zip, a refused entry, an entry that cannot be extracted:
//    InvalidInput "backup archive error: " + a description ("i/o error",
//    "invalid Zip archive: …", "unsupported Zip archive: …", "specified file
//    not found in archive", "provided password is incorrect");
//  - no database entry: InvalidInput "not a Stackmere backup (stackmere.db
//    missing)";
//  - an entry with an implausible compression ratio, or more to unpack than
//    the free space allows (counted in whole blocks of the disk; the text
//    names the bytes free and those that must stay free): InvalidInput
//    "backup archive error: " + which;
//  - a document copy whose content does not hash to its name: InvalidInput
//    "not a Stackmere backup (the content of documents/… does not hash to
//    its name)";
//  - a staged database that fails its checks: InvalidInput saying which.
Status stage_backup_restore(const std::filesystem::path& data_dir, const std::filesystem::path& src,
                            const StageLimits& limits = {});

// The same, calling `after_entry` each time one more entry is on disk: lets
// tests stop the work there, as a kill would.
Status stage_backup_restore(const std::filesystem::path& data_dir, const std::filesystem::path& src,
                            const StageLimits& limits, const std::function<void()>& after_entry);

}  // namespace stackmere::backup
