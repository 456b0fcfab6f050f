// SQL run straight on a test program's database, for rows the commands under
// test do not make and for state they do not list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/test_app.h"

namespace stackmere::testing {

inline void exec(TestApp& app, const std::string& sql) {
  auto conn = app.state().db.lock();
  Status status = conn->exec(sql);
  ASSERT_TRUE(status.ok()) << sql << ": " << status.error().message();
}

// The first column of the first row as a number.
inline int64_t count(TestApp& app, const std::string& sql) {
  auto conn = app.state().db.lock();
  auto stmt = conn->prepare(sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  EXPECT_TRUE(stmt->step_row().ok()) << sql;
  return stmt->get_int(0);
}

}  // namespace stackmere::testing
