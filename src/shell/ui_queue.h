// UiQueue: the one way work reaches the GTK main thread. Worker threads (the
// dispatcher's command thread and pool, event emitters) post closures; the
// main loop runs them in the order they were posted, so an event emitted
// before a reply is always handed to the page before that reply.
//
// Threading: post() may be called from any thread, before or after the main
// loop runs. Closures run on the thread that owns the default GLib main
// context (the GTK main thread). Closures still queued when the process ends
// are dropped without running; their destructors run then.
#pragma once

#include <functional>

namespace stackmere::shell {

// Queues `task` to run on the main thread. Never blocks on the main thread.
void post_to_ui(std::function<void()> task);

// Runs every queued closure now (main thread only). Used at shutdown so
// closures that release WebKit objects run while those objects still exist.
void drain_ui_queue();

}  // namespace stackmere::shell
