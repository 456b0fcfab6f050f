// How much work SQLite did for a connection's statements: the measure the
// tests use to show a write or read costs the same in a large library as in
// a small one, which no clock on a shared machine can show.
#pragma once

#include <cstdint>
#include <string>

#include "db/sqlite.h"

namespace stackmere::testing {

struct Steps {
  int64_t vm = 0;         // virtual machine steps
  int64_t full_scan = 0;  // rows read by walking a whole table

  bool operator==(const Steps&) const = default;
};

// The steps of every statement the connection holds prepared (the cached
// ones stay prepared), read and reset; statements whose text contains
// `left_out` (when not empty) are reset but not counted. FTS5's own
// statements are always left out: how much they do depends on when it
// merges its segments, not on the write.
Steps take_steps(db::Connection& conn, const std::string& left_out = "");

}  // namespace stackmere::testing
