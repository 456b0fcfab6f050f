// The program's log: records with a level, a target (the module that wrote
// them, such as "app_lib::db") and a text. Records go to one process-wide
// sink. By default there is no sink and records are dropped; with the
// environment variable STACKMERE_LOG=1 they are printed to stderr. Tests
// install a capture sink with log::Capture to check what was written.
//
// What this file deliberately does not do: filter by level or target, format
// times, or write files.
//
// Threading: any thread may log. The sink is called under the log's own
// mutex, so a sink must not log itself; the mutex is held only for the call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stackmere::log {

enum class Level { Info, Warn, Error };

struct Record {
  Level level;
  std::string target;
  std::string text;
};

using Sink = std::function<void(const Record&)>;

// Writes one record to the current sink (none: dropped).
void info(std::string_view target, std::string_view text);
void warn(std::string_view target, std::string_view text);
void error(std::string_view target, std::string_view text);

// Replaces the sink (an empty function drops records) and returns the one it
// replaced.
Sink set_sink(Sink sink);

// While alive, every record is collected in `records()` instead of going to
// the previous sink, which is put back on destruction. Not nestable across
// threads; meant for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // A copy of what was written so far, oldest first.
  std::vector<Record> records() const;
  // The texts of the records written under `target`, oldest first.
  std::vector<std::string> texts(std::string_view target) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Sink previous_;
};

}  // namespace stackmere::log
