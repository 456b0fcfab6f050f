// See ui_queue.h. One mutex-guarded FIFO and at most one pending idle source:
// the first post into an empty queue schedules the drain, later posts only
// append. The lock is held for a push or a swap, never while a task runs.
#include "shell/ui_queue.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace stackmere::shell {
namespace {

struct Queue {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool drain_scheduled = false;
};

Queue& queue() {
  static Queue* instance = new Queue();  // never destroyed: workers may post during exit
  return *instance;
}

gboolean drain_once(gpointer) {
  drain_ui_queue();
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_ui(std::function<void()> task) {
  Queue& q = queue();
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.tasks.push_back(std::move(task));
    if (!q.drain_scheduled) {
      q.drain_scheduled = true;
      schedule = true;
    }
  }
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, drain_once, nullptr, nullptr);
}

void drain_ui_queue() {
  Queue& q = queue();
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.tasks.empty()) {
        q.drain_scheduled = false;
        return;
      }
      batch.swap(q.tasks);
    }
    for (auto& task : batch) task();
  }
}

}  // namespace stackmere::shell
