// The names that backup, restore and export agree on inside the application
// data directory, and the path checks they share: whether a path the user
// chose lies inside the data directory, and the UTF-8 form of a file name.
//
// What this file deliberately does not do: touch any file.
//
// Threading: pure functions; any thread.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "base/app_error.h"

namespace stackmere::backup {

// Persisted: the database's file name in the data directory and in archives.
inline constexpr const char* kDatabaseFile = "stackmere.db";
// Persisted: the database entry of archives written by earlier versions.
inline constexpr const char* kLegacyDatabaseFile = "quillbrook.db";
// Persisted: the data folders, in the order archives hold them.
inline constexpr std::array<const char*, 3> kDataFolders = {"documents", "covers", "images"};

// True when `path` is `dir` or lies below it, after resolving `.`/`..` and
// whatever symbolic links exist along both paths.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& dir);

// InvalidInput when `dest` lies inside the data directory: writing there
// could replace the live database, its log, or the very files being read.
Status refuse_inside_data_dir(const std::filesystem::path& dest, const std::filesystem::path& data_dir);

}  // namespace stackmere::backup
