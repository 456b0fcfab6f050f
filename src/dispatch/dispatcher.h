// The command dispatcher: the one entry through which both transports (the
// window's bridge and serve mode) reach the 84 commands of the command table.
//
// A call is a command name plus the JSON text of one argument object; it is
// answered exactly once through its Responder, with a JSON value, raw bytes
// (the two speech commands) or a rejection text.
//
// Threading: invoke() may be called from any thread and returns at once.
// Synchronous commands run one at a time, in arrival order, on the
// dispatcher's own command thread; asynchronous commands run on its thread
// pool. Responders are called on those threads; transports hand the reply on
// to their own thread themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace stackmere {

struct AppState;
class LlmState;
class EventHub;
struct CommandSpec;

struct Reply {
  // JsonText is a JSON value already written as text (JsonTextWriter), for
  // a long list whose document would cost more to build than to write; the
  // transports send it as they send a Json reply's dump.
  enum class Kind { Json, JsonText, Bytes, Rejection };
  Kind kind = Kind::Json;
  Json value;                  // Kind::Json
  std::string text;            // Kind::JsonText: one whole JSON value
  std::vector<uint8_t> bytes;  // Kind::Bytes
  std::string rejection;       // Kind::Rejection: the text (sent to the page as one JSON string)
  // Sequence number of the last event emitted before this reply (EventHub);
  // the page's client delivers the reply only after that event.
  uint64_t event_seq = 0;

  static Reply json(Json value) { return Reply{Kind::Json, std::move(value), {}, {}, {}, 0}; }
  static Reply json_text(std::string text) { return Reply{Kind::JsonText, nullptr, std::move(text), {}, {}, 0}; }
  static Reply raw(std::vector<uint8_t> bytes) { return Reply{Kind::Bytes, nullptr, {}, std::move(bytes), {}, 0}; }
  static Reply reject(std::string text) { return Reply{Kind::Rejection, nullptr, {}, {}, std::move(text), 0}; }
};

using Responder = std::function<void(Reply)>;

// The two managed states the setup hook opens and every command may share.
// Owned by start-up for the life of the process.
struct AppStates {
  std::shared_ptr<AppState> state;
  std::shared_ptr<LlmState> llm;
  // Makes every running model request stop at its next check (see AppContext).
  std::function<void()> cancel_running;
};

// The states every command may be handed. Owned by start-up for the life of
// the process. All three must be set before a Dispatcher is built.
struct AppContext {
  std::shared_ptr<AppState> state;
  std::shared_ptr<LlmState> llm;
  EventHub* events = nullptr;
  // Called as the dispatcher ends, before it waits for the calls still
  // running (the synchronous one and the asynchronous ones), so that none of
  // them (a model that streams for minutes or never answers, a gigabyte's
  // import) keeps the program alive after its window has closed. May be
  // empty.
  std::function<void()> cancel_running;
};

class Dispatcher {
 public:
  // Serves `table` (the program's is app/command_table.h; tests hand in
  // bodies of their own), which must outlive the dispatcher. `async_threads`
  // sizes the pool of asynchronous commands. Starts the command thread and
  // the pool.
  Dispatcher(AppContext context, std::span<const CommandSpec> table, unsigned async_threads = 4);
  // Stops accepting calls, lets the running synchronous command finish, drops
  // queued calls of both kinds without answering them, and waits for
  // asynchronous bodies already running (they are answered).
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Queues the call. Every name of the command table is answered through
  // `respond`; any other name is answered at once with the rejection
  // "Command {} not found". `args_json` is the argument object's JSON text
  // (empty text counts as {}); the call keeps it (moved in, not copied: it may
  // carry an image of many megabytes) until its arguments are read.
  void invoke(std::string_view name, std::string args_json, Responder respond);

  // Runs one call and waits for its reply: for tests and benchmarks. Must not
  // be called from inside a command body (a synchronous one would wait on
  // its own thread). A call dropped by a stopping dispatcher answers a
  // rejection saying so.
  Reply call(std::string_view name, std::string_view args_json);

  const AppContext& context() const { return context_; }

 private:
  struct Impl;
  AppContext context_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stackmere
