// Applying a staged restore at start-up: the backup that import_backup
// extracted into <data_dir>/.restore-pending replaces the live database and
// joins the data folders, before the database is opened.
//
// The restore never leaves the user without a working library: the old
// database and its -wal/-shm stay aside until the restored database has
// opened, migrated and shown the tables and columns the program needs. If
// it does not, the old ones go back, the staged backup is discarded (never
// tried again) and the error says why. The data folders change only once
// the restored database has passed, so a refused restore leaves them as
// they were.
//
// A kill at any moment is finished by the next start, before the database
// opens, from what the folders record: .restore-applying (the restore has
// begun), .restore-set-aside (the old database waiting for the verdict on
// the new one) and .restore-putting-back (the verdict was "refused"; the
// old database is on its way back). No start ever opens a half-restored
// library.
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

// The live stackmere.db, -wal and -shm while the restored database is tried.
// Persisted: the next start goes on trying, or puts them back.
inline constexpr const char* kRestoreSetAsideDir = ".restore-set-aside";

// The set-aside folder once the restored database was refused, with the
// reason in it. Persisted: the next start finishes putting the old back.
inline constexpr const char* kRestorePuttingBackDir = ".restore-putting-back";

// The working files and folders of restores (unfinished stagings, copies on
// their way into place) start with this; the start-up step removes those no
// running process holds.
inline constexpr const char* kRestoreWorkPrefix = ".restore-work-";

// The suffix under which earlier versions set the live -wal/-shm aside;
// such files are removed once a restore they began is finished.
inline constexpr const char* kSetAsideSuffix = ".before-restore";

// The moments the apply passes, for tests that stop it there.
enum class RestoreStep {
  OldSetAside,      // the live database and its -wal/-shm are aside; the staged one is not yet in place
  DatabaseInPlace,  // the staged database is live, not yet opened; the old one is still aside
  RestoredOpened,   // the restored database opened and migrated; the old one is still aside
  PuttingBack,      // the restored database was refused; the old one is not back yet
  FileMoved,        // one more staged file is in its live folder
};

// First removes restore working files, in the data directory and its data
// folders, that no running process holds. Then:
//
// Nothing pending (none of the folders above, and .restore-pending holds
// no regular file stackmere.db): answers false and changes nothing else.
//
// A restore pending and none begun:
//  1. The staged file must start with the SQLite header; otherwise the
//     staged restore is removed and InvalidInput answered.
//  2. .restore-pending is renamed to .restore-applying; the live
//     stackmere.db, -wal and -shm move into .restore-set-aside.
//  3. The staged database is renamed (or copied) to the live name. When 2
//     or 3 fails, what moved is put back, the staging folder gets its name
//     back and the Io error is answered: the live library is as it was and
//     the restore is still pending.
//  4. The restored database is opened and migrated (open_database) and its
//     schema must hold every table and column the program needs. When it
//     does not: the restored database and its side files are removed, the
//     set-aside files go back, the staged restore is removed, and
//     InvalidInput answers why ("the restored database …; the library is as
//     it was and the backup was discarded").
//  5. The set-aside files are dropped. Every regular file of the staged
//     documents, covers and images moves (or is copied) into the live
//     folder of that name, replacing a file of the same name; one that can
//     be neither is dropped. Live files the backup lacks stay. A live folder
//     that cannot be made or a staged one that cannot be listed stops here
//     with an Io error; .restore-applying stays, and the next start
//     finishes the moves.
//  6. .restore-applying is removed, the record "backup restore applied" is
//     logged under app_lib::backup, and the answer is true.
//
// A restore begun: the steps from wherever the earlier start stopped; a
// failure leaves the folders for the next start. A refusal found half done
// is finished and answered as in 4. A restore staged meanwhile is applied
// after a begun one that succeeds.
Result<bool> apply_pending_restore(const std::filesystem::path& data_dir);

// The same, calling `at` as each step is reached: lets tests put something
// in the way, or stop the work there as a kill would.
Result<bool> apply_pending_restore(const std::filesystem::path& data_dir,
                                   const std::function<void(RestoreStep)>& at);

}  // namespace stackmere
