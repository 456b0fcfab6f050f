// See bridge.h.
//
// No JavaScriptCore value is ever made here. WebKit reads every message into
// one shared context of the UI process and drops that context after ten idle
// seconds, making a new one for the next message; a reply value built later
// (a dialog left open, the indexing of a large book, calls queued behind it)
// in the context its message came in was built in a context WebKit no longer
// uses, and serialising it put its strings into the atom table of a virtual
// machine other than the one current, which later crashed the UI process
// hashing or comparing a freed string. So every envelope goes back through
// the reply's error channel, which carries plain text and makes no value in
// this process; the page's window transport reads the envelope from there
// (web/src/ipc/window_transport.ts).
//
// Reply lifetime: a ReplyHandle owns one WebKitScriptMessageReply and may
// only be touched on the main thread. For a dispatched call, the responder
// (which runs on a worker) holds the handle through a CrossThreadReply whose
// destructor hands the handle back to the main thread, so a responder the
// dispatcher drops unanswered (shutdown) still releases the WebKit object
// there, and the page's promise is settled by WebKit instead of leaking.
#include "shell/bridge.h"

#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "shell/dialog_options.h"
#include "shell/dialogs.h"
#include "shell/ui_queue.h"

namespace stackmere::shell {

class ReplyHandle {
 public:
  explicit ReplyHandle(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}
  ~ReplyHandle() {
    if (reply_ != nullptr) webkit_script_message_reply_unref(reply_);
  }
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;

  // Answers the call with `envelope` (JSON text, so it holds no NUL); later
  // calls do nothing.
  void send(const std::string& envelope) {
    if (reply_ == nullptr) return;
    webkit_script_message_reply_return_error_message(reply_, envelope.c_str());
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }

 private:
  WebKitScriptMessageReply* reply_;
};

namespace {

struct CrossThreadReply {
  explicit CrossThreadReply(std::unique_ptr<ReplyHandle> reply) : handle(reply.release()) {}
  ~CrossThreadReply() {
    ReplyHandle* owned = handle;
    post_to_ui([owned] { delete owned; });
  }
  ReplyHandle* handle;  // touched only on the main thread
};

const char* const kNotAppPage = "bridge calls are only accepted from the app's own page";
const char* const kNotReady = "the application is shutting down";

}  // namespace

CommandBridge::CommandBridge(WebKitWebView* view, GtkWindow* window)
    : view_(view), window_(window), content_manager_(webkit_web_view_get_user_content_manager(view)) {
  g_object_ref(content_manager_);
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandlerName;
  message_handler_ = g_signal_connect(content_manager_, signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_, kBridgeHandlerName,
                                                                         nullptr);
  window_state_handler_ = g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
}

CommandBridge::~CommandBridge() {
  g_signal_handler_disconnect(content_manager_, message_handler_);
  g_signal_handler_disconnect(window_, window_state_handler_);
  webkit_user_content_manager_unregister_script_message_handler(content_manager_, kBridgeHandlerName);
  g_object_unref(content_manager_);
  for (Queued& queued : queued_) queued.reply->send(error_envelope(0, kNotReady));
}

void CommandBridge::attach(Dispatcher* dispatcher, EventHub* hub) {
  dispatcher_ = dispatcher;
  hub_ = hub;
  attached_ = true;
  std::deque<Queued> waiting;
  waiting.swap(queued_);
  for (Queued& queued : waiting) serve(std::move(queued.message), std::move(queued.reply));
}

void CommandBridge::detach() {
  detached_ = true;
  dispatcher_ = nullptr;
  hub_ = nullptr;
}

uint64_t CommandBridge::last_seq() const { return hub_ != nullptr ? hub_->last_seq() : 0; }

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self_ptr) {
  auto* self = static_cast<CommandBridge*>(self_ptr);
  auto handle = std::make_unique<ReplyHandle>(reply);

  const char* page_uri = webkit_web_view_get_uri(self->view_);
  if (page_uri == nullptr || !is_app_origin_uri(page_uri)) {
    handle->send(error_envelope(self->last_seq(), kNotAppPage));
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    handle->send(error_envelope(self->last_seq(), "invalid bridge message: expected one JSON string"));
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  std::string error;
  std::optional<BridgeMessage> message = parse_bridge_message(text != nullptr ? text : "", error);
  g_free(text);
  if (!message) {
    handle->send(error_envelope(self->last_seq(), error));
    return TRUE;
  }
  if (self->detached_) {
    handle->send(error_envelope(self->last_seq(), kNotReady));
  } else if (!self->attached_) {
    self->queued_.push_back({std::move(*message), std::move(handle)});
  } else {
    self->serve(std::move(*message), std::move(handle));
  }
  return TRUE;
}

gboolean CommandBridge::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self_ptr) {
  auto* self = static_cast<CommandBridge*>(self_ptr);
  self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void CommandBridge::serve(BridgeMessage message, std::unique_ptr<ReplyHandle> reply) {
  if (message.cmd.rfind("__", 0) == 0) return serve_builtin(message, std::move(reply));
  if (dispatcher_ == nullptr) return reply->send(error_envelope(last_seq(), kNotReady));

  auto holder = std::make_shared<CrossThreadReply>(std::move(reply));
  dispatcher_->invoke(message.cmd, std::move(message.args), [holder](Reply answer) {
    // Serialised here, on the worker, so a large reply does not stall the UI.
    auto envelope = std::make_shared<std::string>(reply_envelope(answer));
    post_to_ui([holder, envelope] { holder->handle->send(*envelope); });
  });
}

void CommandBridge::serve_builtin(const BridgeMessage& message, std::unique_ptr<ReplyHandle> reply) {
  const std::string& cmd = message.cmd;
  if (cmd == "__event_seq") {
    uint64_t seq = last_seq();
    return reply->send(value_envelope(seq, Json(seq)));
  }
  if (cmd == "__window_is_fullscreen") return reply->send(value_envelope(last_seq(), Json(fullscreen_)));
  if (cmd == "__window_set_fullscreen") {
    Json args = message.args_object();
    auto it = args.find("fullscreen");
    if (it == args.end() || !it->is_boolean()) {
      return reply->send(error_envelope(last_seq(), "invalid args `fullscreen` for command `__window_set_fullscreen`: expected a boolean"));
    }
    if (it->get<bool>()) {
      gtk_window_fullscreen(window_);
    } else {
      gtk_window_unfullscreen(window_);
    }
    return reply->send(value_envelope(last_seq(), Json(nullptr)));
  }
  if (cmd == "__dialog_open" || cmd == "__dialog_save") {
    std::string error;
    std::optional<DialogOptions> options = parse_dialog_options(message.args_object(), error);
    if (!options) return reply->send(error_envelope(last_seq(), error));
    // The answer may come after the bridge is gone; the hub outlives the
    // main loop, and dialogs only answer while it runs.
    auto shared_reply = std::shared_ptr<ReplyHandle>(reply.release());
    EventHub* hub = hub_;
    auto done = [shared_reply, hub](Json answer) {
      shared_reply->send(value_envelope(hub != nullptr ? hub->last_seq() : 0, answer));
    };
    if (cmd == "__dialog_open") {
      show_open_dialog(window_, *options, std::move(done));
    } else {
      show_save_dialog(window_, *options, std::move(done));
    }
    return;
  }
  reply->send(error_envelope(last_seq(), "Command " + cmd + " not found"));
}

}  // namespace stackmere::shell
