// See shell_app.h.
//
// Teardown order matters: when the window is destroyed, the helpers that hold
// GTK/WebKit handles (bridge, event delivery, file drops) go first, while
// those objects still exist; after the main loop ends the dispatcher is
// stopped (its dropped replies are released on this thread by draining the
// UI queue), then the states are released; from there on the process's end
// is bounded (base/bounded_exit.h).
#include "shell/shell_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bounded_exit.h"
#include "base/instance_lock.h"
#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "shell/bridge.h"
#include "shell/file_drop.h"
#include "shell/page_events.h"
#include "shell/ui_queue.h"
#include "shell/web_view.h"
#include "shell/window_placement.h"
#include "shell/window_state.h"

namespace stackmere::shell {
namespace {

// What the page runs before the window closes, and how long the window waits
// for it.
constexpr const char* kSettleBeforeClose = "return window.__stackmereClosing && window.__stackmereClosing();";
constexpr guint kSettleWaitMs = 2000;

// The work areas of the display's monitors now; none when there is no display.
std::vector<ScreenArea> screen_areas() {
  std::vector<ScreenArea> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return areas;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    if (area.width > 0 && area.height > 0) areas.push_back({area.x, area.y, area.width, area.height});
  }
  return areas;
}

class ShellApp {
 public:
  ShellApp(const AppConfig& config, const ShellOptions& options) : config_(config), options_(options) {}
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  int run(char* program_name);

 private:
  static void on_activate(GApplication*, gpointer self) { static_cast<ShellApp*>(self)->activate(); }
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self) { static_cast<ShellApp*>(self)->release_window_helpers(); }
  // window.close() from the page or an automation session closing its view.
  static void on_view_close(WebKitWebView*, gpointer self) { static_cast<ShellApp*>(self)->close_window(); }
  static gboolean on_stop_signal(gpointer self);

  void activate();
  void hand_over_to_next_launch();
  void on_second_instance();
  void create_main_window();
  void run_setup();
  void remember_geometry();
  void snapshot_state();
  void release_window_helpers();
  void close_window();
  void destroy_window();
  static void on_page_settled(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_settle_time_out(gpointer self);

  AppConfig config_;
  ShellOptions options_;
  GtkApplication* app_ = nullptr;
  GtkWindow* window_ = nullptr;  // "main"; null before creation and after destruction
  WebKitWebView* view_ = nullptr;
  std::filesystem::path data_dir_;
  std::unique_ptr<InstanceLock> instance_lock_;
  WindowState state_;
  bool window_created_ = false;
  bool state_final_ = false;  // snapshot taken at close; later events do not change it
  bool closing_ = false;      // the page was asked to settle; its answer or the time-out destroys the window
  guint settle_timer_ = 0;
  GCancellable* settle_cancel_ = nullptr;
  int exit_code_ = 0;

  std::optional<AppStates> started_;
  std::unique_ptr<EventHub> hub_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<CommandBridge> bridge_;
  std::unique_ptr<PageEvents> page_events_;
  std::unique_ptr<FileDrop> file_drop_;
};

int ShellApp::run(char* program_name) {
  app_ = gtk_application_new(config_.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);

  // Without a session bus the application cannot be unique; it then runs on
  // its own and the lock file keeps a second copy off the same data.
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
    g_clear_error(&error);
    g_application_set_flags(G_APPLICATION(app_), G_APPLICATION_NON_UNIQUE);
  }
  guint term = g_unix_signal_add(SIGTERM, on_stop_signal, this);
  guint interrupt = g_unix_signal_add(SIGINT, on_stop_signal, this);

  char* argv[] = {program_name, nullptr};  // our own flags are not GApplication's
  int status = g_application_run(G_APPLICATION(app_), 1, argv);
  g_source_remove(term);
  g_source_remove(interrupt);
  hand_over_to_next_launch();

  if (window_created_) {
    if (!state_final_) snapshot_state();
    if (!data_dir_.empty() && started_) {
      Status written = write_window_state(data_dir_ / kWindowStateFileName, state_);
      if (!written.ok()) std::fprintf(stderr, "could not save the window state: %s\n", written.error().message().c_str());
    }
  }
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
  release_window_helpers();
  dispatcher_.reset();  // stops its threads; unanswered calls are dropped
  drain_ui_queue();
  hub_.reset();
  started_.reset();  // the database is closed: every write has committed
  const int code = exit_code_ != 0 ? exit_code_ : status;
  // What is left (GApplication's release, the libraries' exit work) must
  // not keep a program without a window running.
  bound_remaining_exit(code);
  g_object_unref(app_);
  return code;
}

// From here on the process only ends: a launch that arrives now must start
// afresh rather than be handed to us, since we no longer show a window.
// The bus name goes at once (GApplication gives it up only when the
// application object is finalised, after the work still running has ended),
// and the lock file tells a launch that finds the lock held to wait for it.
void ShellApp::hand_over_to_next_launch() {
  if (instance_lock_) instance_lock_->mark_ending();
  // Only the launch that owns the name gives it up (a second launch has
  // handed itself over and owns nothing).
  if (!g_application_get_is_registered(G_APPLICATION(app_)) || g_application_get_is_remote(G_APPLICATION(app_))) return;
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
  if (bus == nullptr) return;
  GVariant* released = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "ReleaseName",
                                                   g_variant_new("(s)", config_.identifier.c_str()), nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (released != nullptr) g_variant_unref(released);
}

void ShellApp::activate() {
  if (window_created_) return on_second_instance();

  Result<std::filesystem::path> dir = options_.data_dir();
  if (dir.ok()) {
    data_dir_ = dir.value();
    bool held_elsewhere = false;
    instance_lock_ = InstanceLock::try_acquire(data_dir_, held_elsewhere);
    if (held_elsewhere) {
      std::fprintf(stderr, "%s is already running\n", config_.product_name.c_str());
      return;  // no window: the application ends
    }
  }
  create_main_window();
  run_setup();
}

// A later launch only brings the window forward: un-minimise, show, focus.
void ShellApp::on_second_instance() {
  if (window_ == nullptr) return;
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void ShellApp::create_main_window() {
  const WindowConfig& wc = config_.window;
  if (!data_dir_.empty()) state_ = read_window_state(data_dir_ / kWindowStateFileName);
  if (state_.width == WindowState{}.width && state_.height == WindowState{}.height) {
    state_.width = wc.width;
    state_.height = wc.height;
  }
  state_ = fit_to_screens(state_, screen_areas());

  window_ = GTK_WINDOW(gtk_application_window_new(app_));
  window_created_ = true;
  gtk_window_set_title(window_, wc.title.c_str());
  gtk_window_set_resizable(window_, wc.resizable ? TRUE : FALSE);
  GdkGeometry geometry{};
  geometry.min_width = wc.min_width;
  geometry.min_height = wc.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window_, state_.width, state_.height);
  if (state_.x && state_.y) {
    gtk_window_move(window_, *state_.x, *state_.y);
  } else {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_decorated(window_, state_.decorated ? TRUE : FALSE);
  if (state_.maximized) gtk_window_maximize(window_);
  if (state_.fullscreen) gtk_window_fullscreen(window_);

  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  WebViewOptions view_options{data_dir_, options_.automation, config_.product_name, config_.version};
  view_ = create_web_view(view_options);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  bridge_ = std::make_unique<CommandBridge>(view_, window_);
  webkit_web_view_load_uri(view_, (std::string(kAppOrigin) + "/" + wc.page).c_str());
  // A window saved as hidden is shown all the same: with no tray icon a
  // hidden window could never be brought back.
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void ShellApp::run_setup() {
  auto result = options_.open_states();
  if (auto* failure = std::get_if<std::string>(&result)) {
    std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", failure->c_str());
    exit_code_ = 1;
    close_window();
    return;
  }
  started_ = std::get<AppStates>(std::move(result));
  hub_ = std::make_unique<EventHub>();
  dispatcher_ = std::make_unique<Dispatcher>(AppContext{started_->state, started_->llm, hub_.get(), started_->cancel_running}, options_.commands);
  page_events_ = std::make_unique<PageEvents>(view_, *hub_);
  file_drop_ = std::make_unique<FileDrop>(GTK_WIDGET(view_), *hub_);
  if (window_ != nullptr) disable_browser_accelerator_keys(view_);
  bridge_->attach(dispatcher_.get(), hub_.get());
}

void ShellApp::remember_geometry() {
  if (window_ == nullptr || state_final_ || state_.maximized || state_.fullscreen) return;
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(window_, &width, &height);
  gtk_window_get_position(window_, &x, &y);
  if (width > 0 && height > 0) {
    state_.width = width;
    state_.height = height;
  }
  state_.x = x;
  state_.y = y;
}

void ShellApp::snapshot_state() {
  if (window_ == nullptr) return;
  remember_geometry();
  state_.visible = gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
  state_.decorated = gtk_window_get_decorated(window_) != FALSE;
  state_final_ = true;
}

gboolean ShellApp::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<ShellApp*>(self)->remember_geometry();
  return FALSE;
}

gboolean ShellApp::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self_ptr) {
  auto* self = static_cast<ShellApp*>(self_ptr);
  if (self->state_final_) return FALSE;
  self->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  self->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

gboolean ShellApp::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ShellApp*>(self)->close_window();
  return TRUE;  // the window goes once the page has settled; the application ends with it
}

gboolean ShellApp::on_stop_signal(gpointer self) {
  static_cast<ShellApp*>(self)->close_window();
  return G_SOURCE_CONTINUE;
}

// Closing asks the page first (window.__stackmereClosing, web/src/lib/
// window_closing.ts): it saves the field being typed in and the reading
// position it was about to save, and answers once its writes are answered,
// which the dispatcher would otherwise drop with the window. The window goes
// at that answer, or after kSettleWaitMs, so a page that hangs (or one that
// never loaded) cannot keep it open. A second close while waiting changes
// nothing.
void ShellApp::close_window() {
  if (window_ == nullptr) {
    g_application_quit(G_APPLICATION(app_));
    return;
  }
  if (closing_) return;
  if (view_ == nullptr || dispatcher_ == nullptr) return destroy_window();
  closing_ = true;
  settle_cancel_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(view_, kSettleBeforeClose, -1, nullptr, nullptr, nullptr, settle_cancel_,
                                                 on_page_settled, this);
  settle_timer_ = g_timeout_add(kSettleWaitMs, on_settle_time_out, this);
}

void ShellApp::on_page_settled(GObject* view, GAsyncResult* result, gpointer self) {
  // A failure (the page not loaded, or without the function) closes too;
  // a cancelled call means the window has gone already.
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  if (!cancelled) static_cast<ShellApp*>(self)->destroy_window();
}

gboolean ShellApp::on_settle_time_out(gpointer self_ptr) {
  auto* self = static_cast<ShellApp*>(self_ptr);
  self->settle_timer_ = 0;
  self->destroy_window();
  return G_SOURCE_REMOVE;
}

// Runs once: from the page's answer, the time-out or straight from a close
// that does not ask; later calls find no window.
void ShellApp::destroy_window() {
  if (settle_timer_ != 0) g_source_remove(settle_timer_);
  settle_timer_ = 0;
  if (settle_cancel_ != nullptr) {
    g_cancellable_cancel(settle_cancel_);
    g_clear_object(&settle_cancel_);
  }
  if (window_ == nullptr) return;
  snapshot_state();
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void ShellApp::release_window_helpers() {
  file_drop_.reset();
  page_events_.reset();
  if (bridge_) bridge_->detach();
  bridge_.reset();
  window_ = nullptr;
  view_ = nullptr;
}

}  // namespace

int run_window_app(const AppConfig& config, const ShellOptions& options) {
  ShellApp app(config, options);
  static char program_name[] = "stackmere";
  return app.run(program_name);
}

}  // namespace stackmere::shell
