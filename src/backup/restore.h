// Applying a staged restore at start-up: the backup that import_backup
// extracted into <data_dir>/.restore-pending replaces the live database and
// joins the data folders, before the database is opened.
//
// Threading: called once by the start-up hook on the main thread, before the
// database connection exists and before any command is served.
#pragma once

#include <filesystem>
#include <functional>

#include "base/app_error.h"

namespace stackmere {

// The staging folder's name inside the data directory. Persisted: a restore
// staged by one run is applied by the next.
inline constexpr const char* kRestoreStagingDir = ".restore-pending";

// The suffix under which the live database and its -wal/-shm are set aside
// while the staged database moves in.
inline constexpr const char* kSetAsideSuffix = ".before-restore";

// A restore is pending only when the staging folder holds a regular file
// stackmere.db. With nothing pending: answers false and changes nothing.
//
// With a restore pending:
//  1. The staged file must start with the SQLite header; otherwise
//     InvalidInput and nothing changes.
//  2. The live stackmere.db, -wal and -shm are renamed to their names +
//     kSetAsideSuffix (not deleted). If one cannot be, those already moved
//     are put back: Io error, nothing else changed.
//  3. The staged database is renamed over the live name, or copied when it
//     cannot be renamed. If both fail, the set-aside files are put back and
//     the Io error of the copy is answered; the staging folder stays. The
//     staged database is gone once it is in place, so it is never applied
//     twice.
//  4. Every regular file of the staged documents, covers and images moves
//     (or is copied) into the live folder of that name, replacing a file of
//     the same name; one that can be neither is dropped. Live files the
//     backup lacks stay. A live folder that cannot be made or a staged one
//     that cannot be listed stops here with an Io error: the new database
//     is in place, the set-aside files and the rest of the staging folder
//     stay.
//  5. The staging folder and the set-aside files are removed, the record
//     "backup restore applied" is logged under app_lib::backup, and the
//     answer is true.
Result<bool> apply_pending_restore(const std::filesystem::path& data_dir);

// The same, calling `after_set_aside` between steps 2 and 3: lets tests put
// something in the way of the staged database.
Result<bool> apply_pending_restore(const std::filesystem::path& data_dir,
                                   const std::function<void()>& after_set_aside);

}  // namespace stackmere
