// See web_view.h.
#include "shell/web_view.h"

#include <string_view>

#include "shell/asset_scheme.h"
#include "shell/back_tab_key.h"
#include "shell/bridge_protocol.h"
#include "shell/page_scheme.h"

namespace stackmere::shell {
namespace {

// Which URIs a frame may navigate to: the app's pages, and the blank and
// blob documents the page itself makes for frames.
bool navigation_allowed(std::string_view uri) {
  if (is_app_origin_uri(uri)) return true;
  // These two must match exactly, so about:blank with anything appended is refused.
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  constexpr std::string_view kAppBlob = "blob:stackmere://app/";
  return uri.substr(0, kAppBlob.size()) == kAppBlob;
}

// Returning TRUE tells WebKit the decision has been made here, by use or ignore; FALSE leaves it
// to WebKit's default handling. Each branch that returns TRUE must therefore have settled the
// decision first.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A request without a URI is refused like a foreign one, and the null test must come first
      // because a string_view cannot be built from null.
      if (uri != nullptr && navigation_allowed(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);  // dropped files, links out: never navigate away
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);  // the app has one window
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);  // no downloads
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// This is an allow list: an action not named here, including one a later WebKit adds, is left out
// of the menu until it is listed.
bool is_editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return true;
    default:
      return false;
  }
}

// Keeps only editing items (no Back, Reload, Inspect, Open Link); shows no
// menu when nothing but separators is left.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // Removing an item changes the menu's own list, so the loop walks a shallow copy whose links
  // stay intact. Freeing the copy releases only its nodes, not the items.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it != nullptr; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    if (!is_editing_action(action)) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  bool any_real = false;
  // The list is fetched again because the removals above have changed it.
  for (GList* it = webkit_context_menu_get_items(menu); it != nullptr; it = it->next) {
    if (!webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(it->data))) any_real = true;
  }
  // For this signal TRUE suppresses the menu and FALSE lets WebKit show it with the items that are
  // left.
  return any_real ? FALSE : TRUE;
}

// Answering null means no view is made for a page's request to open a window, a second barrier
// behind the new-window case in on_decide_policy.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Holds its own copies of the strings because the session starts after create_web_view has
// returned, when the options may be gone. The view pointer carries no reference.
struct AutomationTarget {
  WebKitWebView* view;
  std::string product_name;
  std::string version;
};

// Hands the session the existing view instead of making one. That view must have been built with
// is-controlled-by-automation set, which create_web_view does under the same option.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer user_data) {
  return static_cast<AutomationTarget*>(user_data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer user_data) {
  auto* target = static_cast<AutomationTarget*>(user_data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, target->product_name.c_str());
  // The zeros stand in for parts that sscanf does not reach: "1.4" gives 1, 4, 0, and "2.5.1-rc"
  // gives 2, 5, 1 because reading stops at the dash.
  guint64 major = 0, minor = 0, micro = 0;
  sscanf(target->version.c_str(), "%lu.%lu.%lu", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), target);
}

WebKitWebContext* create_context(const WebViewOptions& options) {
  WebKitWebsiteDataManager* data_manager = nullptr;
  // With a data directory of /x, site data goes to /x/webview/data and the cache to
  // /x/webview/cache. With none, the ephemeral manager keeps everything in memory, so nothing
  // outlasts the process.
  if (!options.data_dir.empty()) {
    std::filesystem::path base = options.data_dir / "webview";
    std::string data = (base / "data").string();
    std::string cache = (base / "cache").string();
    data_manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                   cache.c_str(), nullptr);
  } else {
    data_manager = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  // The context holds its own reference to the manager, so only the local one is dropped here.
  g_object_unref(data_manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Both schemes are registered before any view exists on this context, so the first page load can
  // already be served.
  register_page_scheme(context);
  register_asset_scheme(context, options.data_dir);
  return context;
}

}  // namespace

WebKitWebView* create_web_view(const WebViewOptions& options) {
  WebKitWebContext* context = create_context(options);
  if (options.automation) webkit_web_context_set_automation_allowed(context, TRUE);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
  // The context and content manager can be set only at construction, hence g_object_new with
  // properties. The new widget has a floating reference, which the container it is placed in takes
  // over.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", content_manager, "is-controlled-by-automation",
                                            options.automation ? TRUE : FALSE, nullptr));
  // The view keeps its own references to both objects, so the local ones can go.
  g_object_unref(content_manager);
  g_object_unref(settings);
  // Must follow construction, since it changes the settings object it reads back from the view.
  disable_browser_accelerator_keys(view);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  back_tab_key::install(GTK_WIDGET(view));

  if (options.automation) {
    // The signal connection owns this object: the destroy callback below deletes it when the
    // handler is disconnected or the context goes away, so nothing else may free it.
    auto* target = new AutomationTarget{view, options.product_name, options.version};
    g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started), target,
                          [](gpointer data, GClosure*) { delete static_cast<AutomationTarget*>(data); },
                          GConnectFlags(0));
  }
  // The context is kept for the life of the process (there is one view).
  return view;
}

void disable_browser_accelerator_keys(WebKitWebView* view) {
  if (view == nullptr) return;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (settings == nullptr) return;
#ifdef NDEBUG
  // Only one branch is compiled, so the web inspector is available in builds without NDEBUG and
  // off in those with it.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  webkit_settings_set_enable_caret_browsing(settings, FALSE);
}

}  // namespace stackmere::shell
