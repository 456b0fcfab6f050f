// The process-wide log sink and the capture used by tests; see log.h.
#include "base/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace stackmere::log {
namespace {

// Passes log records to a single sink kept with its mutex in one shared State. The public calls
// all go through write, which holds the mutex while it looks at the sink and runs it, so records
// reach the sink one at a time. Capture swaps its own sink in through set_sink and puts the former
// one back when it ends.
const char* level_name(Level level) {
  switch (level) {
    case Level::Info: return "INFO";
    case Level::Warn: return "WARN";
    case Level::Error: return "ERROR";
  }
  return "?";
}

// Runs once, when the state is first used, so later changes to the variable have no effect. Values
// other than exactly "1" leave the sink empty.
Sink initial_sink() {
  const char* flag = std::getenv("STACKMERE_LOG");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return {};
  return [](const Record& r) {
    std::fprintf(stderr, "[%s %s] %s\n", level_name(r.level), r.target.c_str(), r.text.c_str());
    std::fflush(stderr);
  };
}

struct State {
  std::mutex mutex;
  Sink sink = initial_sink();
};

State& state() {
  static State s;
  return s;
}

void write(Level level, std::string_view target, std::string_view text) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.mutex);
  // Checked before the Record is built, so a dropped record costs no string copies.
  if (!s.sink) return;
  s.sink(Record{level, std::string(target), std::string(text)});
}

}  // namespace

void info(std::string_view target, std::string_view text) { write(Level::Info, target, text); }
void warn(std::string_view target, std::string_view text) { write(Level::Warn, target, text); }
void error(std::string_view target, std::string_view text) { write(Level::Error, target, text); }

Sink set_sink(Sink sink) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.mutex);
  std::swap(s.sink, sink);
  return sink;
}

struct Capture::Shared {
  mutable std::mutex mutex;
  std::vector<Record> records;
};

Capture::Capture() : shared_(std::make_shared<Shared>()) {
  // The sink captures this shared pointer and not the Capture, so the list lives as long as the
  // sink does.
  std::shared_ptr<Shared> shared = shared_;
  previous_ = set_sink([shared](const Record& r) {
    std::lock_guard<std::mutex> hold(shared->mutex);
    shared->records.push_back(r);
  });
}

// Captures must end in the reverse order of their making, as each puts back the sink it found.
Capture::~Capture() { set_sink(std::move(previous_)); }

std::vector<Record> Capture::records() const {
  std::lock_guard<std::mutex> hold(shared_->mutex);
  return shared_->records;
}

std::vector<std::string> Capture::texts(std::string_view target) const {
  std::vector<std::string> out;
  for (const Record& r : records()) {
    if (r.target == target) out.push_back(r.text);
  }
  return out;
}

}  // namespace stackmere::log
