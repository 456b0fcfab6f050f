// The asset scope: which local files the page may load by URL. Only regular
// files inside the data directory's `documents`, `covers` and `images`
// folders are reachable; the database, the model settings, the restore
// staging folder and the window-state file are not, whatever the URL says.
//
// Both transports use it: the window's asset scheme and serve mode's /asset
// route. It decides; it does not open or send files.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace stackmere {

enum class AssetVerdict {
  Allowed,  // a regular file inside the scope; `path` is its canonical path
  Missing,  // would be inside the scope, but no such file exists
  Refused,  // outside the scope, not a regular file, or not a valid path
};

struct AssetLookup {
  AssetVerdict verdict = AssetVerdict::Refused;
  std::filesystem::path path;  // canonical; set only when Allowed
};

// Judges the percent-encoded absolute path `encoded_path` (the URL path of an
// asset request, query already removed). It is decoded exactly once; a bad
// escape, a decoded NUL or a relative path is Refused. `..`, duplicate
// slashes and symlinks are resolved before the scope is checked, so a link
// inside `documents` that points elsewhere is Refused. Existence is only
// reported (Missing) for paths inside the scope. Reads the file system
// (stat, readlink); changes nothing. Any thread.
AssetLookup look_up_asset(const std::filesystem::path& data_dir, std::string_view encoded_path);

// The canonical file named by `encoded_path` when look_up_asset allows it,
// otherwise nullopt.
std::optional<std::filesystem::path> resolve_asset_path(const std::filesystem::path& data_dir,
                                                        std::string_view encoded_path);

}  // namespace stackmere
