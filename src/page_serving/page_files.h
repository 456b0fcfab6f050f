// The page's built files, carried inside the program Brotli-compressed. The
// table is generated at build time by tools/embed_page from web/dist.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stackmere::page_files {

struct File {
  std::string_view path;        // relative to the page root, "/"-separated, e.g. "assets/index-1a2b.js"
  const unsigned char* brotli;  // compressed bytes
  size_t brotli_size;
  size_t size;                  // uncompressed size
};

// The file at `path` ("index.html", "assets/x.js"; no leading "/"), or null.
const File* find(std::string_view path);

// Number of embedded files (0 when the page was not built).
size_t count();
const File& at(size_t index);

// The uncompressed content; nullopt only if the embedded data is damaged.
std::optional<std::string> decompress(const File& file);

}  // namespace stackmere::page_files
