// A thin C++ layer over the SQLite C API: the connection, prepared statements
// with numbered parameters, and transactions. Every failure comes back as an
// AppError of kind Database carrying SQLite's own message, so callers can pass
// it straight to the page.
//
// What this file deliberately does not do: pool connections, open files by
// itself outside Connection::open, or hide SQL. Repositories write their SQL.
//
// Threading: a Connection is used by one thread at a time; the program keeps its
// one connection inside AppState behind the database mutex.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/app_error.h"
#include "db/row_change_log.h"

namespace stackmere::db {

// The message used where a statement that must give one row gives none.
inline constexpr const char* kNoRowsMessage = "Query returned no rows";

// The Database error for the connection's most recent failure.
AppError last_error(sqlite3* handle);

// Whether the connection's most recent failure was a want of room on the
// disk holding its files, as the system's error number: ENOSPC when SQLite
// reports the disk full (it keeps no number then), or ENOSPC, EDQUOT or
// EFBIG (a file-size limit) behind a failed write or sync. None for any
// other failure. Read it before another statement (a ROLLBACK) runs.
std::optional<int> room_shortage_errno(sqlite3* handle);

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned) : db_(db), stmt_(stmt), owned_(owned) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Cached statements are reset and unbound, not finalised.
  ~Statement();

  // Parameters are 1-based, as in "?1".
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::nullptr_t);
  Statement& bind_blob(int index, const void* data, size_t size);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    if (value) return bind(index, *value);
    return bind(index, nullptr);
  }

  // Advances one row: true when a row is ready, false when done.
  Result<bool> step();
  // Runs to completion, ignoring rows.
  Status run();
  // Steps once and fails with "Query returned no rows" when there is no row.
  Status step_row();
  // Makes the statement ready to run again (keeps bindings).
  void reset();

  bool is_null(int col) const;
  int64_t get_int(int col) const;
  double get_double(int col) const;
  std::string get_text(int col) const;
  std::optional<std::string> get_opt_text(int col) const;
  std::optional<int64_t> get_opt_int(int col) const;
  std::optional<double> get_opt_double(int col) const;
  std::vector<uint8_t> get_blob(int col) const;
  int column_count() const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  void release();
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = true;
  Status bind_error_;  // the first bind failure, reported by step()
};

class Connection {
 public:
  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens (creating when absent) with the given sqlite3_open_v2 flags. On
  // failure the half-open handle is closed.
  static Result<Connection> open(const std::filesystem::path& path, int flags);

  // Runs a multi-statement script.
  Status exec(std::string_view sql);
  // A fresh statement, finalised when dropped.
  Result<Statement> prepare(std::string_view sql);
  // A statement kept prepared for the connection's lifetime: hot queries use
  // this. The returned Statement resets itself when dropped.
  Result<Statement> cached(const std::string& sql);

  int64_t changes() const;
  int64_t last_insert_rowid() const;
  bool in_transaction() const;
  // PRAGMA data_version: changes whenever another connection commits.
  Result<int64_t> data_version();
  // The rows of a watched table this connection changed.
  RowChangeLog& row_changes() { return *changes_; }
  sqlite3* raw() const { return db_; }
  bool is_open() const { return db_ != nullptr; }
  void close();

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  // On the heap: SQLite's update hook keeps its address across moves.
  std::unique_ptr<RowChangeLog> changes_ = std::make_unique<RowChangeLog>();
};

// "BEGIN DEFERRED" on construction via begin(); rolls back when dropped
// without commit().
class Transaction {
 public:
  static Result<Transaction> begin(Connection& conn);
  Transaction(Transaction&& other) noexcept : conn_(other.conn_), open_(other.open_) { other.open_ = false; }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(Connection& conn) : conn_(&conn), open_(true) {}
  Connection* conn_;
  bool open_;
};

}  // namespace stackmere::db
