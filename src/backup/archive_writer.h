// Writing the backup archive: one zip holding the database and every regular
// file directly inside the data folders documents, covers and images, in that
// order. Persisted format (restore reads it back): entry names "stackmere.db"
// and "<folder>/<file name>"; deflate at level 6; DOS time fixed at
// 1980-01-01 00:00:00; Unix mode 0100644 in the external attributes; no
// directory entries, no comments, no encryption; no entry over 4 GiB - 1.
//
// Nothing else of the data directory goes in: not llm.json, not the window
// state, not the database's -wal/-shm, not a staged restore.
//
// The database entry is read from the live file through the live
// connection's own handle, never through a second descriptor of the file:
// on POSIX, closing any descriptor of a file drops every lock this process
// holds on it, and another program could then delete the live write-ahead
// log. When the file cannot be pinned as the whole database (another
// connection keeps the log from being folded in, or the disk under the
// library has no room for the pages the log would add to the file), the
// entry is a snapshot taken through SQLite's online backup from the live
// connection instead.
//
// Threading: the caller holds the database mutex for the whole call, so no
// command changes the database or its files while they are read.
#pragma once

#include <atomic>
#include <filesystem>

#include "base/app_error.h"
#include "backup/archive_output.h"
#include "db/sqlite.h"

namespace stackmere::backup {

// The largest entry written; a bigger file would need the zip64 form.
inline constexpr uint64_t kMaxEntryBytes = 0xFFFFFFFFull;

// Checkpoints the write-ahead log (PRAGMA wal_checkpoint(TRUNCATE)), reads
// the database as above (a snapshot goes into a locked working folder inside
// the data directory, so only then does the export need room there for a
// second copy of the database; without that room, into a file in dest's
// folder whose name goes as soon as it is open), writes the archive into a
// working file that
// the chosen folder never shows under a name of its own
// (backup/archive_output.h), and gives it dest's name only when it is
// complete. Leftovers of an earlier killed export are cleared first. In
// `documents` only stored copies ("<64 hex>.pdf|epub") are archived: a
// working or stray file there never travels into a backup.
//
// Failure leaves `dest` as it was and no working file behind; the live
// database and folders are never changed:
//  - `dest` inside the data directory: InvalidInput, before anything else;
//  - `dest` holding a NUL, or an existing pipe, device or other thing that
//    is not a file: InvalidInput; an existing folder: Io; both before the
//    database is touched;
//  - the checkpoint fails but for want of room, or the snapshot fails in
//    both places: the Database (or Io) error of the first failure;
//  - `dest`'s folder missing, a folder that cannot be listed, a file that
//    cannot be opened or read, writing or naming the archive: Io with the
//    system's text;
//  - a file over kMaxEntryBytes: Io "Large file option has not been set";
//  - any other fault of the zip writer: InvalidInput "backup archive error: …".
//  - `stop` (the program's end; may be null) raised while the archive is
//    written: Io kProgramEndingCause, at its next piece.
Status write_backup_archive(db::Connection& conn, const std::filesystem::path& data_dir,
                            const std::filesystem::path& dest, const std::atomic<bool>* stop = nullptr);

// The same, calling `at` at each ExportStep (backup/archive_output.h).
Status write_backup_archive(db::Connection& conn, const std::filesystem::path& data_dir,
                            const std::filesystem::path& dest, const ExportHook& at,
                            const std::atomic<bool>* stop = nullptr);

}  // namespace stackmere::backup
