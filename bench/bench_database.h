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

}  // namespace stackmere::bench
