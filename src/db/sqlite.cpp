// Implementation of the SQLite layer; see sqlite.h.
#include "db/sqlite.h"

#include <cerrno>

#include "base/room_shortage.h"

namespace stackmere::db {

// Wraps SQLite handles in owning objects and turns SQLite result codes into Database errors. A
// Connection opens the handle and hands out Statements that either own their sqlite3_stmt or
// borrow one from the connection's cache. Values are bound first, then step() moves through the
// rows and the get_ methods read the current one. A failed bind is held back until step(), so
// binds can be chained. Transaction brackets such work with BEGIN and COMMIT, or ROLLBACK when it
// is dropped early.
AppError last_error(sqlite3* handle) {
  if (handle == nullptr) return AppError::database("out of memory");
  return AppError::database(sqlite3_errmsg(handle));
}

std::optional<int> room_shortage_errno(sqlite3* handle) {
  if (handle == nullptr) return std::nullopt;
  // Extended codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff gives 10, SQLITE_IOERR. Masking therefore catches every kind of I/O error, and the
  // system's number then tells a full disk from other failures.
  const int code = sqlite3_extended_errcode(handle);
  if ((code & 0xff) == SQLITE_FULL) return ENOSPC;
  if ((code & 0xff) != SQLITE_IOERR) return std::nullopt;
  const int err = sqlite3_system_errno(handle);
  if (is_room_shortage_errno(err)) return err;
  return std::nullopt;
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), owned_(other.owned_), bind_error_(std::move(other.bind_error_)) {
  // A null stmt_ makes release() do nothing, so the moved-from object neither finalises nor resets
  // the statement now held here.
  other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    db_ = other.db_;
    stmt_ = other.stmt_;
    owned_ = other.owned_;
    bind_error_ = std::move(other.bind_error_);
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  // A borrowed statement stays in the connection's cache, so it is only rewound. Clearing the
  // bindings keeps one caller's values from reaching the next, who would otherwise inherit any
  // parameter left unbound.
  if (owned_) {
    sqlite3_finalize(stmt_);
  } else {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  stmt_ = nullptr;
}

namespace {
void note_bind(int rc, sqlite3* db, Status& first_error) {
  // Only the first failure is kept, since later binds in the same chain would hide the cause.
  if (rc != SQLITE_OK && first_error.ok()) first_error = last_error(db);
}
}  // namespace

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text may be a temporary
// that dies before step().
Statement& Statement::bind(int index, std::string_view text) {
  note_bind(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8), db_,
            bind_error_);
  return *this;
}
Statement& Statement::bind(int index, int64_t value) {
  note_bind(sqlite3_bind_int64(stmt_, index, value), db_, bind_error_);
  return *this;
}
Statement& Statement::bind(int index, double value) {
  note_bind(sqlite3_bind_double(stmt_, index, value), db_, bind_error_);
  return *this;
}
Statement& Statement::bind(int index, std::nullptr_t) {
  note_bind(sqlite3_bind_null(stmt_, index), db_, bind_error_);
  return *this;
}
Statement& Statement::bind_blob(int index, const void* data, size_t size) {
  note_bind(sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT), db_, bind_error_);
  return *this;
}

Result<bool> Statement::step() {
  // The bind error is not cleared by reset(), so once a bind has failed this Statement never runs.
  if (!bind_error_.ok()) return bind_error_.error();
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  AppError err = last_error(db_);
  sqlite3_reset(stmt_);
  return err;
}

Status Statement::run() {
  while (true) {
    SM_TRY_ASSIGN(bool row, step());
    if (!row) return {};
  }
}

Status Statement::step_row() {
  SM_TRY_ASSIGN(bool row, step());
  if (!row) return AppError::database(kNoRowsMessage);
  return {};
}

// Needed before binding new values to a statement that has been stepped: SQLite refuses such a
// bind, and step() would then report it.
void Statement::reset() { sqlite3_reset(stmt_); }

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
int64_t Statement::get_int(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::get_double(int col) const { return sqlite3_column_double(stmt_, col); }
std::string Statement::get_text(int col) const {
  // The text is fetched before its length because this call may convert the value to UTF-8 and
  // change the byte count. Using the length also keeps embedded NUL characters. NULL reads as an
  // empty string; get_opt_text tells the two apart.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (text == nullptr) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}
std::optional<std::string> Statement::get_opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return get_text(col);
}
std::optional<int64_t> Statement::get_opt_int(int col) const {
  if (is_null(col)) return std::nullopt;
  return get_int(col);
}
std::optional<double> Statement::get_opt_double(int col) const {
  if (is_null(col)) return std::nullopt;
  return get_double(col);
}
std::vector<uint8_t> Statement::get_blob(int col) const {
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
  int size = sqlite3_column_bytes(stmt_, col);
  if (data == nullptr || size <= 0) return {};
  return std::vector<uint8_t>(data, data + size);
}
int Statement::column_count() const { return sqlite3_column_count(stmt_); }

Connection::Connection(Connection&& other) noexcept
    : db_(other.db_), cache_(std::move(other.cache_)), changes_(std::move(other.changes_)) {
  other.db_ = nullptr;
  other.cache_.clear();
  other.changes_ = std::make_unique<RowChangeLog>();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // Closing comes first, while the old log still exists: the old handle's update hook points at
    // it, and replacing changes_ below frees it.
    close();
    db_ = other.db_;
    cache_ = std::move(other.cache_);
    changes_ = std::move(other.changes_);
    other.db_ = nullptr;
    other.cache_.clear();
    other.changes_ = std::make_unique<RowChangeLog>();
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // Statements obtained from cached() must be dropped before this, as they still point at the
  // handles finalised here.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    AppError err = handle != nullptr ? last_error(handle) : AppError::database(sqlite3_errstr(rc));
    // SQLite usually hands back a handle even when opening fails, and it must be closed after its
    // message is read. Closing a null handle does nothing.
    sqlite3_close_v2(handle);
    return err;
  }
  Connection conn;
  conn.db_ = handle;
  sqlite3_update_hook(
      handle,
      [](void* log, int, const char* database, const char* table, sqlite3_int64 rowid) {
        static_cast<RowChangeLog*>(log)->record(database, table, rowid);
      },
      conn.changes_.get());
  return conn;
}

Result<int64_t> Connection::data_version() {
  SM_TRY_ASSIGN(Statement stmt, cached("PRAGMA data_version"));
  SM_TRY(stmt.step_row());
  return stmt.get_int(0);
}

Status Connection::exec(std::string_view sql) {
  // sqlite3_exec needs NUL-terminated text, which a string_view does not promise.
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string cause = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return AppError::database(cause);
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement in the text is compiled, as the tail pointer is null; scripts go
  // through exec().
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return last_error(db_);
  return Statement(db_, stmt, true);
}

// The exact SQL text is the key, and a failed prepare is not stored. Two live Statements for the
// same text share one sqlite3_stmt, so stepping or dropping one disturbs the other.
Result<Statement> Connection::cached(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                nullptr);
    if (rc != SQLITE_OK) return last_error(db_);
    it = cache_.emplace(sql, stmt).first;
  }
  return Statement(db_, it->second, false);
}

int64_t Connection::changes() const { return sqlite3_changes64(db_); }
int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

Result<Transaction> Transaction::begin(Connection& conn) {
  // SQLite does not nest BEGIN, so this returns an error when a transaction is already open on the
  // connection.
  SM_TRY(conn.exec("BEGIN DEFERRED"));
  return Transaction(conn);
}

Transaction::~Transaction() {
  // SQLite may already have rolled back by itself after some errors, such as a full disk, and a
  // second ROLLBACK would fail; hence the in_transaction() check.
  if (open_ && conn_->in_transaction()) (void)conn_->exec("ROLLBACK");
}

Status Transaction::commit() {
  open_ = false;
  return conn_->exec("COMMIT");
}

}  // namespace stackmere::db
