// See uri_list.h. GLib does the URI decoding (host part, escapes, rejecting
// non-local URIs).
#include "shell/uri_list.h"

#include <glib.h>

namespace stackmere::shell {

// Walks the text line by line, trims blanks and the CR, and lets GLib turn what remains into a
// path; a line that fails any step is skipped without ending the walk.
std::vector<std::string> paths_from_uri_list(std::string_view text) {
  std::vector<std::string> paths;
  size_t start = 0;
  // The last line sets start to size + 1, which ends the loop; empty text makes one blank pass.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line.erase(0, first);
    if (line[0] == '#') continue;
    gchar* path = g_filename_from_uri(line.c_str(), nullptr, nullptr);
    if (path != nullptr) {
      if (g_path_is_absolute(path)) paths.emplace_back(path);
      g_free(path);
    }
  }
  return paths;
}

}  // namespace stackmere::shell
