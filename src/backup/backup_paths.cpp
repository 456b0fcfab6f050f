// Path checks shared by backup, restore and export; see backup_paths.h.
#include "backup/backup_paths.h"

#include <algorithm>
#include <system_error>


namespace stackmere::backup {

namespace fs = std::filesystem;

namespace {

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

}  // namespace

bool lies_inside(const fs::path& path, const fs::path& dir) {
  const fs::path p = resolved(path);
  const fs::path d = resolved(dir);
  auto p_it = p.begin();
  for (auto d_it = d.begin(); d_it != d.end(); ++d_it, ++p_it) {
    if (d_it->empty()) continue;  // the trailing "" of a path ending in a separator
    if (p_it == p.end() || *p_it != *d_it) return false;
  }
  return true;
}

Status refuse_inside_data_dir(const fs::path& dest, const fs::path& data_dir) {
  if (!lies_inside(dest, data_dir)) return {};
  return AppError::invalid_input("cannot write into the application data directory (" + data_dir.string() +
                                 "); choose a file outside it");
}

}  // namespace stackmere::backup
