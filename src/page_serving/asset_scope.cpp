// See asset_scope.h.
#include "page_serving/asset_scope.h"

#include <array>
#include <system_error>

#include "page_serving/percent_decoding.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;

// The folders the page may read from; everything else in the data
// directory stays private.
constexpr std::array<const char*, 3> kScopeFolders = {"documents", "covers", "images"};

// Whether `path` lies strictly below `root`, comparing whole components so
// that `documents-evil` is not taken for `documents`.
bool strictly_inside(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator on the root
    if (p == path.end() || *p != *r) return false;
  }
  for (; p != path.end(); ++p) {
    if (!p->empty()) return true;
  }
  return false;
}

}  // namespace

AssetLookup look_up_asset(const fs::path& data_dir, std::string_view encoded_path) {
  auto decoded = percent_decode(encoded_path);
  if (!decoded || decoded->empty() || decoded->find('\0') != std::string::npos) return {};
  if ((*decoded)[0] != '/') return {};

  std::error_code ec;
  fs::path candidate = fs::weakly_canonical(fs::path(*decoded), ec);
  if (ec) return {};

  bool in_scope = false;
  for (const char* folder : kScopeFolders) {
    fs::path root = fs::weakly_canonical(data_dir / folder, ec);
    if (ec) continue;
    if (strictly_inside(candidate, root)) {
      in_scope = true;
      break;
    }
  }
  if (!in_scope) return {};

  fs::file_status status = fs::status(candidate, ec);
  if (status.type() == fs::file_type::not_found) return {AssetVerdict::Missing, {}};
  if (ec || !fs::is_regular_file(status)) return {};
  return {AssetVerdict::Allowed, candidate};
}

std::optional<fs::path> resolve_asset_path(const fs::path& data_dir, std::string_view encoded_path) {
  AssetLookup lookup = look_up_asset(data_dir, encoded_path);
  if (lookup.verdict != AssetVerdict::Allowed) return std::nullopt;
  return lookup.path;
}

}  // namespace stackmere
