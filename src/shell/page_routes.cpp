// See page_routes.h.
#include "shell/page_routes.h"

#include "page_serving/percent_decoding.h"

namespace stackmere::shell {

// Holds the policy sent with page files and maps a request path to the embedded file that answers
// it. The path is decoded, checked segment by segment, then looked up through has_file.
const char* const kPageContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self' 'wasm-unsafe-eval'; "
    "worker-src 'self' blob:; "
    "style-src 'self' 'unsafe-inline' blob:; "
    "img-src 'self' data: blob: asset: asset://localhost; "
    "media-src 'self' data: blob: asset: asset://localhost; "
    "font-src 'self' data: blob: asset: asset://localhost; "
    "connect-src 'self' asset: asset://localhost; "
    "frame-src 'self' blob:; "
    "object-src 'none'; "
    "base-uri 'self'; "
    "form-action 'none'";

std::optional<std::string> page_file_for_request(std::string_view request_path,
                                                 const std::function<bool(std::string_view)>& has_file) {
  // Decoding comes before the checks, so "%2e%2e" is seen as ".." and "%2F" as a separator.
  auto decoded = percent_decode(request_path);
  if (!decoded) return std::nullopt;
  std::string path = std::move(*decoded);
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) return std::string("index.html");
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return std::nullopt;

  size_t segment_start = 0;
  std::string_view last_segment;
  // The <= gives a trailing slash its own empty segment: "a/" yields "a", then "".
  while (segment_start <= path.size()) {
    size_t end = path.find('/', segment_start);
    if (end == std::string::npos) end = path.size();
    std::string_view segment = std::string_view(path).substr(segment_start, end - segment_start);
    if (segment == "..") return std::nullopt;
    last_segment = segment;
    segment_start = end + 1;
  }
  // The lookup goes first, so an existing file without an extension is served as itself. If
  // missing, "notes/12" gets index.html, while "notes/x.js" gets nullopt.
  if (has_file(path)) return path;
  if (last_segment.find('.') == std::string_view::npos) return std::string("index.html");
  return std::nullopt;
}

}  // namespace stackmere::shell
