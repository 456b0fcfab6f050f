// Which embedded page file answers a request under stackmere://app/, and the
// headers every page response carries. GTK-free so the rules can be tested.
//
// Threading: pure functions, any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace stackmere::shell {

// The content-security policy of the page: scripts only from the app itself
// (WebAssembly compilation allowed for the PDF renderer), workers also from
// blob:, inline styles and stylesheets from the app and blob: (an e-book's
// section frames inherit this policy, and its stylesheets are blob: URLs),
// images, media and fonts from the app, data:, blob: and the asset scheme,
// fetches to the app and the asset scheme.
extern const char* const kPageContentSecurityPolicy;

// The embedded file for the URL path `request_path` (percent-encoded, query
// and fragment already removed, with or without a leading "/"):
//  - "" or "/" is "index.html";
//  - an existing file is itself;
//  - a missing path whose last segment has no extension is a client-side
//    route and gets "index.html";
//  - anything else (a missing file, a bad escape, a ".." segment) is nullopt
//    (404).
std::optional<std::string> page_file_for_request(std::string_view request_path,
                                                 const std::function<bool(std::string_view)>& has_file);

}  // namespace stackmere::shell
