// TestApp: a whole application for command tests, without the window: a
// temporary data directory, the real database opener with every migration,
// AppState, LlmState, an EventHub and the Dispatcher serving the command
// table. Tests call commands by name with JSON arguments, as the page does.
//
//   TestApp app;
//   Json notebook = app.ok("create_notebook", {{"title", "Physics"}});
//   EXPECT_EQ(app.rejected("get_document", {{"id", "x"}}), "not found: document x");
//
// What this file deliberately does not do: fake outside services. Tests that
// need a model endpoint or a web service start their own on 127.0.0.1.
//
// Threading: use from the test's thread. Calls run on the dispatcher's
// threads exactly as in the program; each helper waits for its reply.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "db/app_state.h"
#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"

namespace stackmere::testing {

class TestApp {
 public:
  // Makes a fresh directory under /tmp (XDG_DATA_HOME points at it while the
  // TestApp lives; the data directory is its "com.stackmere.app" folder) and
  // opens stackmere.db there. Throws std::runtime_error, which fails the
  // test, when the database cannot be opened.
  TestApp();
  // The same with the fresh directory made inside `parent` (a small file
  // system of a test, say) rather than under /tmp.
  explicit TestApp(const std::filesystem::path& parent);
  // Stops the dispatcher, closes the database and removes the directory.
  ~TestApp();
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  // One call, waiting for its reply.
  Reply call(std::string_view name, const Json& args = Json::object());
  // The same with the argument object's raw text (for malformed or
  // duplicate-key bodies).
  Reply call_text(std::string_view name, std::string_view args_json);

  // One call without waiting: the future holds the reply once it comes, or
  // is broken when a stopping dispatcher dropped the call unanswered.
  std::future<Reply> start(std::string_view name, const Json& args = Json::object());

  // The JSON value of a call; the test fails (with the rejection text) unless
  // the reply is JSON. Answers null then.
  Json ok(std::string_view name, const Json& args = Json::object());
  // The rejection text of a call; the test fails unless it was rejected.
  std::string rejected(std::string_view name, const Json& args = Json::object());
  // The raw bytes of a call; the test fails unless the reply is bytes.
  std::vector<uint8_t> bytes(std::string_view name, const Json& args = Json::object());

  // Ends the dispatcher as the program's end does: running work is told to
  // stop and waited for, queued calls are dropped. Afterwards only state(),
  // llm() and data_dir() may be used.
  void end_program();

  AppState& state() { return *state_; }
  LlmState& llm() { return *llm_; }
  EventHub& events() { return *events_; }
  Dispatcher& dispatcher() { return *dispatcher_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  std::filesystem::path root_;      // the temporary folder, removed at the end
  std::filesystem::path data_dir_;  // root_/com.stackmere.app
  std::optional<std::string> saved_xdg_;
  std::unique_ptr<EventHub> events_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<LlmState> llm_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

// A short text of a reply for failure messages.
std::string describe(const Reply& reply);

}  // namespace stackmere::testing
