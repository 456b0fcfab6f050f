// Server-sent events for serve mode: the wire text of the messages, and the
// set of open event streams that every hub event fans out to.
//
// The page's EventSource gets first a `ready` message carrying the hub's
// sequence number at the moment it subscribed, then every later event with
// its sequence number as the message id. A stream never receives an event
// at or below its ready number, so an event is delivered once, and before
// any reply whose X-Stackmere-Event-Seq names it (the page waits for it).
//
// Threading: EventStreamSet is used on the serving thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "dispatch/event_hub.h"

namespace stackmere::serve {

// "event: ready\ndata: {\"seq\":N}\n\n"
std::string sse_ready_message(uint64_t seq);
// "id: SEQ\nevent: NAME\ndata: JSON\n\n" (the JSON on one line).
std::string sse_event_message(const Event& event);
// A comment line that keeps idle connections (and proxies) from timing out.
inline constexpr std::string_view kSseKeepAlive = ": keep-alive\n\n";

class EventStreamSet {
 public:
  // Takes a chunk of the stream's text; must only queue it for writing.
  using Writer = std::function<void(const std::string& chunk)>;

  // Adds a stream that has been sent the ready message for `ready_seq`.
  // Returns its id for remove().
  int add(uint64_t ready_seq, Writer writer);
  void remove(int id);

  // Writes `event` to every stream whose ready number is below its seq.
  void deliver(const Event& event);
  // Writes `chunk` to every stream.
  void broadcast(std::string_view chunk);

  bool empty() const { return streams_.empty(); }

 private:
  struct Stream {
    uint64_t ready_seq;
    Writer writer;
  };
  int next_id_ = 1;
  std::map<int, Stream> streams_;
};

}  // namespace stackmere::serve
