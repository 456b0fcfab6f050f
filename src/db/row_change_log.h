// RowChangeLog: the row ids of one table that statements of this connection
// inserted, updated or deleted (foreign-key cascades and triggers included),
// recorded only while someone watches, so a copy of the table kept in memory
// can be patched with the rows that changed instead of read again whole.
// A row of a transaction rolled back afterwards is still listed: reading the
// row again shows what stands.
//
// What this file deliberately does not do: see writes of other connections
// (PRAGMA data_version tells those) or deletes by the truncate optimisation
// (a DELETE without WHERE on a table without triggers; this program's
// statements on watched tables always have one).
//
// Threading: belongs to its connection; used under the database mutex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stackmere::db {

class RowChangeLog {
 public:
  // So many ids kept before the log gives up and says so instead.
  static constexpr size_t kMaxRows = 1 << 20;

  struct Changes {
    std::vector<int64_t> rowids;  // in the order written, repeats possible
    bool overflowed = false;      // more changed than kept: read the table again
  };

  // Starts recording the rows of `table` from empty.
  void watch(std::string table) {
    table_ = std::move(table);
    rowids_.clear();
    overflowed_ = false;
  }
  void stop() {
    table_.clear();
    rowids_.clear();
    overflowed_ = false;
  }
  bool watching() const { return !table_.empty(); }

  // What was recorded since the last take; recording goes on.
  Changes take() {
    Changes out{std::move(rowids_), overflowed_};
    rowids_.clear();
    overflowed_ = false;
    return out;
  }

  // Called by SQLite's update hook for every row of every table.
  void record(const char* database, const char* table, int64_t rowid) {
    if (table_.empty() || table_ != table || std::string_view(database) != "main") return;
    if (rowids_.size() >= kMaxRows) {
      overflowed_ = true;
      rowids_.clear();
      return;
    }
    if (!overflowed_) rowids_.push_back(rowid);
  }

 private:
  std::string table_;
  std::vector<int64_t> rowids_;
  bool overflowed_ = false;
};

}  // namespace stackmere::db
