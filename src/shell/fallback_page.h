// A tiny stand-in page, served only when the program was built without the
// page's files (an empty embedded table): it asks the backend for its health
// through the command bridge and shows the answer in #root, so the window,
// the bridge and the database can be checked without the page's build.
//
// Threading: pure data, any thread.
#pragma once

#include <optional>
#include <string_view>

namespace stackmere::shell {

struct FallbackFile {
  std::string_view content;
  std::string_view mime;
};

// "index.html" and "fallback.js"; nullopt for any other path.
std::optional<FallbackFile> fallback_page_file(std::string_view path);

}  // namespace stackmere::shell
