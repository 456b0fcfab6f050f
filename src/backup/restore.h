// Applying a staged restore at start-up: the backup that import_backup
// extracted into <data_dir>/.restore-pending replaces the live database and
// joins the data folders, before the database is opened.
//
// A kill at any moment of the apply is finished by the next start: the
// staging folder is first renamed to .restore-applying, which records that
// the restore has begun; the database moves in first (it is the commit
// point), then the files; the folder and the set-aside log files are removed
// only once everything is in place. A start that finds .restore-applying
// carries on from wherever the last one stopped, before the database opens,
// so no start ever opens a half-restored library.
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

// A restore that has begun. Persisted: the next start finishes it.
inline constexpr const char* kRestoreApplyingDir = ".restore-applying";

// The working files and folders of restores (unfinished stagings, copies on
// their way into place) start with this; the start-up step removes those no
// running process holds.
inline constexpr const char* kRestoreWorkPrefix = ".restore-work-";

// The suffix under which the live -wal/-shm are set aside while the staged
// database moves in.
inline constexpr const char* kSetAsideSuffix = ".before-restore";

// The moments the apply passes, for tests that stop it there.
enum class RestoreStep {
  LogSetAside,      // the live -wal/-shm are aside; the staged database is not yet in place
  DatabaseInPlace,  // the staged database is live; the files have not moved yet
  FileMoved,        // one more staged file is in its live folder
};

// First removes restore working files, in the data directory and its data
// folders, that no running process holds. Then:
//
// Nothing pending (no .restore-applying, and .restore-pending holds no
// regular file stackmere.db): answers false and changes nothing else.
//
// A restore pending and none begun:
//  1. The staged file must start with the SQLite header; otherwise
//     InvalidInput and nothing changes.
//  2. The live stackmere.db-wal and -shm are renamed to their names +
//     kSetAsideSuffix; .restore-pending is renamed to .restore-applying.
//  3. The staged database is renamed over the live one, or copied beside it
//     and renamed over it. When that fails, the set-aside files and the
//     staging folder's name are put back and the Io error is answered: the
//     live library is as it was and the restore is still pending.
//  4. Every regular file of the staged documents, covers and images moves
//     (or is copied) into the live folder of that name, replacing a file of
//     the same name; one that can be neither is dropped. Live files the
//     backup lacks stay. A live folder that cannot be made or a staged one
//     that cannot be listed stops here with an Io error; .restore-applying
//     stays, and the next start finishes the moves.
//  5. .restore-applying and the set-aside files are removed, the record
//     "backup restore applied" is logged under app_lib::backup, and the
//     answer is true.
//
// A restore begun (.restore-applying exists): steps 2 to 5 from wherever
// the earlier start stopped; a failure leaves .restore-applying for the next
// start. A restore staged meanwhile is applied after it.
Result<bool> apply_pending_restore(const std::filesystem::path& data_dir);

// The same, calling `at` as each step is reached: lets tests put something
// in the way, or stop the work there as a kill would.
Result<bool> apply_pending_restore(const std::filesystem::path& data_dir,
                                   const std::function<void(RestoreStep)>& at);

}  // namespace stackmere
