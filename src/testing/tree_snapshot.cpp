// Folder listings for tests; see tree_snapshot.h.
#include "testing/tree_snapshot.h"

#include <sys/stat.h>

#include <system_error>

namespace stackmere::testing {

// Two maps taken before and after an operation can be compared with ==. A root that cannot be
// opened gives an empty map.
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    const std::string name = it->path().lexically_relative(root).string();
    if (S_ISDIR(info.st_mode)) {
      out[name] = "folder";  // its times change with every entry made and removed inside
      continue;
    }
    // Only the file type bits of the mode are kept, so a permission change alone goes unseen.
    // Nanoseconds are not padded: 5 s and 7 ns gives "5.7", fit for comparing, not for reading as
    // a decimal.
    out[name] = std::to_string(info.st_mode & S_IFMT) + ":" + std::to_string(info.st_size) + ":" +
                std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
  }
  return out;
}

}  // namespace stackmere::testing
