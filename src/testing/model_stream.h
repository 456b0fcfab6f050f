// Pieces of a streamed chat completion as the fake model endpoint sends
// them, and a log of the events a command emits while it runs, so a test can
// script an answer and wait for what reached the page.
//
// Threading: EventLog is filled on whichever thread emits and read from the
// test's thread; one mutex guards it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "dispatch/event_hub.h"
#include "testing/fake_model_server.h"

namespace stackmere::testing {

// Where the fake model server takes chat completions.
inline constexpr const char* kChatPath = "/v1/chat/completions";

// One server-sent event carrying a piece of answer text.
std::string stream_delta(const std::string& content);
// One server-sent event with no text and the given finish reason.
std::string stream_finish(const std::string& reason);
inline constexpr const char* kStreamDone = "data: [DONE]\n\n";
// A whole streamed answer: one event per piece, then [DONE].
CannedReply streamed_answer(const std::vector<std::string>& pieces,
                            const std::optional<std::string>& finish_reason = std::nullopt);

// Collects the payloads of one event name from the moment it is made.
class EventLog {
 public:
  EventLog(EventHub& hub, std::string event_name);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  std::vector<Json> payloads();
  // Waits until `count` payloads have arrived. The bound only keeps a broken
  // run from hanging; nothing measures time.
  bool wait_for(size_t count);

 private:
  EventHub& hub_;
  std::string name_;
  int id_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Json> payloads_;
};

}  // namespace stackmere::testing
