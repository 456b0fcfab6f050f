// See event_hub.h.
#include "dispatch/event_hub.h"

#include <algorithm>

namespace stackmere {

// Numbers events and hands them to subscribers under one mutex, so once unsubscribe returns, that
// subscriber is not running and will not be called again, and what it captured may be destroyed.
// An unknown id is ignored.
int EventHub::subscribe(Subscriber subscriber) {
  std::lock_guard<std::mutex> lock(mutex_);
  int id = next_id_++;
  subscribers_.emplace_back(id, std::move(subscriber));
  return id;
}

void EventHub::unsubscribe(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(subscribers_, [id](const auto& entry) { return entry.first == id; });
}

void EventHub::emit(const std::string& name, const Json& payload) {
  std::lock_guard<std::mutex> lock(mutex_);
  Event event{++seq_, name, payload};
  for (auto& [id, subscriber] : subscribers_) subscriber(event);
}

uint64_t EventHub::last_seq() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seq_;
}

}  // namespace stackmere
