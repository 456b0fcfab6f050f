// Creation of the one web view and the web context behind it: the page and
// asset schemes, persistent website data (local storage survives restarts),
// the navigation lock (only the app's own pages load; nothing else opens),
// the trimmed context menu, and WebDriver automation when asked for.
//
// Threading: main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace stackmere::shell {

struct WebViewOptions {
  std::filesystem::path data_dir;   // empty when it could not be resolved: website data is then not kept
  bool automation = false;          // allow a WebDriver session to drive this view
  std::string product_name;         // reported to the automation session
  std::string version;
};

// A new web view (floating reference, as from webkit_web_view_new) with its
// own context and user-content manager. Nothing is loaded yet. Never fails.
WebKitWebView* create_web_view(const WebViewOptions& options);

// Stops the web view's own browser behaviour from taking key presses and
// menu items meant for the page: developer tools stay off in release builds
// and the context menu keeps only editing items. Safe to call more than
// once; does nothing for a null view.
void disable_browser_accelerator_keys(WebKitWebView* view);

}  // namespace stackmere::shell
