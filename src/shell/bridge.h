// The command bridge between the page and the backend: the script-message
// handler "stackmere" with replies. The page posts one string (the JSON text
// {"cmd", "args"}); the bridge answers one string (the envelope of
// bridge_protocol.h) exactly once per call.
//
// Ordinary commands go to the Dispatcher; their replies come back on worker
// threads and are handed to the main thread through the UI queue. Calls named
// "__..." are the shell's own (event sequence, dialogs, full-screen) and are
// answered here. Calls that arrive before attach() wait in arrival order.
// Only the app's own page is served: when the view shows anything else, the
// call is rejected and nothing runs.
//
// Ownership: the bridge registers the handler on the view's user-content
// manager and unregisters it (and disconnects its signal) when destroyed.
// Not copyable or movable.
//
// Threading: construct, attach and destroy on the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>

#include "shell/bridge_protocol.h"

namespace stackmere {
class Dispatcher;
class EventHub;
}  // namespace stackmere

namespace stackmere::shell {

inline constexpr const char* kBridgeHandlerName = "stackmere";

class ReplyHandle;

class CommandBridge {
 public:
  // `window` is the dialogs' parent and the full-screen target.
  CommandBridge(WebKitWebView* view, GtkWindow* window);
  ~CommandBridge();
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // Starts serving: queued calls run now, in order. Both must outlive the
  // bridge's use of them (until detach() or destruction).
  void attach(Dispatcher* dispatcher, EventHub* hub);
  // Stops handing calls to the dispatcher (before it is destroyed); later
  // calls are rejected.
  void detach();

  // Whether the window is full-screen, as last reported by GTK.
  bool fullscreen() const { return fullscreen_; }

 private:
  struct Queued {
    BridgeMessage message;
    std::unique_ptr<ReplyHandle> reply;
  };

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  void serve(BridgeMessage message, std::unique_ptr<ReplyHandle> reply);
  void serve_builtin(const BridgeMessage& message, std::unique_ptr<ReplyHandle> reply);
  uint64_t last_seq() const;

  WebKitWebView* view_;
  GtkWindow* window_;
  WebKitUserContentManager* content_manager_;
  gulong message_handler_ = 0;
  gulong window_state_handler_ = 0;
  Dispatcher* dispatcher_ = nullptr;
  EventHub* hub_ = nullptr;
  bool attached_ = false;
  bool detached_ = false;
  bool fullscreen_ = false;
  std::deque<Queued> queued_;
};

}  // namespace stackmere::shell
