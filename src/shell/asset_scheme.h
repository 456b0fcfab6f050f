// The asset scheme: asset://localhost/<percent-encoded absolute path> lets
// the page load the user's stored documents, covers and excerpt images, and
// nothing else (the scope is decided by lib/asset_scope.h). Byte ranges are
// honoured so the PDF renderer can read large files piecewise; files are
// streamed from disk, never read whole.
//
// Threading: main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

namespace stackmere::shell {

inline constexpr std::string_view kAssetScheme = "asset";

// Registers the scheme on `context` (as secure and CORS-enabled) answering
// from `data_dir`. Call once, before any page loads.
void register_asset_scheme(WebKitWebContext* context, const std::filesystem::path& data_dir);

// The encoded absolute path of an asset URI ("asset://localhost/%2Fa%2Fb"
// gives "%2Fa%2Fb"; an unencoded "asset://localhost/a/b" gives "/a/b"),
// without query or fragment; empty when the URI is not an asset URI of
// localhost. Pure.
std::string asset_encoded_path(std::string_view uri);

}  // namespace stackmere::shell
