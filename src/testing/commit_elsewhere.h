// Another process writing the library at a chosen moment of one of ours: a
// second connection to the same file commits its SQL the moment the watched
// connection starts its first statement whose text begins with a given
// prefix (SQLite's statement trace, which runs before the statement takes
// any lock or snapshot).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "db/database.h"

namespace stackmere::testing {

class CommitElsewhereAt {
 public:
  CommitElsewhereAt(db::Connection& watched, const std::filesystem::path& file, std::string at, std::string sql)
      : watched_(watched), other_(db::open_database(file).value()), at_(std::move(at)), sql_(std::move(sql)) {
    sqlite3_trace_v2(watched_.raw(), SQLITE_TRACE_STMT, &CommitElsewhereAt::on_statement, this);
  }
  ~CommitElsewhereAt() { sqlite3_trace_v2(watched_.raw(), 0, nullptr, nullptr); }
  CommitElsewhereAt(const CommitElsewhereAt&) = delete;
  CommitElsewhereAt& operator=(const CommitElsewhereAt&) = delete;

  bool committed() const { return committed_; }

 private:
  static int on_statement(unsigned, void* self_ptr, void* stmt, void*) {
    auto* self = static_cast<CommitElsewhereAt*>(self_ptr);
    const std::string text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (!self->committed_ && text.rfind(self->at_, 0) == 0) {
      self->committed_ = true;
      Status status = self->other_.exec(self->sql_);
      EXPECT_TRUE(status.ok()) << status.error().message();
    }
    return 0;
  }

  db::Connection& watched_;
  db::Connection other_;
  std::string at_;
  std::string sql_;
  bool committed_ = false;
};

}  // namespace stackmere::testing
