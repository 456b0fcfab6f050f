// The schema of stackmere.db as an ordered list of migration scripts. Script
// number n (1-based) raises `user_version` from n-1 to n; open_database runs
// every script above the stored version, each in its own transaction.
//
// Persisted: every table, column, index and trigger name in these scripts is
// read by the repositories and by older databases restored from backups. The
// list only ever grows at the end; a script that has shipped is never edited.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace stackmere::db {

// The version a database has after every script has run.
inline constexpr int32_t kSchemaVersion = 22;

// The scripts in order; element i is script i+1. Static storage, any thread.
std::span<const std::string_view> migration_scripts();

}  // namespace stackmere::db
