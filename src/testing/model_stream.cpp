// See model_stream.h.
#include "testing/model_stream.h"

#include <chrono>

namespace stackmere::testing {

// Scripts the server-sent events of a streamed answer and records the hub events that result.
// streamed_answer puts the deltas first, then the optional finish event, then the end marker, each
// as its own piece. EventLog appends on the emitting thread and wakes wait_for under the same
// mutex.
std::string stream_delta(const std::string& content) {
  Json chunk = {{"choices", Json::array({{{"delta", {{"content", content}}}, {"finish_reason", nullptr}}})}};
  return "data: " + chunk.dump() + "\n\n";
}

std::string stream_finish(const std::string& reason) {
  Json chunk = {{"choices", Json::array({{{"delta", Json::object()}, {"finish_reason", reason}}})}};
  return "data: " + chunk.dump() + "\n\n";
}

CannedReply streamed_answer(const std::vector<std::string>& pieces, const std::optional<std::string>& finish_reason) {
  std::vector<std::string> events;
  for (const std::string& piece : pieces) events.push_back(stream_delta(piece));
  if (finish_reason) events.push_back(stream_finish(*finish_reason));
  events.push_back(kStreamDone);
  return CannedReply::chunked(std::move(events));
}

EventLog::EventLog(EventHub& hub, std::string event_name) : hub_(hub), name_(std::move(event_name)) {
  // Subscribing in the body means the mutex and the list already exist if an event arrives at
  // once.
  id_ = hub_.subscribe([this](const Event& event) {
    if (event.name != name_) return;
    std::lock_guard lock(mutex_);
    payloads_.push_back(event.payload);
    arrived_.notify_all();
  });
}

EventLog::~EventLog() { hub_.unsubscribe(id_); }

std::vector<Json> EventLog::payloads() {
  std::lock_guard lock(mutex_);
  return payloads_;
}

bool EventLog::wait_for(size_t count) {
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so payloads that came earlier count; false means 30
  // seconds passed without enough.
  return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return payloads_.size() >= count; });
}

}  // namespace stackmere::testing
