// See mime.h.
#include "page_serving/mime.h"

#include <array>
#include <utility>

namespace stackmere {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

// The count must match the rows. Too many rows do not compile, but too large a count leaves blank
// pairs at the end, and a name such as "trailing." would match one and get an empty type. Keys
// must be lower case, since only the file's extension is folded.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"wasm", "application/wasm"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"bcmap", kOctetStream},  // PDF.js CMaps are fetched as binary
    {"pfb", kOctetStream},    // PDF.js standard fonts
    {"pdf", "application/pdf"},
    {"epub", "application/epub+zip"},
    {"txt", "text/plain; charset=utf-8"},
    {"xml", "application/xml"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
}};

// Folds only text, and only the letters A to Z, so the result does not depend on the locale.
bool equals_ascii_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view mime_for_path(std::string_view path) {
  // Cutting to the last component first keeps a dot in a folder name from counting:
  // "dir.d/noextension" has no extension.
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The last dot decides, so "archive.tar.gz" is looked up as "gz", which has no row and gets the
  // fallback.
  size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return kOctetStream;  // no extension, or a dot file
  std::string_view extension = name.substr(dot + 1);
  for (const auto& [ext, type] : kTypes) {
    if (equals_ascii_lower(extension, ext)) return type;
  }
  return kOctetStream;
}

}  // namespace stackmere
