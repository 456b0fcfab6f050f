// See page_events.h.
#include "shell/page_events.h"

#include "base/json.h"
#include "dispatch/event_hub.h"
#include "shell/ui_queue.h"

namespace stackmere::shell {

// Carries hub events to the page's script. The subscriber made in the constructor turns an event
// into JSON text and queues a task, which calls deliver on the main thread. Tasks hold only a weak
// pointer to this struct, so they neither keep it alive nor touch a view that PageEvents has let
// go.
struct PageEvents::Target {
  WebKitWebView* view;  // main thread only; null once PageEvents is gone
};

namespace {

// The names seq, name and payload must match the dictionary keys built in deliver. The && makes
// the call a no-op while the page has not defined the function.
constexpr const char* kDeliverEvent = "window.__stackmereEvent && window.__stackmereEvent(seq, name, payload)";

void on_delivered(GObject* view, GAsyncResult* result, gpointer) {
  // A page that is not listening yet (still loading) is not an error.
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) g_object_unref(value);
}

void deliver(WebKitWebView* view, uint64_t seq, const std::string& name, const std::string& payload) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "seq", g_variant_new_int64(static_cast<gint64>(seq)));
  g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  webkit_web_view_call_async_javascript_function(view, kDeliverEvent, -1, g_variant_builder_end(&builder), nullptr,
                                                 nullptr, nullptr, on_delivered, nullptr);
}

}  // namespace

PageEvents::PageEvents(WebKitWebView* view, EventHub& hub)
    : hub_(hub), target_(std::make_shared<Target>(Target{view})) {
  std::weak_ptr<Target> weak = target_;
  subscription_ = hub_.subscribe([weak](const Event& event) {
    // Under the hub's lock: serialise and queue only.
    auto payload = std::make_shared<std::string>(dump_json(event.payload));
    // The text sits behind a shared pointer, so copying the task does not copy the payload.
    post_to_ui([weak, seq = event.seq, name = event.name, payload] {
      auto target = weak.lock();
      if (target && target->view != nullptr) deliver(target->view, seq, name, *payload);
    });
  });
}

PageEvents::~PageEvents() {
  hub_.unsubscribe(subscription_);
  // A queued task then finds a null view or an expired pointer, and delivers nothing in either
  // case.
  target_->view = nullptr;
}

}  // namespace stackmere::shell
