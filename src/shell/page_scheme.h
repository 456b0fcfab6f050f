// The page scheme: stackmere://app/<path> serves the page's embedded build
// (lib/page_files.h) with exact content types and the page's
// content-security policy. Paths without an extension are client-side routes
// and get index.html; missing files are 404.
//
// Threading: main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace stackmere::shell {

// Registers the scheme on `context` as secure and CORS-enabled. Call once,
// before any page loads.
void register_page_scheme(WebKitWebContext* context);

}  // namespace stackmere::shell
