// The dispatcher: name matching, argument rejection before a body runs, the
// order of synchronous calls, asynchronous calls answered after invoke has
// returned, and every reply carrying the sequence number of the events its
// body emitted. The first group runs small bodies of its own; the second
// serves the real command table through TestApp.
#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/command_table.h"
#include "db/app_state.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

// --- Bodies of a small test table ------------------------------------------

std::mutex g_order_mutex;
std::vector<int64_t> g_order;
std::atomic<int> g_running{0};
std::atomic<int> g_max_running{0};
std::atomic<int> g_runs{0};
std::shared_future<void> g_release;

Result<Reply> emit_ticks(CommandContext& ctx, const CommandArgs& args) {
  for (int64_t i = 0; i < args.integer("count"); ++i) ctx.events.emit("test-tick", {{"i", i}});
  return Reply::json(args.integer("count"));
}

Result<Reply> record_order(CommandContext&, const CommandArgs& args) {
  int now = ++g_running;
  int seen = g_max_running.load();
  while (now > seen && !g_max_running.compare_exchange_weak(seen, now)) {
  }
  {
    std::lock_guard<std::mutex> lock(g_order_mutex);
    g_order.push_back(args.integer("n"));
  }
  --g_running;
  return Reply::json(nullptr);
}

Result<Reply> count_runs(CommandContext&, const CommandArgs&) {
  ++g_runs;
  return Reply::json(nullptr);
}

Result<Reply> wait_for_release(CommandContext&, const CommandArgs&) {
  g_release.wait();
  return Reply::json("released");
}

std::promise<void>* g_streaming = nullptr;

// Stands for a model answer that streams for longer than anyone waits: it
// runs until its request is cancelled, or gives up after a guard that only
// keeps a broken build from hanging the suite.
Result<Reply> stream_until_cancelled(CommandContext& ctx, const CommandArgs&) {
  RegisteredRequest request(ctx.llm, "endless");
  g_streaming->set_value();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!request.cancelled() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Reply::json(request.cancelled() ? "cancelled" : "ran to its end");
}

Result<Reply> fail_with_error(CommandContext&, const CommandArgs& args) {
  return AppError::not_found("card " + args.str("id"));
}

Result<Reply> throw_fault(CommandContext&, const CommandArgs&) { throw std::runtime_error("boom"); }

// Its row declares `documentId`; the body mistypes it.
Result<Reply> read_mistyped_key(CommandContext&, const CommandArgs& args) {
  return Reply::json(args.opt_str("documentID").value_or("read as none"));
}

const std::vector<CommandSpec>& test_table() {
  using args::Type;
  static const std::vector<CommandSpec> table = {
      {"emit_ticks", CommandKind::Sync, {{"count", Type::Integer}}, kInjectEvents, DbLock::None, emit_ticks, "integer", ""},
      {"emit_ticks_async", CommandKind::Async, {{"count", Type::Integer}}, kInjectEvents, DbLock::None, emit_ticks, "integer", ""},
      {"record_order", CommandKind::Sync, {{"n", Type::Integer}}, kInjectNone, DbLock::None, record_order, "null", ""},
      {"count_runs", CommandKind::Sync, {{"a", Type::String}, {"b", Type::Integer}}, kInjectNone, DbLock::None,
       count_runs, "null", ""},
      {"count_runs_async", CommandKind::Async, {{"a", Type::String}, {"b", Type::Integer}}, kInjectNone, DbLock::None,
       count_runs, "null", ""},
      {"wait_for_release", CommandKind::Async, {}, kInjectNone, DbLock::None, wait_for_release, "string", ""},
      {"stream_until_cancelled", CommandKind::Async, {}, kInjectNone, DbLock::None, stream_until_cancelled, "string",
       ""},
      {"fail_with_error", CommandKind::Sync, {{"id", Type::String}}, kInjectNone, DbLock::None, fail_with_error, "null", ""},
      {"throw_fault", CommandKind::Async, {}, kInjectNone, DbLock::None, throw_fault, "null", ""},
      {"read_mistyped_key", CommandKind::Async, {{"documentId", Type::String, true}}, kInjectNone, DbLock::None,
       read_mistyped_key, "string", ""},
  };
  return table;
}

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    state_ = std::make_shared<AppState>("/tmp", std::move(conn).value());
    auto llm = std::make_shared<LlmState>();
    dispatcher_ = std::make_unique<Dispatcher>(AppContext{state_, llm, &events_, [llm] { llm->cancel_all(); }}, test_table());
  }

  EventHub events_;
  std::shared_ptr<AppState> state_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

TEST_F(DispatcherTest, ReplyComesAfterEveryEventOfItsBody) {
  std::atomic<uint64_t> last_seen{0};
  int id = events_.subscribe([&](const Event& e) { last_seen = e.seq; });
  for (const char* name : {"emit_ticks", "emit_ticks_async"}) {
    Reply reply = dispatcher_->call(name, R"({"count":300})");
    ASSERT_EQ(reply.kind, Reply::Kind::Json) << testing::describe(reply);
    EXPECT_EQ(reply.event_seq, last_seen.load()) << name;
    EXPECT_EQ(reply.event_seq, events_.last_seq()) << name;
  }
  events_.unsubscribe(id);
}

TEST_F(DispatcherTest, SynchronousCallsRunOneAtATimeInArrivalOrder) {
  g_order.clear();
  g_max_running = 0;
  constexpr int kCalls = 200;
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < kCalls; ++i) {
    auto promise = std::make_shared<std::promise<Reply>>();
    replies.push_back(promise->get_future());
    dispatcher_->invoke("record_order", "{\"n\":" + std::to_string(i) + "}",
                        [promise](Reply r) { promise->set_value(std::move(r)); });
  }
  for (auto& reply : replies) EXPECT_EQ(reply.get().kind, Reply::Kind::Json);
  std::vector<int64_t> expected(kCalls);
  for (int i = 0; i < kCalls; ++i) expected[i] = i;
  EXPECT_EQ(g_order, expected);
  EXPECT_EQ(g_max_running.load(), 1);
}

TEST_F(DispatcherTest, AsynchronousCallIsAnsweredAfterInvokeReturns) {
  std::promise<void> release;
  g_release = release.get_future().share();
  std::promise<Reply> answered;
  auto answer = answered.get_future();
  // invoke must return while the body is still waiting for the release.
  dispatcher_->invoke("wait_for_release", "{}", [&answered](Reply r) { answered.set_value(std::move(r)); });
  release.set_value();
  Reply reply = answer.get();
  EXPECT_EQ(reply.value, "released");
}

// Ending the program must not wait for a model that keeps streaming: the
// running request is cancelled and answers with what it has.
TEST_F(DispatcherTest, EndingCancelsRunningModelRequests) {
  std::promise<void> streaming;
  g_streaming = &streaming;
  std::promise<Reply> answered;
  auto answer = answered.get_future();
  dispatcher_->invoke("stream_until_cancelled", "{}", [&answered](Reply r) { answered.set_value(std::move(r)); });
  streaming.get_future().wait();
  dispatcher_.reset();
  EXPECT_EQ(answer.get().value, "cancelled");
  g_streaming = nullptr;
}

TEST_F(DispatcherTest, UnknownNameIsAnsweredAtOnce) {
  bool answered = false;
  dispatcher_->invoke("no_such_command", "{}", [&](Reply r) {
    answered = true;
    EXPECT_EQ(r.rejection, "Command no_such_command not found");
  });
  EXPECT_TRUE(answered);
}

TEST_F(DispatcherTest, UnreadableArgumentsStopTheCallBeforeItsBody) {
  g_runs = 0;
  struct Case {
    const char* name;
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {"count_runs", R"({"b":1.5})", "invalid args `a` for command `count_runs`: command count_runs missing required key a"},
      {"count_runs", R"({"b":1.5,"a":"x"})",
       "invalid args `b` for command `count_runs`: invalid type: floating point `1.5`, expected i64"},
      {"count_runs_async", R"({"b":1})",
       "invalid args `a` for command `count_runs_async`: command count_runs_async missing required key a"},
  };
  for (const auto& c : cases) {
    Reply reply = dispatcher_->call(c.name, c.args);
    EXPECT_EQ(reply.kind, Reply::Kind::Rejection);
    EXPECT_EQ(reply.rejection, c.text);
  }
  EXPECT_EQ(g_runs.load(), 0);
  EXPECT_EQ(dispatcher_->call("count_runs", R"({"a":"x","b":2,"extra":[1]})").kind, Reply::Kind::Json);
  EXPECT_EQ(g_runs.load(), 1);
}

TEST_F(DispatcherTest, BodyErrorsAndFaultsAreAnswered) {
  EXPECT_EQ(dispatcher_->call("fail_with_error", R"({"id":"c1"})").rejection, "not found: card c1");
  // A fault in an asynchronous body answers its call instead of leaving it waiting.
  EXPECT_EQ(dispatcher_->call("throw_fault", "{}").rejection, "command throw_fault failed unexpectedly: boom");
}

// A key the row does not declare is a fault of the body, never a quiet none:
// with or without the declared argument in the call. (A synchronous body
// would end the program, which the other tests would meet the same way.)
TEST_F(DispatcherTest, BodyReadingAnUndeclaredKeyFailsLoudly) {
  for (const char* call : {"{}", R"({"documentId":"d1"})", R"({"documentID":"d1"})"}) {
    EXPECT_EQ(dispatcher_->call("read_mistyped_key", call).rejection,
              "command read_mistyped_key failed unexpectedly: the body reads the argument `documentID`, which its "
              "command does not declare")
        << call;
  }
}

// --- The real command table ----------------------------------------------------

bool body_ran(const Reply& reply) {
  return reply.kind != Reply::Kind::Rejection || reply.rejection.rfind("invalid args", 0) != 0;
}

TEST(CommandDispatch, NamesMatchExactly) {
  testing::TestApp app;
  for (const char* name : {"List_cards", "list_cards ", " list_cards", "list-cards", "", "LIST_CARDS"})
    EXPECT_EQ(app.rejected(name, {{"notebookId", "n"}}), "Command " + std::string(name) + " not found");
}

TEST(CommandDispatch, CallsThatReachTheirBodies) {
  testing::TestApp app;
  const std::pair<const char*, Json> cases[] = {
      {"update_card", {{"id", "no-such-card"}}},
      {"list_due_cards", Json::object()},
      {"record_reading_session",
       {{"documentId", "d"}, {"startedAt", 1}, {"endedAt", 2}, {"activeMs", 1}, {"listenedMs", 0}, {"pagesRead", 3}}},
  };
  for (const auto& [name, args] : cases) {
    Reply reply = app.call(name, args);
    EXPECT_TRUE(body_ran(reply)) << name << ": " << testing::describe(reply);
  }
}

TEST(CommandDispatch, AsynchronousCommandRefusesAMissingArgumentLikeASynchronousOne) {
  testing::TestApp app;
  EXPECT_EQ(app.rejected("save_excerpt_image", Json::object()),
            "invalid args `png` for command `save_excerpt_image`: command save_excerpt_image missing required key png");
  EXPECT_EQ(app.rejected("save_excerpt_image", {{"png", {1, 256}}}),
            "invalid args `png` for command `save_excerpt_image`: invalid value: integer `256`, expected u8");
  EXPECT_EQ(app.rejected("get_document", Json::object()),
            "invalid args `id` for command `get_document`: command get_document missing required key id");
}

// A value of the declared type for every argument, so each call reaches its
// body. Arguments that could reach outside are chosen so the body stops at
// its own checks: empty texts, an unknown preset, paths inside the test's
// folder, and model settings pointing at a closed local port.
Json sample(args::Type type, const args::RecordSchema* record) {
  using args::Type;
  switch (type) {
    case Type::String: return "walk";
    case Type::Number:
    case Type::Float32: return 0.5;
    case Type::Integer: return 0;
    case Type::Unsigned: return 1;
    case Type::Boolean: return false;
    case Type::StringList:
    case Type::RecordList: return Json::array();
    case Type::ByteList: return {137, 80, 78, 71};
    case Type::Variant: return nullptr;
    case Type::Record: {
      Json out = Json::object();
      for (const auto& field : record->fields)
        out[field.key] = field.type == Type::Variant ? Json(field.variants[0]) : sample(field.type, nullptr);
      return out;
    }
  }
  return nullptr;
}

TEST(CommandDispatch, EveryCommandRunsABody) {
  testing::TestApp app;
  const std::string dir = app.data_dir().string();
  std::map<std::string, Json> overrides = {
      {"save_llm_settings",
       {{"patch",
         {{"enabled", false}, {"preset", "custom"}, {"baseUrl", "http://127.0.0.1:9/v1"}, {"chatModel", ""},
          {"embeddingModel", ""}, {"strict", false}, {"temperature", 0.2}}}}},
      {"translate_text", {{"text", ""}, {"targetLanguage", "en"}}},
      {"synthesize_speech", {{"text", ""}, {"language", "en"}}},
      {"llm_models", {{"preset", "walk-no-such-preset"}}},
      {"llm_explain", {{"question", {{"requestId", "walk"}, {"text", ""}, {"mode", "explain"}}}}},
      {"llm_ask", {{"question", {{"requestId", "walk"}, {"threadId", "walk"}, {"question", ""}}}}},
      {"retrieve_passages", {{"question", "walk"}, {"documentIds", Json::array()}, {"keywordOnly", true}}},
      {"export_backup", {{"dest", dir + "/walk-backup.zip"}}},
      {"export_notebook_markdown", {{"notebookId", "walk"}, {"dest", dir + "/walk.md"}}},
      {"import_backup", {{"src", dir + "/missing.zip"}}},
  };
  // Settings first, so every model command after it sees a disabled provider.
  std::vector<const CommandSpec*> order = {find_command("save_llm_settings")};
  for (const CommandSpec& spec : command_table())
    if (spec.name != "save_llm_settings") order.push_back(&spec);

  for (const CommandSpec* spec : order) {
    std::string name(spec->name);
    Json args = Json::object();
    for (const auto& arg : spec->args) args[arg.key] = sample(arg.type, arg.record);
    if (auto it = overrides.find(name); it != overrides.end()) args = it->second;
    Reply reply = app.call(name, args);
    EXPECT_TRUE(body_ran(reply)) << name << ": " << testing::describe(reply);
  }
}

}  // namespace
}  // namespace stackmere
