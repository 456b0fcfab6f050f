// See event_stream.h.
#include "serve/event_stream.h"

#include <vector>

#include "base/json.h"

namespace stackmere::serve {
namespace {

// A field value may not hold a line break: it would end the field early.
std::string single_line(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

std::string sse_ready_message(uint64_t seq) {
  return "event: ready\ndata: {\"seq\":" + std::to_string(seq) + "}\n\n";
}

std::string sse_event_message(const Event& event) {
  // dump_json writes no line breaks (strings escape them), so one data line holds it.
  return "id: " + std::to_string(event.seq) + "\nevent: " + single_line(event.name) +
         "\ndata: " + dump_json(event.payload) + "\n\n";
}

int EventStreamSet::add(uint64_t ready_seq, Writer writer) {
  int id = next_id_++;
  streams_.emplace(id, Stream{ready_seq, std::move(writer)});
  return id;
}

void EventStreamSet::remove(int id) { streams_.erase(id); }

void EventStreamSet::deliver(const Event& event) {
  std::string message = sse_event_message(event);
  // A writer may close its stream (a failed write) and so remove it: walk a copy.
  std::vector<Writer> targets;
  for (const auto& [id, stream] : streams_) {
    if (event.seq > stream.ready_seq) targets.push_back(stream.writer);
  }
  for (auto& writer : targets) writer(message);
}

void EventStreamSet::broadcast(std::string_view chunk) {
  std::string text(chunk);
  std::vector<Writer> targets;
  for (const auto& [id, stream] : streams_) targets.push_back(stream.writer);
  for (auto& writer : targets) writer(text);
}

}  // namespace stackmere::serve
