// Reading the text/uri-list that a file drag from another program carries.
//
// Threading: pure function, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stackmere::shell {

// The local paths named by the file:// URIs of `text`, in order. Lines are
// split at CR LF or LF; comment lines ("#..."), blank lines, other schemes
// and URIs that do not decode to an absolute local path are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view text);

}  // namespace stackmere::shell
