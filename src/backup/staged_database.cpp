// Checking a staged database before it is accepted; see staged_database.h.
#include "backup/staged_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "backup/removed_on_exit.h"
#include "backup/restore.h"
#include "base/working_files.h"
#include "db/database.h"
#include "db/migrations.h"
#include "db/schema_check.h"
#include "db/sqlite.h"

namespace stackmere::backup {

namespace fs = std::filesystem;

namespace {

// The closing NUL belongs to the signature, so all 16 bytes are compared with memcmp, not as a C
// string.
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// "file:" URI of the path with mode=ro and immutable=1: SQLite then neither
// locks the file nor looks for or creates a -wal or -shm beside it.
std::string immutable_uri(const fs::path& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file:";
  // The unsigned type matters: a byte from 0x80 up would be negative as a plain char, out of range
  // for isalnum and for the index into hex.
  for (unsigned char c : fs::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      // A space (0x20) becomes %20. A '?' in a folder name becomes %3F; left as it is, it would
      // end the path and start the query part.
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?mode=ro&immutable=1";
}

AppError refused(const std::string& why) { return AppError::invalid_input("the backup's database " + why); }

AppError not_a_backup(const std::string& why) { return AppError::invalid_input("not a Stackmere backup (" + why + ")"); }

// Migrates a copy, as the next start would migrate the file itself, and
// compares what comes out with a fresh database.
Status check_schema_of_copy(const fs::path& file, const fs::path& scratch_dir) {
  SM_TRY_ASSIGN(WorkingEntry work, create_working_folder(scratch_dir, kRestoreWorkPrefix));
  // Locals go in reverse order, so the connection opened below closes before this guard runs, and
  // the guard runs before `work` is released.
  RemovedOnExit removed(work.path());
  const fs::path copy = work.path() / "check.db";
  std::error_code ec;
  fs::copy_file(file, copy, ec);
  if (ec) return AppError::io(ec);

  // A disk that fills up under the copy says nothing about the backup: it
  // is told as what it is.
  std::optional<int> room_shortage;
  auto opened = db::open_connection(copy, &room_shortage);
  // The shortage has to be looked at before the general failure, or a full disk would be reported
  // as a bad backup. With errno 28 the user reads "No space left on device".
  if (!opened.ok() && room_shortage) return AppError::io_errno(*room_shortage);
  if (!opened.ok()) return not_a_backup("its database does not open: " + opened.error().cause());
  db::Connection conn = std::move(opened).value();
  Status migrated =
      db::run_migrations(conn, db::migration_scripts(), db::kSchemaVersion, db::MigrationLog::None, &room_shortage);
  if (!migrated.ok() && room_shortage) return AppError::io_errno(*room_shortage);
  if (!migrated.ok()) return not_a_backup("its database does not migrate: " + migrated.error().cause());
  // Migrating alone proves little: a file already marked version 22 has no step left to run, so
  // one holding a single unrelated table is caught only here. The exact match also refuses extras,
  // such as a trigger of its own.
  auto problems = db::schema_problems(conn, db::SchemaMatch::Exact);
  if (!problems.ok()) return not_a_backup("its schema cannot be read: " + problems.error().cause());
  if (!problems->empty()) return not_a_backup(db::describe_schema_problems(*problems));
  return {};
}

}  // namespace

bool has_sqlite_header(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char header[16];
  ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  // The length is tested first, so a shorter file fails before memcmp could look at bytes of the
  // buffer that read never filled: "plain text" gives 10, not 16.
  return n == static_cast<ssize_t>(sizeof header) && std::memcmp(header, kSqliteHeader, sizeof header) == 0;
}

Status check_staged_database(const fs::path& file, const fs::path& scratch_dir) {
  // The checks run from cheap to costly, and those before the copy read the file in place. An
  // unopenable file is also refused here, with the same text.
  if (!has_sqlite_header(file)) return refused("is not a SQLite database");
  auto opened = db::Connection::open(immutable_uri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!opened.ok()) return refused("cannot be read: " + opened.error().cause());
  db::Connection conn = std::move(opened).value();

  auto check = conn.prepare("PRAGMA quick_check");
  if (!check.ok()) return refused("cannot be read: " + check.error().cause());
  auto row = check->step();
  if (!row.ok()) return refused("cannot be read: " + row.error().cause());
  // An intact database answers with the single row "ok"; otherwise rows describe the faults, and
  // the first is enough for the message. No row at all counts as damage.
  const std::string verdict = *row ? check->get_text(0) : "";
  if (verdict != "ok") return refused("is damaged: " + verdict);

  auto version = conn.prepare("PRAGMA user_version");
  if (!version.ok()) return refused("cannot be read: " + version.error().cause());
  auto version_row = version->step_row();
  if (!version_row.ok()) return refused("cannot be read: " + version_row.error().cause());
  const int64_t schema = version->get_int(0);
  // With a current version of 22, a file at 99 stops here, while 22 and anything lower goes on to
  // be tried on the copy.
  if (schema > db::kSchemaVersion) {
    return refused("comes from a newer version of Stackmere (schema v" + std::to_string(schema) +
                   "; this version reads up to v" + std::to_string(db::kSchemaVersion) + ")");
  }
  conn.close();
  return check_schema_of_copy(file, scratch_dir);
}

}  // namespace stackmere::backup
