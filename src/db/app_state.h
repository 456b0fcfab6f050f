// AppState: the shared state of every command that touches stored data: the
// application data directory, the one SQLite connection behind the
// database mutex, and the embeddings held in memory for retrieval.
//
// Threading: `data_dir` and `restore_failure` never change after start-up
// and are read without a lock; `ending` is an atomic read by anyone. Every database step of every command runs
// while holding `db`; a command marked "whole" in the command table holds it
// for its whole body.
// No other lock is taken while `db` is held except the short-lived locks of
// the event hub. `resident_vectors` has its own locks (see
// vectors/resident_vectors.h); its refresh lock is taken before `db`.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>

#include "base/guarded.h"
#include "db/sqlite.h"
#include "vectors/resident_vectors.h"

namespace stackmere {

struct AppState {
  AppState(std::filesystem::path dir, db::Connection conn)
      : data_dir(std::move(dir)), db("db mutex poisoned", std::move(conn)) {}

  const std::filesystem::path data_dir;
  Guarded<db::Connection> db;
  // Why the backup restore tried at this start failed, as logged; empty when
  // none was tried or it worked. health_check tells the page. Set by the
  // start-up hook before any command is served.
  std::string restore_failure;
  vectors::ResidentVectors resident_vectors;
  // Raised once as the program ends (base/program_end.h), before the
  // dispatcher waits for the work still running: imports, indexing and
  // backups read it between their chunks and give up. Never lowered.
  std::atomic<bool> ending{false};
};

}  // namespace stackmere
