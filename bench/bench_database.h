// The database a benchmark works on: opened (and created) in a folder of the
// run's temporary root, or the run ends with the reason, since no figure
// means anything without it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "db/database.h"

namespace stackmere::bench {

// Opens `dir`/stackmere.db, creating `dir` first; exits with the reason on failure.
inline db::Connection open_database_or_exit(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  Result<db::Connection> conn = db::open_database(dir / "stackmere.db");
  if (!conn.ok()) {
    std::fprintf(stderr, "cannot open database: %s\n", conn.error().message().c_str());
    std::exit(1);
  }
  return std::move(conn).value();
}

// Runs `build` (a connection-side index's ensure call, which wants a
// transaction) in a transaction of its own and commits it; exits with the
// reason on failure.
template <typename Build>
void build_in_transaction_or_exit(db::Connection& conn, const char* what, Build&& build) {
  Status status = conn.exec("BEGIN DEFERRED");
  if (status.ok()) status = build(conn);
  if (status.ok()) status = conn.exec("COMMIT");
  if (!status.ok()) {
    std::fprintf(stderr, "%s failed: %s\n", what, status.error().message().c_str());
    std::exit(1);
  }
}

}  // namespace stackmere::bench
