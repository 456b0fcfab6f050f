// Content types by file name: the one table both transports (the window's
// page and asset schemes, and serve mode) use for what they send.
//
// It knows the extensions the page's build and the library's files use; it
// does not sniff content.
#pragma once

#include <string_view>

namespace stackmere {

// The Content-Type for `path`, chosen by its extension (case-insensitive);
// "application/octet-stream" for an unknown or missing extension. The
// returned view points at static storage. Any thread.
std::string_view mime_for_path(std::string_view path);

}  // namespace stackmere
