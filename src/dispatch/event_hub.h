// EventHub: where command bodies emit events for the page ("llm-delta",
// "llm-embed-progress"), and where a transport (the window's bridge or serve
// mode) picks them up.
//
// Every event gets the next sequence number. A command's reply carries the
// sequence number of the last event emitted before it, and the page's client
// holds the reply back until it has seen that event: so every event a command
// emits reaches the page before that command's answer, whatever the transport.
//
// Threading: emit() may be called from any thread; subscribers are called on
// the emitting thread, in sequence order, under the hub's lock, and must only
// queue the event (never call back into the hub or take the database mutex).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"

namespace stackmere {

struct Event {
  uint64_t seq;
  std::string name;
  Json payload;
};

class EventHub {
 public:
  using Subscriber = std::function<void(const Event&)>;

  // Returns an id for unsubscribe().
  int subscribe(Subscriber subscriber);
  void unsubscribe(int id);

  // Assigns the next sequence number and hands the event to every subscriber.
  void emit(const std::string& name, const Json& payload);

  // The sequence number of the most recent event (0 before any).
  uint64_t last_seq() const;

 private:
  mutable std::mutex mutex_;
  uint64_t seq_ = 0;
  int next_id_ = 1;
  std::vector<std::pair<int, Subscriber>> subscribers_;
};

}  // namespace stackmere
