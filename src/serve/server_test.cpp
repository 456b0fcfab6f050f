/*
 * Runs a real ServeInstance on a loopback port picked by the system and speaks raw HTTP/1.1 to it
 * over sockets, so routing, framing, connection places and time limits are checked from a client's
 * side. The fixture serves on a second thread while the test body acts as one or many clients.
 * Command calls land in a fake backend that records them and answers at once, from a worker
 * thread, or when the test lets go of them. Tests compare the bytes received, then often look at
 * the recorded calls or the hub's event counter to show that a refused request had no effect.
 * Tests that need a particular server state first wait for a sign of it, such as a reply, the
 * ready message or the arrival of held calls.
 */
#include "serve/server.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "testing/raw_http_client.h"

namespace stackmere::serve {
namespace {

namespace fs = std::filesystem;
using stackmere::testing::RawClient;

// Owns one server per test, together with its hub, data directory and fake backend. invoke() runs
// on the serving thread while the test body runs on another, so what they share goes through
// mutex_ or through the hub.
class ServeInstanceTest : public ::testing::Test {
 protected:
  // listen() comes before the serving thread starts, so the port and token are already set when
  // the test thread reads them. The process id in the directory name keeps test processes running
  // at the same time apart; leftovers under that name are removed first.
  void SetUp() override {
    data_dir_ = fs::temp_directory_path() / ("serve-test-" + std::to_string(::getpid()));
    fs::remove_all(data_dir_);
    fs::create_directories(data_dir_ / "documents");
    // 614407 bytes. The odd 7 leaves a short last piece for any chunk size that is a multiple of 1
    // KiB.
    document_.resize(600 * 1024 + 7);  // several file chunks
    // The i / 251 term shifts the 26-letter cycle every 251 bytes, so bytes sent from a wrong
    // offset are likely to differ from the right ones. Byte 0 is 'a', byte 1 is 'h', and byte 251
    // is 'q' where the plain cycle would give 'p'.
    for (size_t i = 0; i < document_.size(); ++i) document_[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    std::ofstream(data_dir_ / "documents" / "book.pdf", std::ios::binary) << document_;
    // Lies in the data directory but outside documents, as the target of the asset requests that
    // must be answered 403.
    std::ofstream(data_dir_ / "stackmere.db") << "private";

    ServeBackend backend;
    // The views are copied into strings here because a held call keeps its arguments long after
    // this call has returned.
    backend.invoke = [this](std::string_view name, std::string_view args, Responder respond) {
      invoke(std::string(name), std::string(args), std::move(respond));
    };
    // An unknown path is an empty optional inside a successful result, which says "no such page"
    // as distinct from an error while looking it up.
    backend.pages = [](std::string_view path) -> Result<std::optional<std::string>> {
      if (path == "index.html") return std::optional<std::string>("<!doctype html><p>page</p>");
      if (path == "assets/app.js") return std::optional<std::string>("console.log(1)");
      return std::optional<std::string>();
    };
    // limits() is called here rather than in a constructor so that a derived fixture's override
    // takes effect.
    instance_ = std::make_unique<ServeInstance>(std::move(backend), hub_, data_dir_, limits());
    ASSERT_TRUE(instance_->listen(0).ok());
    serving_ = std::thread([this] { instance_->run(); });
  }

  // The program's limits: far longer than any test here takes.
  virtual ServeLimits limits() const { return {}; }

  // The order matters. The serving thread is joined first because it is the one that adds to
  // workers_; the workers are joined next because they use hub_ and their responders; the instance
  // goes after them, so a late reply still finds it alive.
  void TearDown() override {
    instance_->stop();
    serving_.join();
    for (auto& worker : workers_) worker.join();
    instance_.reset();
    fs::remove_all(data_dir_);
  }

  // The fake backend: answers like the dispatcher would, some of it from
  // another thread, as asynchronous commands do.
  void invoke(const std::string& name, const std::string& args, Responder respond) {
    {
      // The lock ends with this block. The "hold" branch below takes mutex_ again, and a
      // std::mutex locked twice by one thread would deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(name + " " + args);
    }
    if (name == "health_check") {
      Reply reply = Reply::json("ok (schema v22)");
      // Stamps the reply with the hub's newest event number, which clients see in the
      // x-stackmere-event-seq header.
      reply.event_seq = hub_.last_seq();
      return respond(std::move(reply));
    }
    // The arguments are parsed and written out again, so the reply matches the request body only
    // if that body arrived whole and was valid JSON.
    if (name == "echo") return respond(Reply::json(Json::parse(args)));
    if (name == "hold") {  // answered (with its arguments) when the test releases it
      std::lock_guard<std::mutex> lock(mutex_);
      // Stores the answer instead of giving it, which leaves the connection busy until
      // release_held() runs. std::function needs a copyable callable, so this relies on Responder
      // being copyable.
      held_.push_back([respond = std::move(respond), args] { respond(Reply::json(Json::parse(args))); });
      held_changed_.notify_all();
      return;
    }
    // The last byte is zero, so a reply handled as a C string anywhere on the way would come out
    // one byte short.
    if (name == "speak") return respond(Reply::raw({0x49, 0x44, 0x33, 0x00}));
    if (name == "stream_two") {
      // Emits and answers off the serving thread. The sequence number is read after both events,
      // so the reply names the last event that belongs to this call.
      workers_.emplace_back([this, respond = std::move(respond)] {
        hub_.emit("llm-delta", Json{{"requestId", "r1"}, {"text", "Hel"}});
        hub_.emit("llm-delta", Json{{"requestId", "r1"}, {"text", "lo"}});
        Reply reply = Reply::json("Hello");
        reply.event_seq = hub_.last_seq();
        respond(std::move(reply));
      });
      return;
    }
    // Any other name is rejected, which also shows when a name was answered before reaching this
    // backend: it would otherwise come back as a 400.
    respond(Reply::reject("Command " + name + " not found"));
  }

  // Waits until `count` held calls have arrived; false if they never do
  // (the wait is a safety net, not a timing assertion).
  bool held_arrived(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before waiting too, so calls that arrived before this point are
    // counted and an early notification is not missed.
    return held_changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_.size() >= count; });
  }
  void release_held() {
    // The answers are moved out under the lock and run without it, so the serving thread can enter
    // invoke() meanwhile. They run on the test thread in arrival order, and the swap leaves held_
    // empty, so a second release does not answer a call twice.
    std::vector<std::function<void()>> answers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answers.swap(held_);
    }
    for (auto& answer : answers) answer();
  }

  // Returns a copy taken under the lock, since the serving thread may be appending at the same
  // moment.
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(instance_->port()); }
  std::string token() const { return instance_->token(); }

  // A request with the right Host, and the token when `with_token`.
  std::string request(const std::string& method, const std::string& target, const std::string& body = "",
                      const std::string& extra_headers = "", bool with_token = true) const {
    // Each entry in `extra_headers` must end with its own CRLF, because the text is pasted in as
    // it stands. A POST states its length even when the body is empty ("Content-Length: 0"), while
    // a GET without a body carries no length header.
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: " + host() + "\r\n";
    if (with_token) text += "X-Stackmere-Token: " + token() + "\r\n";
    text += extra_headers;
    if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
  }

  // Uses a fresh connection for each request, so one case cannot affect the next through a shared
  // connection. Empty when the connection fails or no full response arrives. `head_request` tells
  // the client not to wait for the body that Content-Length announces.
  std::optional<RawClient::Response> exchange(const std::string& text, bool head_request = false) {
    RawClient client(instance_->port());
    if (!client.connected()) return std::nullopt;
    client.send(text);
    return client.response(head_request);
  }

  // Declared before instance_, so it is destroyed after it: the instance keeps a reference to the
  // hub.
  EventHub hub_;
  fs::path data_dir_;
  std::string document_;
  std::unique_ptr<ServeInstance> instance_;
  std::thread serving_;
  std::vector<std::thread> workers_;  // touched on the serving thread only, joined after stop
  // Guards calls_ and held_, and is the mutex held_changed_ waits with.
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::function<void()>> held_;
  std::condition_variable held_changed_;
};

// Commands, events, assets and test hooks need both the right Host and the token. The page needs
// no token but still needs the right Host: the same GET / gives 403 without a port in Host and 200
// with localhost and the port.
TEST_F(ServeInstanceTest, GuardsEveryRouteByHostAndToken) {
  const std::string good_token = "X-Stackmere-Token: " + token() + "\r\n";
  // Carries the correct token, so the 403 can come from nothing but the foreign Host.
  const std::string evil_host = "POST /ipc/health_check HTTP/1.1\r\nHost: evil.com:" +
                                std::to_string(instance_->port()) + "\r\n" + good_token + "Content-Length: 0\r\n\r\n";
  struct Case { std::string name; std::string request; int status; };
  const Case cases[] = {
      {"rebound host", evil_host, 403},
      {"host without port", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 403},
      {"no host", "GET / HTTP/1.1\r\n\r\n", 403},
      {"no token", request("POST", "/ipc/health_check", "", "", false), 403},
      {"wrong token", request("POST", "/ipc/health_check", "", "X-Stackmere-Token: " + std::string(64, '0') + "\r\n", false), 403},
      {"token in the query is not enough for commands", request("POST", "/ipc/health_check?token=" + token(), "", "", false), 403},
      {"test hook without token", request("POST", "/test/drop", "{\"paths\":[\"/x\"]}", "", false), 403},
      {"events without token", request("GET", "/events", "", "", false), 403},
      {"asset without token", request("GET", "/asset" + (data_dir_ / "documents/book.pdf").string(), "", "", false), 403},
      {"page is public", request("GET", "/", "", "", false), 200},
      {"localhost is this host too", "GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(instance_->port()) + "\r\n\r\n", 200},
  };
  for (const auto& c : cases) {
    auto response = exchange(c.request);
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->status, c.status) << c.name;
  }
  // The two requests answered 200 fetch the page, which does not go through invoke(), so the list
  // must be empty after all the cases.
  EXPECT_TRUE(calls().empty()) << "a refused request reached the backend";
  EXPECT_EQ(hub_.last_seq(), 0u) << "a refused drop emitted events";
}

// The names starting with "__" are unknown to the fake backend, so their 200 shows the server
// answers them itself. "health_check%20" is decoded but not trimmed: the name keeps its trailing
// space, hence the two spaces in the message, and it does not match health_check.
TEST_F(ServeInstanceTest, CommandCallsAnswerValueBytesOrRejection) {
  struct Case { std::string name; std::string body; int status; std::string type; std::string reply; };
  const Case cases[] = {
      {"health_check", "", 200, "application/json", "\"ok (schema v22)\""},
      {"echo", "{\"notebookId\":\"n1\",\"x\":[1,2]}", 200, "application/json", "{\"notebookId\":\"n1\",\"x\":[1,2]}"},
      {"echo", "", 200, "application/json", "{}"},
      {"speak", "{}", 200, "application/octet-stream", std::string("ID3\0", 4)},
      {"nope", "{}", 400, "application/json", "\"Command nope not found\""},
      {"health_check%20", "{}", 400, "application/json", "\"Command health_check  not found\""},
      {"__event_seq", "", 200, "application/json", "0"},
      {"__window_is_fullscreen", "", 200, "application/json", "false"},
      {"__window_set_fullscreen", "{\"fullscreen\":true}", 200, "application/json", "null"},
  };
  for (const auto& c : cases) {
    auto response = exchange(request("POST", "/ipc/" + c.name, c.body));
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->status, c.status) << c.name;
    EXPECT_EQ(response->headers["content-type"], c.type) << c.name;
    EXPECT_EQ(response->body, c.reply) << c.name;
    // No case here emits an event, so values, raw bytes and rejections alike must report 0.
    EXPECT_EQ(response->headers["x-stackmere-event-seq"], "0") << c.name;
  }
  // Host and token are right, so what is refused is the method.
  auto wrong_method = exchange(request("GET", "/ipc/health_check"));
  ASSERT_TRUE(wrong_method);
  EXPECT_EQ(wrong_method->status, 405);
}

// The sequence header counts the events: a list of paths emits two (0 to 2), an empty object one
// more (2 to 3). The remaining bodies are valid JSON of the wrong shape and must leave the counter
// at 3.
TEST_F(ServeInstanceTest, FilesHeldOverTheWindowSendADragsEventsAndBadPathsNone) {
  const struct {
    const char* body;
    int status;
    const char* seq;  // the event sequence after the call
  } cases[] = {
      {"{\"paths\":[\"/home/u/book.pdf\"]}", 200, "2"},  // "drag-enter" and "drag-over"
      {"{}", 200, "3"},                                   // "drag-leave"
      {"{\"paths\":\"/home/u/book.pdf\"}", 400, nullptr},
      {"{\"paths\":[1]}", 400, nullptr},
      {"[]", 400, nullptr},
  };
  for (const auto& c : cases) {
    auto answer = exchange(request("POST", "/test/hold", c.body));
    ASSERT_TRUE(answer) << c.body;
    EXPECT_EQ(answer->status, c.status) << c.body;
    // The refused cases have no expected number; the check on the hub after the loop covers them
    // together.
    if (c.seq != nullptr) EXPECT_EQ(answer->headers["x-stackmere-event-seq"], c.seq) << c.body;
  }
  EXPECT_EQ(hub_.last_seq(), 3u) << "a refused hold sends nothing";
}

// Answers are taken in the order they were queued, whichever dialog asks: the list goes to the
// open dialog, the string to the save dialog, and the third call finds the queue empty and gets
// null, as if the user had cancelled.
TEST_F(ServeInstanceTest, DialogAnswersComeFromTheQueueThenNull) {
  auto queued = exchange(request("POST", "/test/dialog", "{\"answers\":[[\"/a.pdf\",\"/b.epub\"],\"/out.zip\"]}"));
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->status, 200);
  const std::pair<const char*, const char*> expected[] = {
      {"__dialog_open", "[\"/a.pdf\",\"/b.epub\"]"}, {"__dialog_save", "\"/out.zip\""}, {"__dialog_open", "null"}};
  for (const auto& [name, body] : expected) {
    auto answer = exchange(request("POST", std::string("/ipc/") + name, "{\"multiple\":true}"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, body) << name;
  }
  // "{\"answers\":[3]}" has the right outer shape but a bad element, so the elements must be
  // checked as well, before anything is queued.
  for (const char* bad : {"{\"answers\":5}", "[1]", "{\"answers\":[3]}", "not json"}) {
    auto refused = exchange(request("POST", "/test/dialog", bad));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << bad;
  }
  auto still_empty = exchange(request("POST", "/ipc/__dialog_open"));
  ASSERT_TRUE(still_empty);
  EXPECT_EQ(still_empty->body, "null") << "a refused queue request must add nothing";
}

// Traces the numbering through one run: "before" takes 1, the file drop 2 and 3, and the two
// deltas 4 and 5. The stream opens after 1, so its ready message says 1 and its first event is 2.
TEST_F(ServeInstanceTest, EventStreamSendsReadyThenEveryEventInOrderBeforeTheReply) {
  hub_.emit("before", Json{{"n", 0}});  // not sent: it precedes the stream's ready message
  RawClient stream(instance_->port());
  // The token goes in the query and not in a header. The event stream accepts that, while commands
  // refuse it.
  stream.send(request("GET", "/events?token=" + token(), "", "", false));
  // Waiting for the ready message makes sure the stream is open before the drop is sent; events
  // emitted earlier would not be on it.
  ASSERT_TRUE(stream.read_text("data: {\"seq\":1}\n\n"));
  EXPECT_NE(stream.buffer().find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(stream.buffer().find("event: ready\n"), std::string::npos);

  auto drop = exchange(request("POST", "/test/drop", "{\"paths\":[\"/home/u/book.pdf\"]}"));
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->status, 200);
  EXPECT_EQ(drop->headers["x-stackmere-event-seq"], "3");

  RawClient caller(instance_->port());
  caller.send(request("POST", "/ipc/stream_two", "{}"));
  auto answer = caller.response();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "\"Hello\"");
  EXPECT_EQ(answer->headers["x-stackmere-event-seq"], "5");

  const std::string expected =
      "id: 2\nevent: drag-enter\ndata: {\"paths\":[\"/home/u/book.pdf\"]}\n\n"
      "id: 3\nevent: drag-drop\ndata: {\"paths\":[\"/home/u/book.pdf\"],\"position\":{\"x\":0,\"y\":0}}\n\n"
      "id: 4\nevent: llm-delta\ndata: {\"requestId\":\"r1\",\"text\":\"Hel\"}\n\n"
      "id: 5\nevent: llm-delta\ndata: {\"requestId\":\"r1\",\"text\":\"lo\"}\n\n";
  // Waits for the last event alone, then compares everything from "id: 2" onwards in one piece, so
  // a missing, repeated or reordered event fails the test.
  ASSERT_TRUE(stream.read_text(expected.substr(expected.find("id: 5"))));
  size_t start = stream.buffer().find("id: 2\n");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(stream.buffer().substr(start), expected);
  EXPECT_EQ(stream.buffer().find("event: before"), std::string::npos);
}

// Range ends are inclusive: "bytes=0-99" is 100 bytes. With 614407 bytes the last offset is
// 614406, so "bytes=-10" covers 614397 to 614406, and a range starting at 614407 is answered 416.
// A missing file inside the allowed folder gives 404, while paths that lead out of it give 403.
TEST_F(ServeInstanceTest, AssetsHonourScopeAndRanges) {
  const std::string book = "/asset" + (data_dir_ / "documents" / "book.pdf").string();
  const std::string size = std::to_string(document_.size());
  struct Case {
    std::string name;
    std::string target;
    std::string range;  // Range header value, or empty
    int status;
    std::string content_range;
    std::string body;
  };
  const Case cases[] = {
      {"whole file", book, "", 200, "", document_},
      {"first bytes", book, "bytes=0-99", 206, "bytes 0-99/" + size, document_.substr(0, 100)},
      {"open range", book, "bytes=300000-", 206, "bytes 300000-" + std::to_string(document_.size() - 1) + "/" + size,
       document_.substr(300000)},
      {"suffix", book, "bytes=-10", 206, "bytes " + std::to_string(document_.size() - 10) + "-" +
                                             std::to_string(document_.size() - 1) + "/" + size,
       document_.substr(document_.size() - 10)},
      {"past the end", book, "bytes=" + size + "-", 416, "bytes */" + size, ""},
      {"several ranges: whole file", book, "bytes=0-1,4-5", 200, "", document_},
      {"token in the query", book + "?token=" + token(), "", 200, "", document_},
      {"encoded path", "/asset/" + std::string("%2F") + (data_dir_ / "documents" / "book.pdf").string().substr(1), "",
       200, "", document_},
      {"database", "/asset" + (data_dir_ / "stackmere.db").string(), "", 403, "", ""},
      {"traversal", book + "/../../stackmere.db", "", 403, "", ""},
      {"encoded traversal", "/asset" + (data_dir_ / "documents").string() + "%2F..%2Fstackmere.db", "", 403, "", ""},
      {"missing", "/asset" + (data_dir_ / "documents" / "gone.pdf").string(), "", 404, "", ""},
  };
  for (const auto& c : cases) {
    std::string extra = c.range.empty() ? "" : "Range: " + c.range + "\r\n";
    auto response = exchange(request("GET", c.target, "", extra));
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->status, c.status) << c.name;
    if (c.status == 200 || c.status == 206) {
      // The sizes are compared first because the next check, a plain == inside EXPECT_TRUE, says
      // nothing on failure. That form keeps two 600 KB strings out of the test output.
      EXPECT_EQ(response->body.size(), c.body.size()) << c.name;
      EXPECT_TRUE(response->body == c.body) << c.name;
      EXPECT_EQ(response->headers["content-type"], "application/pdf") << c.name;
      EXPECT_EQ(response->headers["accept-ranges"], "bytes") << c.name;
    }
    if (!c.content_range.empty()) {
      EXPECT_EQ(response->headers["content-range"], c.content_range) << c.name;
    }
  }
  // A HEAD reply states the full size but sends no body; the second argument keeps the client from
  // waiting for one.
  auto head = exchange(request("HEAD", book), true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->headers["content-length"], size);
  EXPECT_TRUE(head->body.empty());
}

// "/notebook/0190abcd" is unknown to the page source yet gets the index page, so a client-side
// route survives a reload. A missing file under /assets stays a 404, since HTML in place of a
// script would hide the error.
TEST_F(ServeInstanceTest, ServesThePageWithItsPolicyAndClientRoutes) {
  struct Case { std::string target; int status; std::string type; std::string body; };
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", "<!doctype html><p>page</p>"},
      {"/index.html", 200, "text/html; charset=utf-8", "<!doctype html><p>page</p>"},
      {"/notebook/0190abcd", 200, "text/html; charset=utf-8", "<!doctype html><p>page</p>"},
      {"/assets/app.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
      {"/assets/missing.js", 404, "", ""},
  };
  for (const auto& c : cases) {
    auto response = exchange(request("GET", c.target, "", "", false));
    ASSERT_TRUE(response) << c.target;
    EXPECT_EQ(response->status, c.status) << c.target;
    if (c.status != 200) continue;
    EXPECT_EQ(response->headers["content-type"], c.type) << c.target;
    EXPECT_EQ(response->body, c.body) << c.target;
    EXPECT_EQ(response->headers["content-security-policy"], std::string(kPageContentSecurityPolicy)) << c.target;
  }
  // Sent with a valid token, so the 405 is about the method.
  auto posted = exchange(request("POST", "/", "x"));
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
}

TEST_F(ServeInstanceTest, KeepsConnectionsAliveAndClosesOnFramingErrors) {
  RawClient client(instance_->port());
  // Two requests in one write: both are answered, in order, on one connection.
  client.send(request("POST", "/ipc/echo", "{\"a\":1}") + request("GET", "/assets/app.js", "", "", false));
  // Both replies may arrive together; reading them one after the other also checks that the first
  // one's length is exact, or the second would not parse.
  auto first = client.response();
  auto second = client.response();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body, "{\"a\":1}");
  EXPECT_EQ(second->body, "console.log(1)");
  client.send(request("POST", "/ipc/echo", "{\"b\":2}", "Connection: close\r\n"));
  auto third = client.response();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->body, "{\"b\":2}");
  EXPECT_TRUE(client.peer_closed());

  // A body the client waits to send until told to continue.
  RawClient waiting(instance_->port());
  std::string head = request("POST", "/ipc/echo", "{\"c\":3}", "Expect: 100-continue\r\n");
  // The body {"c":3} is 7 characters long, so this sends the head and holds the body back.
  waiting.send(head.substr(0, head.size() - 7));
  ASSERT_TRUE(waiting.read_text("HTTP/1.1 100 Continue\r\n\r\n"));
  // Drops the interim 100 response, which would otherwise be read as the answer to the request.
  waiting.buffer().clear();
  waiting.send("{\"c\":3}");
  auto continued = waiting.response();
  ASSERT_TRUE(continued);
  EXPECT_EQ(continued->body, "{\"c\":3}");

  // After each of these heads the server cannot tell, or will not read, where the next request
  // begins, so it must answer and then close instead of reusing the connection.
  struct Case { std::string request; int status; };
  const Case cases[] = {
      {"BROKEN\r\n\r\n", 400},
      {"POST /ipc/echo HTTP/1.1\r\nHost: " + host() + "\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
      // The cap is for accepted requests; a refused one is refused from its head.
      {"POST /ipc/echo HTTP/1.1\r\nHost: " + host() + "\r\nX-Stackmere-Token: " + token() +
           "\r\nContent-Length: 999999999999\r\n\r\n",
       413},
  };
  for (const auto& c : cases) {
    RawClient bad(instance_->port());
    bad.send(c.request);
    auto response = bad.response();
    ASSERT_TRUE(response) << c.request;
    EXPECT_EQ(response->status, c.status) << c.request;
    EXPECT_TRUE(bad.peer_closed()) << c.request;
  }
}

TEST_F(ServeInstanceTest, RefusesFromTheHeadWithoutReadingTheBody) {
  // Each head announces a body far over the cap that is never sent: the
  // refusal must come from the head alone, and the connection then close.
  const std::string port = std::to_string(instance_->port());
  // Announces 200 million bytes that are not sent. A server that waited for them would give no
  // answer at all, so getting a response is itself part of the check.
  const std::string huge = "Content-Length: 200000000\r\n\r\n";
  struct Case { std::string name; std::string head; int status; };
  const Case cases[] = {
      {"no token", "POST /ipc/echo HTTP/1.1\r\nHost: " + host() + "\r\n" + huge, 403},
      {"wrong token",
       "POST /ipc/echo HTTP/1.1\r\nHost: " + host() + "\r\nX-Stackmere-Token: " + std::string(64, '0') + "\r\n" + huge,
       403},
      {"foreign Host with the token",
       "POST /ipc/echo HTTP/1.1\r\nHost: evil.com:" + port + "\r\nX-Stackmere-Token: " + token() + "\r\n" + huge, 403},
      {"test hook without token", "POST /test/drop HTTP/1.1\r\nHost: " + host() + "\r\n" + huge, 403},
      {"a body sent to the page", "POST / HTTP/1.1\r\nHost: " + host() + "\r\n" + huge, 405},
  };
  for (const Case& c : cases) {
    RawClient client(instance_->port());
    client.send(c.head);
    auto response = client.response();
    ASSERT_TRUE(response) << c.name << ": no answer without the body";
    EXPECT_EQ(response->status, c.status) << c.name;
    // The connection cannot be kept: bytes of the announced body arriving later would be taken for
    // a new request.
    EXPECT_TRUE(client.peer_closed()) << c.name;
  }
  EXPECT_TRUE(calls().empty());
}

// Fills all 64 places with idle connections, then opens one more. Idle time counts from the last
// answer and not from connecting, so connection 0, used again, is spared and connection 1 is the
// one closed.
TEST_F(ServeInstanceTest, PastTheBoundClosesTheConnectionIdleLongest) {
  // Kept-alive connections, each idle after one answered request.
  std::vector<std::unique_ptr<RawClient>> open;
  // Each reply is read before the next client connects, so the connections fall idle in index
  // order.
  for (size_t i = 0; i < kMaxConnections; ++i) {
    open.push_back(std::make_unique<RawClient>(instance_->port()));
    open.back()->send(request("POST", "/ipc/echo", "{}"));
    ASSERT_TRUE(open.back()->response()) << i;
  }
  // The first one answers again, so the second is now the one idle longest.
  open[0]->send(request("POST", "/ipc/echo", "{\"again\":0}"));
  ASSERT_TRUE(open[0]->response());

  RawClient over(instance_->port());
  over.send(request("POST", "/ipc/echo", "{\"n\":65}"));
  auto served = over.response();
  ASSERT_TRUE(served) << "a new connection was turned away while others sat idle";
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, "{\"n\":65}");
  EXPECT_TRUE(open[1]->peer_closed()) << "the connection idle longest stays open: the bound is not held";
  // The close is silent: no unasked response is left for the client to mistake for the answer to
  // its next request.
  EXPECT_TRUE(open[1]->buffer().empty());
  // Samples the reused connection, the next in line to be closed and the newest, 0, 2 and 63. They
  // already hold places, so using them makes no further room necessary.
  for (size_t i : {size_t{0}, size_t{2}, kMaxConnections - 1}) {
    open[i]->send(request("POST", "/ipc/echo", "{\"still\":" + std::to_string(i) + "}"));
    auto answer = open[i]->response();
    ASSERT_TRUE(answer) << i << " was closed instead of the one idle longest";
    EXPECT_EQ(answer->body, "{\"still\":" + std::to_string(i) + "}");
  }
}

// With 64 calls held, no place is idle and all are working, so the 65th connection waits for the
// default busy wait and is then answered 503. The held calls must still get their own answers.
TEST_F(ServeInstanceTest, PastTheBoundOfBusyConnectionsRefusesWithoutDroppingAny) {
  std::vector<std::unique_ptr<RawClient>> busy;
  for (size_t i = 0; i < kMaxConnections; ++i) {
    busy.push_back(std::make_unique<RawClient>(instance_->port()));
    busy.back()->send(request("POST", "/ipc/hold", "{\"n\":" + std::to_string(i) + "}"));
  }
  // Needed before the next client connects: a place whose head was still on its way would make the
  // server let the newcomer wait instead of refusing it.
  ASSERT_TRUE(held_arrived(busy.size()));

  RawClient over(instance_->port());
  over.send(request("POST", "/ipc/echo", "{\"over\":1}"));
  auto refused = over.response();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->body, "server busy: every connection is serving a request; try again\n");
  EXPECT_EQ(refused->headers["retry-after"], "1");
  EXPECT_TRUE(over.peer_closed());
  const std::vector<std::string> seen = calls();
  // The 503 is given from the head, so the command must not have run; a client can then repeat it
  // without running it twice.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "echo {\"over\":1}"), 0) << "the refused request reached the backend";

  release_held();
  for (size_t i = 0; i < busy.size(); ++i) {
    auto answer = busy[i]->response();
    ASSERT_TRUE(answer) << "accepted request " << i << " was dropped";
    EXPECT_EQ(answer->body, "{\"n\":" + std::to_string(i) + "}");
  }
  // Once answered they are idle, and the next client takes one's place.
  RawClient next(instance_->port());
  next.send(request("POST", "/ipc/echo", "{}"));
  auto answer = next.response();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

// Places are 1 slow, 1 fresh and 62 held, 64 in all. None is idle, so none can be closed, and two
// are not working, so the newcomer is not refused either; it waits until the release lets held
// connections fall idle.
TEST_F(ServeInstanceTest, ConnectionsOnTheirWayToAHeadAreNeitherClosedNorCountedBusy) {
  // A kept-alive client halfway through its next head, and a new connection
  // whose first request has not arrived yet: neither is closed to make room,
  // and with them holding places the server is not "busy": a newcomer waits
  // its turn (in the listen backlog) instead of being refused.
  RawClient slow(instance_->port());
  slow.send(request("POST", "/ipc/echo", "{}"));
  ASSERT_TRUE(slow.response());
  const std::string slow_request = request("POST", "/ipc/echo", "{\"slow\":1}");
  // The first 20 characters, "POST /ipc/echo HTTP/", stop inside the request line. The connection
  // is then no longer idle, but its request has not arrived.
  slow.send(slow_request.substr(0, 20));
  RawClient fresh(instance_->port());

  std::vector<std::unique_ptr<RawClient>> busy;
  for (size_t i = 0; i + 2 < kMaxConnections; ++i) {
    busy.push_back(std::make_unique<RawClient>(instance_->port()));
    busy.back()->send(request("POST", "/ipc/hold", "{\"n\":" + std::to_string(i) + "}"));
  }
  ASSERT_TRUE(held_arrived(busy.size()));
  RawClient over(instance_->port());
  over.send(request("POST", "/ipc/echo", "{\"over\":1}"));

  release_held();
  auto waited = over.response();
  ASSERT_TRUE(waited) << "the newcomer was dropped";
  EXPECT_EQ(waited->status, 200) << "refused as busy while places were only waiting for heads";
  EXPECT_EQ(waited->body, "{\"over\":1}");
  // One of these connections may have been closed to make room for the newcomer, but only after
  // its reply was written, so each reply can still be read.
  for (size_t i = 0; i < busy.size(); ++i) {
    auto answer = busy[i]->response();
    ASSERT_TRUE(answer) << "accepted request " << i << " was dropped";
  }
  slow.send(slow_request.substr(20));
  auto slow_answer = slow.response();
  ASSERT_TRUE(slow_answer) << "the slow client was closed to make room";
  EXPECT_EQ(slow_answer->body, "{\"slow\":1}");
  fresh.send(request("POST", "/ipc/echo", "{\"fresh\":1}"));
  auto fresh_answer = fresh.response();
  ASSERT_TRUE(fresh_answer) << "the new connection was closed before its first request";
  EXPECT_EQ(fresh_answer->body, "{\"fresh\":1}");
}

// With 64 places filled and one accepted socket waiting in the server, up to 135 of the 200
// clients sit in the listen backlog. Places held by clients that have sent nothing do not count as
// working, which is why no one is answered 503.
TEST_F(ServeInstanceTest, ManyClientsConnectingAtOnceAreAllAnsweredInTurn) {
  // Three times the bound, all connected before any is answered; each is
  // answered in turn, none reset, refused or left hanging.
  constexpr size_t kClients = 200;
  std::vector<std::unique_ptr<RawClient>> clients;
  // Connecting succeeds before the server accepts, because the system completes the handshake for
  // connections in the backlog.
  for (size_t i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<RawClient>(instance_->port()));
    ASSERT_TRUE(clients.back()->connected()) << i;
  }
  for (size_t i = 0; i < kClients; ++i) clients[i]->send(request("POST", "/ipc/echo", "{\"n\":" + std::to_string(i) + "}"));
  for (size_t i = 0; i < kClients; ++i) {
    auto answer = clients[i]->response();
    ASSERT_TRUE(answer) << "client " << i << " got no answer";
    EXPECT_EQ(answer->status, 200) << i;
    EXPECT_EQ(answer->body, "{\"n\":" + std::to_string(i) + "}");
  }
}

// Closing a socket with unread bytes makes TCP send a reset, which can destroy the answer before
// the client reads it. The server therefore has to deal with the rest of the head after answering.
// The second head has no end, so its refusal must come from the size alone.
TEST_F(ServeInstanceTest, AnOversizedHeadIsAnswered431NotReset) {
  const std::string pad(200 * 1024, 'a');
  const std::string heads[] = {
      "GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Pad: " + pad + "\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Pad: " + pad,  // never ends
  };
  for (const std::string& head : heads) {
    RawClient client(instance_->port());
    client.send(head);
    auto response = client.response();
    ASSERT_TRUE(response) << "no answer (a reset?) to a head of " << head.size() << " bytes";
    EXPECT_EQ(response->status, 431);
    EXPECT_EQ(response->body, "request head too large\n");
    EXPECT_TRUE(client.peer_closed());
  }
}

// Short limits, so the tests see them run out.
class ServeTimeLimitTest : public ServeInstanceTest {
 protected:
  // Limits not set here, such as the busy wait, keep the program's values.
  ServeLimits limits() const override {
    ServeLimits short_limits;
    short_limits.head_time = std::chrono::milliseconds(300);
    short_limits.idle_time = std::chrono::milliseconds(300);
    // The trickling client goes on sending for about 700 ms after its head times out. If the
    // server stopped reading before that, a reset could take the 408 with it.
    short_limits.linger_time = std::chrono::seconds(10);  // longer than a trickle takes
    return short_limits;
  }
};

// The silent connections are not idle, so they cannot be closed for the real client, and not
// working, so it is not refused; it gets a place when the 300 ms head limit closes them.
TEST_F(ServeTimeLimitTest, SilentAndTricklingConnectionsAreClosedAndHoldNoPlace) {
  // Every place taken by a connection that never sends a byte: a real client
  // still gets its answer once the head time limit closes them.
  std::vector<std::unique_ptr<RawClient>> silent;
  for (size_t i = 0; i < kMaxConnections; ++i) silent.push_back(std::make_unique<RawClient>(instance_->port()));
  RawClient real(instance_->port());
  real.send(request("POST", "/ipc/echo", "{\"real\":1}"));
  auto answer = real.response();
  ASSERT_TRUE(answer) << "silent connections denied service";
  EXPECT_EQ(answer->body, "{\"real\":1}");
  for (size_t i = 0; i < silent.size(); ++i) {
    EXPECT_TRUE(silent[i]->peer_closed()) << i;
    // A client that sent nothing is closed without a word, unlike the trickling one below, which
    // has begun a request and is owed a 408.
    EXPECT_TRUE(silent[i]->buffer().empty()) << "a connection that sent nothing was answered";
  }

  // A head trickled a byte at a time, for longer than the limit: sending
  // does not extend it, and the client is told why it is closed.
  RawClient trickler(instance_->port());
  // Has no closing blank line, and the loop sends just its first 100 characters, so the head stays
  // unfinished whatever the timing.
  const std::string head = "POST /ipc/echo HTTP/1.1\r\nHost: " + host() + "\r\nX-Pad: " + std::string(200, 'a');
  // 100 bytes at 10 ms each take at least 1000 ms, and the 300 ms limit runs out near byte 30. If
  // each byte restarted the limit, it would not run out while the bytes kept coming.
  for (size_t i = 0; i < 100; ++i) {  // about three times the limit
    trickler.send(std::string(1, head[i]));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto timed_out = trickler.response();
  ASSERT_TRUE(timed_out);
  EXPECT_EQ(timed_out->status, 408);
  EXPECT_EQ(timed_out->body, "request timeout: the request head did not arrive in time\n");
  EXPECT_TRUE(trickler.peer_closed());
  EXPECT_EQ(calls(), std::vector<std::string>{"echo {\"real\":1}"}) << "the trickled request reached the backend";
}

// The idle limit applies between requests. A connection with a call in progress or an open event
// stream is working and must outlast it.
TEST_F(ServeTimeLimitTest, AnIdleKeptAliveConnectionIsClosedButAnAnswerIsNotCutShort) {
  RawClient idle(instance_->port());
  idle.send(request("POST", "/ipc/echo", "{}"));
  ASSERT_TRUE(idle.response());
  EXPECT_TRUE(idle.peer_closed()) << "an idle connection outlived the idle time limit";
  EXPECT_TRUE(idle.buffer().empty());

  // A call answered long after the limits (real work) and an event stream
  // quiet for as long are both kept.
  RawClient stream(instance_->port());
  stream.send(request("GET", "/events", ""));
  ASSERT_TRUE(stream.read_text("event: ready\n"));
  RawClient waiting(instance_->port());
  waiting.send(request("POST", "/ipc/hold", "{\"late\":1}"));
  // The call must have reached the backend before the pause, so that the whole 1000 ms, over three
  // times the limits, is spent waiting for an answer.
  ASSERT_TRUE(held_arrived(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  release_held();
  auto late = waiting.response();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->body, "{\"late\":1}");
  // Emitted after the pause, so receiving it shows the stream is still being written to and not
  // merely still open.
  hub_.emit("llm-delta", Json{{"requestId", "r"}, {"text", "still here"}});
  EXPECT_TRUE(stream.read_text("still here"));
}

// The ready message shows the stream is established before stopping. TearDown calls stop() again,
// which does no harm: shut_down() returns at once when it has already run, and a request posted
// after run() has ended is not carried out.
TEST_F(ServeInstanceTest, StopClosesOpenStreams) {
  RawClient stream(instance_->port());
  stream.send(request("GET", "/events", ""));
  ASSERT_TRUE(stream.read_text("event: ready\n"));
  instance_->stop();
  EXPECT_TRUE(stream.peer_closed());
}

}  // namespace
}  // namespace stackmere::serve
