// Delivery of backend events to the page: every EventHub event is handed to
// the main thread and passed to the page's window.__stackmereEvent(seq, name,
// payload) as call arguments (never spliced into script text), in sequence
// order. `payload` is the event's JSON text.
//
// Ownership: subscribes on construction, unsubscribes on destruction; events
// still in the UI queue after that are dropped. Not copyable or movable.
//
// Threading: construct and destroy on the main thread; the hub may emit on
// any thread.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace stackmere {
class EventHub;
}

namespace stackmere::shell {

class PageEvents {
 public:
  PageEvents(WebKitWebView* view, EventHub& hub);
  ~PageEvents();
  PageEvents(const PageEvents&) = delete;
  PageEvents& operator=(const PageEvents&) = delete;

  struct Target;

 private:
  EventHub& hub_;
  int subscription_;
  std::shared_ptr<Target> target_;
};

}  // namespace stackmere::shell
