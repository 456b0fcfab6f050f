// Chat completions against the fake endpoint: the body, the payload reader,
// streamed pieces as "llm-delta" events, the ways a stream ends or fails,
// cancellation through the registry, and the collected form.
#include "llm/chat_completion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "testing/fake_model_server.h"

namespace stackmere::llm {
namespace {

using testing::CannedReply;
using testing::FakeModelServer;

// Builds streamed replies from small payload helpers, serves them from a fake model server, and
// compares what both request procedures return, which events were emitted and what reached the
// server. The first tests call the body writer, the payload reader and the empty-answer text
// directly; the later ones make whole requests. Each streamed request gets a hub and a registry
// made in its test. Replies that stay silent or never stop are brought to an end by a shortened
// bound or by a cancellation from the test thread.
std::string sse(const std::string& payload) { return "data: " + payload + "\n\n"; }

std::string delta(const std::string& content) {
  // Json::array forces the outer list to be an array, while the inner list of key and value pairs
  // becomes the object. The null finish_reason must be read as no reason.
  Json chunk = {{"choices", Json::array({{{"delta", {{"content", content}}}, {"finish_reason", nullptr}}})}};
  return sse(chunk.dump());
}

std::string finish(const std::string& reason) {
  // The delta is an empty object, so the chunk sets the reason and adds no text.
  Json chunk = {{"choices", Json::array({{{"delta", Json::object()}, {"finish_reason", reason}}})}};
  return sse(chunk.dump());
}

std::string reasoning(const std::string& thought) {
  // This one has no finish_reason member, so the requests meet an absent reason as well as a null
  // one.
  Json chunk = {{"choices", Json::array({{{"delta", {{"reasoning_content", thought}}}}})}};
  return sse(chunk.dump());
}

const std::vector<PromptMessage> kPrompt = {{PromptRole::System, "Be brief."}, {PromptRole::User, "Hi"}};

// Collects the "llm-delta" events the hub sees, and lets a test wait for them.
class DeltaRecorder {
 public:
  explicit DeltaRecorder(EventHub& hub) : hub_(hub) {
    // The callback captures `this` and the hub is held by reference, so a recorder is declared
    // after its hub and destroyed before it.
    id_ = hub_.subscribe([this](const Event& event) {
      // In the cancellation test, events arrive on the request's thread while the test thread
      // waits, so the list is touched only under the lock.
      std::lock_guard lock(mutex_);
      // An event of another name still wakes a waiter, but adds nothing; wait_for then tests the
      // count again and goes on waiting.
      if (event.name == kLlmDeltaEvent) payloads_.push_back(event.payload);
      arrived_.notify_all();
    });
  }
  // Ends the subscription before the mutex and the list that the callback uses are destroyed.
  ~DeltaRecorder() { hub_.unsubscribe(id_); }

  std::vector<std::string> texts(const std::string& request_id) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Json& payload : payloads_) {
      // Comparing whole dumps also catches a wrong request id or an extra member, which reading
      // "text" alone would miss.
      EXPECT_EQ(payload.dump(), llm_delta_payload(request_id, payload["text"].get<std::string>()).dump());
      out.push_back(payload["text"].get<std::string>());
    }
    return out;
  }

  // Waits until `count` events have arrived (the bound only keeps a broken
  // run from hanging; nothing here measures time).
  bool wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before the first wait, so events that came earlier count too. False
    // means the time ran out with fewer than `count`.
    return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return payloads_.size() >= count; });
  }

 private:
  EventHub& hub_;
  int id_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Json> payloads_;
};

ChatRequestSettings settings_for(const FakeModelServer& server) {
  ChatRequestSettings settings;
  // The server's plain url must already end in "/v1", because the request adds only
  // "/chat/completions" and the replies are registered under "/v1/chat/completions".
  settings.endpoint.base_url = server.url();
  settings.chat_model = "llama3";
  return settings;
}

TEST(ChatRequestBody, CompactSortedAndWidened) {
  // The spaces around the model name must survive into the body. 0.2f is not exactly 0.2, and
  // widening it to double brings out the further digits.
  EXPECT_EQ(chat_request_body(kPrompt, " llama3 ", 0.2f, std::nullopt),
            R"({"messages":[{"content":"Be brief.","role":"system"},{"content":"Hi","role":"user"}],)"
            R"("model":" llama3 ","stream":true,"temperature":0.20000000298023224})");
  // A given limit comes first in key order, and a zero temperature keeps its decimal point.
  EXPECT_EQ(chat_request_body({{PromptRole::Assistant, "ok"}}, "m", 0.0f, 64u),
            R"({"max_tokens":64,"messages":[{"content":"ok","role":"assistant"}],"model":"m","stream":true,)"
            R"("temperature":0.0})");
  // An empty prompt still writes an array, and NaN becomes null instead of text that no JSON
  // reader accepts.
  EXPECT_EQ(chat_request_body({}, "m", std::numeric_limits<float>::quiet_NaN(), std::nullopt),
            R"({"messages":[],"model":"m","stream":true,"temperature":null})");
}

TEST(ChatStreamChunk, ReadsTheFirstChoice) {
  struct Case {
    const char* payload;
    std::optional<std::string> content;
    std::optional<std::string> finish_reason;
    bool reasoning;
  };
  // Empty content counts as none, but an empty finish reason is kept, because any string is taken
  // there. A null reasoning_content must not hide a filled reasoning member. Of two choices, "a"
  // is read and "b" is not. The last four rows hold no usable choice and must give an empty chunk,
  // not an error.
  const Case cases[] = {
      {R"({"choices":[{"delta":{"content":"Hi"},"finish_reason":null}]})", "Hi", std::nullopt, false},
      {R"({"choices":[{"delta":{"content":""}}]})", std::nullopt, std::nullopt, false},
      {R"({"choices":[{"delta":{},"finish_reason":"stop"}]})", std::nullopt, "stop", false},
      {R"({"choices":[{"delta":{},"finish_reason":""}]})", std::nullopt, "", false},
      {R"({"choices":[{"delta":{"reasoning_content":"hm"}}]})", std::nullopt, std::nullopt, true},
      {R"({"choices":[{"delta":{"reasoning":"hm"}}]})", std::nullopt, std::nullopt, true},
      {R"({"choices":[{"delta":{"reasoning_content":null,"reasoning":"hm"}}]})", std::nullopt, std::nullopt, true},
      {R"({"choices":[{"delta":{"reasoning":""}}]})", std::nullopt, std::nullopt, false},
      {R"({"choices":[{"delta":{"content":5},"finish_reason":1}]})", std::nullopt, std::nullopt, false},
      {R"({"choices":[{"delta":{"content":"a"}},{"delta":{"content":"b"}}]})", "a", std::nullopt, false},
      {R"({"choices":[]})", std::nullopt, std::nullopt, false},
      {R"({"choices":{"delta":{"content":"x"}}})", std::nullopt, std::nullopt, false},
      {R"({"id":"x"})", std::nullopt, std::nullopt, false},
      {R"([1,2])", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Result<StreamChunk> chunk = parse_stream_chunk(c.payload);
    // Must stop the test on failure, since the lines below read the chunk's value.
    ASSERT_TRUE(chunk.ok()) << c.payload;
    EXPECT_EQ(chunk->content, c.content) << c.payload;
    EXPECT_EQ(chunk->finish_reason, c.finish_reason) << c.payload;
    EXPECT_EQ(chunk->reasoning, c.reasoning) << c.payload;
  }
}

TEST(ChatStreamChunk, Failures) {
  struct Case {
    const char* payload;
    std::string cause;  // empty: only the prefix below is checked
    std::string prefix;
  };
  // An error that is a string comes back with its quotes, and an object without a message comes
  // back as its compact JSON, so the provider's words are not lost. The second row also holds
  // choices and must fail all the same. The last two rows are text that is not JSON and JSON that
  // breaks off.
  const Case cases[] = {
      {R"({"error":{"message":"rate limited"}})", "rate limited", ""},
      {R"({"error":"overloaded","choices":[]})", "\"overloaded\"", ""},
      {R"({"error":{"code":500}})", R"({"code":500})", ""},
      {"not json", "", "unreadable stream chunk: "},
      {R"({"choices":[)", "", "unreadable stream chunk: "},
  };
  for (const Case& c : cases) {
    Result<StreamChunk> chunk = parse_stream_chunk(c.payload);
    ASSERT_FALSE(chunk.ok()) << c.payload;
    EXPECT_EQ(chunk.error().kind(), ErrorKind::Model);
    // Provider errors are compared whole. For parse faults only the start is fixed, because the
    // rest is the JSON library's own wording.
    if (!c.cause.empty()) {
      EXPECT_EQ(chunk.error().cause(), c.cause) << c.payload;
    }
    if (!c.prefix.empty()) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the cause begins with the prefix.
      EXPECT_EQ(chunk.error().cause().rfind(c.prefix, 0), 0u) << chunk.error().cause();
      EXPECT_GT(chunk.error().cause().size(), c.prefix.size()) << "the reader's description follows";
      EXPECT_EQ(chunk.error().cause().find("[json.exception"), std::string::npos);
    }
  }
}

TEST(ChatEmptyAnswer, TextByReasonAndReasoning) {
  struct Case {
    std::optional<std::string> finish_reason;
    bool reasoning_only;
    const char* text;
  };
  // "LENGTH" in capitals must not be taken for a spent budget, and a missing reason gets the same
  // text as an ordinary stop.
  const Case cases[] = {
      {"length", true,
       "the model spent its whole output budget thinking and never wrote an answer — raise its response length "
       "limit, or choose a model without a thinking mode"},
      {"stop", true, "the model produced only internal reasoning, no answer"},
      {std::nullopt, true, "the model produced only internal reasoning, no answer"},
      {"length", false, "the model hit its response length limit before writing anything"},
      {"LENGTH", false, "the model returned an empty answer"},
      {std::nullopt, false, "the model returned an empty answer"},
  };
  for (const Case& c : cases) {
    // The answer stays empty and unset, since the text depends only on the two members below.
    CompletionOutcome outcome;
    outcome.finish_reason = c.finish_reason;
    outcome.reasoning_only = c.reasoning_only;
    EXPECT_EQ(empty_answer_message(outcome), c.text);
  }
}

// One streamed body, read by both procedures.
struct StreamCase {
  const char* name;
  CannedReply reply;
  // Left empty, it demands that no event came at all.
  std::vector<std::string> events;  // texts of the "llm-delta" events, in order
  std::string answer;               // the streamed answer, when `error` is empty
  std::string error;                // start of the streamed failure's cause
  std::string collected;            // the collected answer, when `collect_error` is empty
  // Kept apart from `error` because a blank answer fails the streamed form but not the collected
  // one.
  std::string collect_error;        // start of the collected failure's cause
  // A row that sends no finish reason leaves this out, and the outcome must then hold none.
  std::optional<std::string> finish_reason = std::nullopt;  // of the collected outcome
  bool reasoning_only = false;                               // of the collected outcome
};

TEST(ChatCompletionStream, EndingsFailuresAndCollectedOutcome) {
  const std::string done = "data: [DONE]\n\n";
  const std::string budget =
      "the model spent its whole output budget thinking and never wrote an answer — raise its response length "
      "limit, or choose a model without a thinking mode";
  // Rows name only the fields they need; the others stay empty. In the white space row both pieces
  // are emitted, yet the streamed form fails because the trimmed answer is empty, while the
  // collected form returns "  \n" with `reasoning_only` false. In the split character row, \xC3
  // ends one piece and \xA9 opens the next, and both must come out as one character. The broken
  // payload behind "[DONE]" must do no harm, as it is not parsed. The last row has no data line,
  // so nothing is read from it.
  const StreamCase cases[] = {
      {.name = "three pieces then done",
       .reply = CannedReply::chunked({delta("Hel"), delta("lo"), delta(" world") + finish("stop"), done}),
       .events = {"Hel", "lo", " world"}, .answer = "Hello world", .collected = "Hello world",
       .finish_reason = "stop"},
      {.name = "payloads after done in the same piece are not read",
       .reply = CannedReply::chunked({delta("a") + done + delta("b") + "data: {broken\n\n"}),
       .events = {"a"}, .answer = "a", .collected = "a"},
      {.name = "done without a blank after the colon",
       .reply = CannedReply::chunked({delta("a"), "data:[DONE]\n" + delta("b")}),
       .events = {"a"}, .answer = "a", .collected = "a"},
      {.name = "end of body without done drops an unfinished last line",
       .reply = CannedReply::chunked({delta("a"), delta("b"), R"(data: {"choices":[{"delta":{"content":"c"}}]})"}),
       .events = {"a", "b"}, .answer = "ab", .collected = "ab"},
      {.name = "a line split between pieces is read once",
       .reply = CannedReply::chunked({R"(data: {"choices":[{"delta":{"con)", "tent\":\"one\"}}]}\n", "\n" + done}),
       .events = {"one"}, .answer = "one", .collected = "one"},
      {.name = "a character split between pieces is whole",
       .reply = CannedReply::chunked(
           {"data: {\"choices\":[{\"delta\":{\"content\":\"caf\xC3", "\xA9 \xF0\x9F\x98", "\x80\"}}]}\n\n", done}),
       .events = {"caf\xC3\xA9 \xF0\x9F\x98\x80"}, .answer = "caf\xC3\xA9 \xF0\x9F\x98\x80",
       .collected = "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {.name = "capital prefix and other fields are skipped",
       .reply = CannedReply::chunked({": keep-alive\nevent: x\nDATA: {broken\n" + delta("a"), done}),
       .events = {"a"}, .answer = "a", .collected = "a"},
      {.name = "empty content emits nothing",
       .reply = CannedReply::chunked({delta(""), delta("x"), finish("stop"), done}),
       .events = {"x"}, .answer = "x", .collected = "x", .finish_reason = "stop"},
      {.name = "an error payload mid-stream fails with its message",
       .reply = CannedReply::chunked({delta("par"), sse(R"({"error":{"message":"context too long"}})"), delta("x")}),
       .events = {"par"}, .error = "context too long", .collect_error = "context too long"},
      {.name = "an unreadable payload fails",
       .reply = CannedReply::chunked({delta("a"), "data: {nope\n\n"}),
       .events = {"a"}, .error = "unreadable stream chunk: ", .collect_error = "unreadable stream chunk: "},
      {.name = "reasoning only, out of budget",
       .reply = CannedReply::chunked({reasoning("thinking"), finish("length"), done}),
       .error = budget, .finish_reason = "length", .reasoning_only = true},
      {.name = "reasoning only, stopped",
       .reply = CannedReply::chunked({reasoning("thinking"), finish("stop"), done}),
       .error = "the model produced only internal reasoning, no answer", .finish_reason = "stop",
       .reasoning_only = true},
      {.name = "reasoning then an answer",
       .reply = CannedReply::chunked({reasoning("hm"), delta("yes"), finish("stop"), done}),
       .events = {"yes"}, .answer = "yes", .collected = "yes", .finish_reason = "stop"},
      {.name = "white space only",
       .reply = CannedReply::chunked({delta("  "), delta("\n"), finish("stop"), done}),
       .events = {"  ", "\n"}, .error = "the model returned an empty answer", .collected = "  \n",
       .finish_reason = "stop"},
      {.name = "length before any text",
       .reply = CannedReply::chunked({finish("length"), done}),
       .error = "the model hit its response length limit before writing anything", .finish_reason = "length"},
      {.name = "a plain JSON document is no stream",
       .reply = CannedReply::json(200, R"({"choices":[{"message":{"content":"hi"},"finish_reason":"stop"}]})"),
       .error = "the model returned an empty answer"},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Server, hub and registry are new for each row, so no event or registration carries over to
    // the next.
    FakeModelServer server;
    server.on("/v1/chat/completions", c.reply);
    EventHub hub;
    LlmState registry;
    DeltaRecorder recorder(hub);

    Result<std::string> streamed = chat_completion_stream(hub, registry, "req-1", settings_for(server), kPrompt);
    // Events are emitted on the calling thread, so all of them are in once the call has returned.
    // They are compared before the result because a failed stream keeps what it emitted: "par" is
    // seen even though the request fails.
    EXPECT_EQ(recorder.texts("req-1"), c.events);
    // Must hold after a failure as well as after an answer.
    EXPECT_FALSE(registry.is_registered("req-1"));
    if (c.error.empty()) {
      ASSERT_TRUE(streamed.ok()) << streamed.error().message();
      EXPECT_EQ(streamed.value(), c.answer);
    } else {
      ASSERT_FALSE(streamed.ok());
      EXPECT_EQ(streamed.error().kind(), ErrorKind::Model);
      // Only the start is compared, since a parse fault goes on with the library's description.
      EXPECT_EQ(streamed.error().cause().rfind(c.error, 0), 0u) << streamed.error().cause();
    }

    // Fetches the same canned reply a second time. The limit of 256 travels in the request body
    // and does not shape this reply.
    Result<CompletionOutcome> collected = chat_completion_collect(settings_for(server), kPrompt, 256);
    if (c.collect_error.empty()) {
      ASSERT_TRUE(collected.ok()) << collected.error().message();
      EXPECT_EQ(collected->answer, c.collected);
      // The streamed form returns only text, so the reason and the reasoning mark can be checked
      // on this outcome alone.
      EXPECT_EQ(collected->finish_reason, c.finish_reason);
      EXPECT_EQ(collected->reasoning_only, c.reasoning_only);
    } else {
      ASSERT_FALSE(collected.ok());
      EXPECT_EQ(collected.error().cause().rfind(c.collect_error, 0), 0u) << collected.error().cause();
    }
    EXPECT_EQ(recorder.texts("req-1"), c.events) << "the collected form emits nothing";
  }
}

TEST(ChatCompletionStream, RequestLineHeadersAndBody) {
  FakeModelServer server;
  server.on("/v1/chat/completions", CannedReply::chunked({delta("ok"), "data: [DONE]\n\n"}));
  ChatRequestSettings settings = settings_for(server);
  // Spaces around the address must be gone from the request path, while those around the model
  // name must reach the body unchanged.
  settings.endpoint.base_url = "  " + server.url() + "  ";
  settings.endpoint.api_key = "sk-test";
  settings.chat_model = " llama3 ";
  // Not zero, so the streamed body can be told from the collected one, which must send 0.0
  // whatever the settings say.
  settings.temperature = 0.7f;
  EventHub hub;
  LlmState registry;
  ASSERT_TRUE(chat_completion_stream(hub, registry, "r", settings, kPrompt).ok());
  ASSERT_TRUE(chat_completion_collect(settings, kPrompt, 300).ok());

  auto requests = server.requests();
  // The two calls ran one after the other, so index 0 is the streamed request and index 1 the
  // collected one.
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // nullopt stands for a header that was not sent, which is not the same as an empty one.
    EXPECT_EQ(request.header("X-Title"), std::nullopt);
  }
  // The expected text comes from the body writer itself, whose exact output is fixed in
  // CompactSortedAndWidened. What is tested here is which temperature and limit each form passes
  // to it.
  EXPECT_EQ(requests[0].body, chat_request_body(kPrompt, " llama3 ", 0.7f, std::nullopt));
  EXPECT_EQ(requests[1].body, chat_request_body(kPrompt, " llama3 ", 0.0f, 300u));
}

TEST(ChatCompletionStream, FailuresBeforeAnyText) {
  FakeModelServer server;
  server.on("/v1/chat/completions", CannedReply::json(404, R"({"error":{"message":"model not found"}})"));
  struct Case {
    const char* name;
    std::string base_url;
    std::string model;
    std::string cause;
    // Tells whether the fake server sees the request; a refusal by the server needs one, while the
    // other rows fail earlier or elsewhere.
    bool sent;
  };
  // Blank model names are turned down before the address is parsed, and the bad scheme before a
  // client is built. The last row points at a port where nothing listens, so its attempts never
  // show in the fake server's count.
  const Case cases[] = {
      {"blank model", server.url(), " \t", "no chat model is selected", false},
      {"empty model", server.url(), "", "no chat model is selected", false},
      {"refusal", server.url(), "llama3", "provider refused the request: model not found", true},
      {"bad scheme", "ftp://127.0.0.1/", "llama3", "provider URL must be http or https", false},
      {"nothing listening", "http://127.0.0.1:" + std::to_string(testing::unused_local_port()), "llama3",
       "could not reach the model server — is Ollama or LM Studio running?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One server serves all rows and its list keeps growing, so each row counts the difference:
    // one streamed and one collected request make 2.
    size_t before = server.requests().size();
    ChatRequestSettings settings;
    settings.endpoint.base_url = c.base_url;
    settings.chat_model = c.model;
    EventHub hub;
    LlmState registry;
    Result<std::string> streamed = chat_completion_stream(hub, registry, "r", settings, kPrompt);
    ASSERT_FALSE(streamed.ok());
    // message() puts the kind in front of the cause, while the collected check further down
    // compares the bare cause.
    EXPECT_EQ(streamed.error().message(), "model error: " + c.cause);
    EXPECT_FALSE(registry.is_registered("r"));
    Result<CompletionOutcome> collected = chat_completion_collect(settings, kPrompt, 10);
    ASSERT_FALSE(collected.ok());
    EXPECT_EQ(collected.error().cause(), c.cause);
    EXPECT_EQ(server.requests().size() - before, c.sent ? 2u : 0u);
  }
}

TEST(ChatCompletionStream, CancelEndsWithWhatArrived) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // sent before the server goes silent
    std::string answer;
  };
  // The blank rows matter most: "" and " " would both fail as an empty answer if the stream had
  // simply ended, but after a cancellation they are returned as they are.
  const Case cases[] = {
      {"after a piece", {delta("part"), delta("ial")}, "partial"},
      {"before the first piece", {}, ""},
      {"after white space only", {delta(" ")}, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModelServer server;
    server.on("/v1/chat/completions", CannedReply::head_then_stall(c.pieces));
    EventHub hub;
    LlmState registry;
    DeltaRecorder recorder(hub);
    // The request blocks its thread, so it runs on a second one while this one cancels. That
    // thread alone writes `result`, and it is read only after the join, so it needs no lock.
    std::optional<Result<std::string>> result;
    std::thread request([&] { result = chat_completion_stream(hub, registry, "cancel-me", settings_for(server), kPrompt); });

    if (c.pieces.empty()) {
      // Registered means the request is under way; the server answers only its head.
      while (!registry.is_registered("cancel-me") || server.requests().empty()) std::this_thread::yield();
    } else {
      // A piece joins the answer before its event is emitted, so once both events are seen, "part"
      // and "ial" are certain to be in the result.
      ASSERT_TRUE(recorder.wait_for(c.pieces.size()));
    }
    // The server is silent by now and will not end the body, so the request can finish this soon
    // only through the flag.
    registry.cancel("cancel-me");
    request.join();

    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->ok()) << result->error().message();
    EXPECT_EQ(result->value(), c.answer);
    EXPECT_FALSE(registry.is_registered("cancel-me"));
  }
}

TEST(ChatCompletionStream, SilenceBetweenPiecesFails) {
  FakeModelServer server;
  server.on("/v1/chat/completions", CannedReply::head_then_stall({delta("a")}));
  ChatRequestSettings settings = settings_for(server);
  settings.idle_timeout = std::chrono::milliseconds(200);  // the silence never ends; any bound meets it
  EventHub hub;
  LlmState registry;
  Result<std::string> streamed = chat_completion_stream(hub, registry, "r", settings, kPrompt);
  ASSERT_FALSE(streamed.ok());
  // Unlike a cancellation, silence is a failure, and the "a" that had already arrived is not
  // returned.
  EXPECT_EQ(streamed.error().cause(), "the model stopped sending output");
  Result<CompletionOutcome> collected = chat_completion_collect(settings, kPrompt, 10);
  ASSERT_FALSE(collected.ok());
  EXPECT_EQ(collected.error().cause(), "the model stopped sending output");
}

// A peer that opens a data line and never ends it fails the stream once the
// line outgrows the longest one kept, instead of filling the memory; lines
// that do end, however long, are read.
TEST(ChatCompletionStream, ALineThatNeverEndsFailsAtItsBound) {
  FakeModelServer server;
  // Holds no line break, so each repeat lengthens the same open line. 64 blocks of 64 KiB make
  // exactly 4 MiB, which is still allowed, and the next byte goes over.
  const std::string block(64 * 1024, 'x');
  server.on("/v1/chat/completions", CannedReply::chunked({delta(std::string(3 << 20, 'w')), "data: [DONE]\n\n"}));
  server.on("/v2/chat/completions", CannedReply::endless(200, {block}, "text/event-stream"));
  ChatRequestSettings settings = settings_for(server);
  // Lies above the 3 MiB line with the JSON around it, so the first reply passes and the endless
  // one fails.
  settings.longest_line = size_t{4} << 20;
  EventHub hub;
  LlmState registry;
  Result<std::string> long_line = chat_completion_stream(hub, registry, "r", settings, kPrompt);
  ASSERT_TRUE(long_line.ok()) << long_line.error().message();
  // Counts the content alone, without the JSON that carried it.
  EXPECT_EQ(long_line->size(), size_t{3} << 20);

  // Only the address changes; the same settings and bound now meet the reply that never ends its
  // line.
  settings.endpoint.base_url = server.url("/v2");
  Result<std::string> streamed = chat_completion_stream(hub, registry, "r", settings, kPrompt);
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.error().cause(), "unreadable stream chunk: a line longer than 4 MiB");
  // The bound on a whole collected stream is still its default of 32 MiB, so the 4 MiB line bound
  // is reached first and names the cause.
  Result<CompletionOutcome> collected = chat_completion_collect(settings, kPrompt, 10);
  ASSERT_FALSE(collected.ok());
  EXPECT_EQ(collected.error().cause(), "unreadable stream chunk: a line longer than 4 MiB");
}

// Nothing can cancel a collected completion (a translation, a summary's
// part, a follow-up's rewrite): one whose stream never ends stops at its
// bound with the reason, whether it sends answer text or only thinking.
TEST(ChatCompletionStream, ACollectedStreamWithoutEndFailsAtItsBound) {
  FakeModelServer server;
  // Each repeat is a finished line, so the line bound is never reached, and pieces keep coming, so
  // the idle timeout is not either. Only the count of received bytes can stop this.
  server.on("/v1/chat/completions", CannedReply::endless(200, {delta("more ")}, "text/event-stream"));
  server.on("/v2/chat/completions", CannedReply::endless(200, {reasoning("hmm ")}, "text/event-stream"));
  ChatRequestSettings settings = settings_for(server);
  settings.longest_collected = size_t{1} << 20;
  // The first reply makes the answer grow, while the second leaves it empty and only marks that
  // reasoning was seen. Bytes are counted before they are read, so both stop at the same bound.
  for (const char* base : {"/v1", "/v2"}) {
    settings.endpoint.base_url = server.url(base);
    Result<CompletionOutcome> collected = chat_completion_collect(settings, kPrompt, 10);
    ASSERT_FALSE(collected.ok()) << base;
    EXPECT_EQ(collected.error().message(),
              "model error: the model sent more than 1 MiB without finishing \u2014 the endpoint does not keep to "
              "the output limit it was given")
        << base;
  }
}

TEST(ChatCompletionStream, AServerThatNeverAnswersIsBoundedAndCancellable) {
  FakeModelServer server;
  server.on("/v1/chat/completions", CannedReply::silent());
  ChatRequestSettings settings = settings_for(server);
  settings.head_timeout = std::chrono::milliseconds(200);  // the silence never ends; any bound meets it
  // Without a response head the failure is the provider client's own text, which names the full
  // address with the path added.
  const std::string text = "error sending request for url (" + server.url("/v1/chat/completions") + ")";
  EventHub hub;
  LlmState registry;
  Result<std::string> streamed = chat_completion_stream(hub, registry, "r", settings, kPrompt);
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.error().message(), "model error: " + text);
  // A timeout while waiting for the head must release the id like any other ending.
  EXPECT_FALSE(registry.is_registered("r"));
  Result<CompletionOutcome> collected = chat_completion_collect(settings, kPrompt, 10);
  ASSERT_FALSE(collected.ok());
  EXPECT_EQ(collected.error().cause(), text);

  // While the head is awaited, a cancellation ends the request at once
  // with nothing received (the bound is far away).
  settings.head_timeout = std::chrono::minutes(10);
  std::optional<Result<std::string>> result;
  // The streamed and the collected request above are already in the server's list, so the loop
  // below waits for a third entry, which is this one. Being registered alone would not show that
  // the request had been sent.
  std::thread request([&] { result = chat_completion_stream(hub, registry, "waiting", settings, kPrompt); });
  while (!registry.is_registered("waiting") || server.requests().size() < 3) std::this_thread::yield();
  registry.cancel("waiting");
  request.join();
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->ok()) << result->error().message();
  // Nothing had arrived, yet this is a success: the registration reports the cancellation, so the
  // empty text is not turned into an error.
  EXPECT_EQ(result->value(), "");
}

}  // namespace
}  // namespace stackmere::llm
