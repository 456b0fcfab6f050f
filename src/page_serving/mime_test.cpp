/*
 * Checks the type chosen for a table of file names, covering mixed-case extensions, full paths and
 * the names that must fall back to the generic binary type.
 */
#include "page_serving/mime.h"

#include <gtest/gtest.h>

namespace stackmere {
namespace {

TEST(MimeForPath, PicksTheTypeByExtensionIgnoringCase) {
  struct Case { const char* path; const char* type; };
  // The last rows each reach the fallback differently: no dot at all, a dot only in the folder
  // name, a leading dot, an extension without a row, and an empty extension after a final dot.
  const Case cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index-1a2b.js", "text/javascript; charset=utf-8"},
      {"pdf.worker.min.mjs", "text/javascript; charset=utf-8"},
      {"assets/app.CSS", "text/css; charset=utf-8"},
      {"a/b.wasm", "application/wasm"},
      {"icon.svg", "image/svg+xml"},
      {"/home/u/.local/share/com.stackmere.app/covers/x.PNG", "image/png"},
      {"photo.Jpeg", "image/jpeg"},
      {"favicon.ico", "image/x-icon"},
      {"f.woff2", "font/woff2"},
      {"cmaps/UniGB-UCS2-H.bcmap", "application/octet-stream"},
      {"documents/book.pdf", "application/pdf"},
      {"documents/book.epub", "application/epub+zip"},
      {"speech.mp3", "audio/mpeg"},
      {"noextension", "application/octet-stream"},
      {"dir.d/noextension", "application/octet-stream"},
      {".hidden", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
  };
  // The path is printed on failure to show which row broke.
  for (const auto& c : cases) EXPECT_EQ(mime_for_path(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace stackmere
