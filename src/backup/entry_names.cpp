// Lexical normalisation of archive entry names; see entry_names.h.
#include "backup/entry_names.h"

#include <vector>

namespace stackmere::backup {

std::optional<EntryPath> normalise_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  size_t start = 0;
  // `<=` admits one last, empty part after a trailing "/", which is dropped like other empty ones;
  // `start` then becomes size + 1 and ends the loop.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    // "a/b/../c" becomes "a/c", while "a/../../b" is refused at its second "..", even though a
    // later part follows.
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // Names such as "." or "a/.." cancel out to nothing.
  if (parts.empty()) return std::nullopt;
  EntryPath path{std::string(parts.front()), name.back() == '/'};
  for (size_t i = 1; i < parts.size(); ++i) {
    path.relative += '/';
    path.relative += parts[i];
  }
  return path;
}

}  // namespace stackmere::backup
