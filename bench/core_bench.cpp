// Core benchmarks: what the dispatcher and the serve-mode bridge add on top of
// the work a command does, each against a baseline measured in the same run:
//  - health_check through Dispatcher::call against the bare PRAGMA
//    user_version on the same connection;
//  - 1,000 sequential health_check calls over one keep-alive HTTP connection
//    to a `stackmere --serve` child against the same 1,000 calls in-process
//    (the bridge's own cost);
//  - one list_cards reply of a 10,000-card notebook (about 5 MB of JSON)
//    over HTTP against the same call in-process, its serialisation included
//    (the text is what a transport has to produce either way);
//  - cold start of serve mode (spawn, the serving line, the first
//    health_check answer) against opening the database and reading
//    PRAGMA user_version in-process; once with a fresh data directory (every
//    migration runs) and once with an existing one.
// STACKMERE_BENCH_CORE_CARDS sets the card count of the listed notebook
// (default 10,000). Everything lives in a temporary folder removed at the
// end; the children get their own XDG_DATA_HOME there. A ratio line per pair
// is printed at the end. Nothing here asserts a time.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.h"
#include "base/ids.h"
#include "base/json.h"
#include "bench_support.h"
#include "db/app_state.h"
#include "db/database.h"
#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace stackmere;
using namespace stackmere::bench;

namespace {

std::map<std::string, size_t> g_bytes;    // reply size of the list benchmarks, by benchmark

constexpr int kSequentialCalls = 1000;
constexpr int kSafetyWaitMs = 30000;  // a broken child ends the run instead of hanging it; not a timing check

int card_count() { return env_positive_int("STACKMERE_BENCH_CORE_CARDS", 10000); }

std::vector<pid_t> g_children;  // running serve children, ended by die() too so none outlives the run

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "core_bench: %s\n", why.c_str());
  for (pid_t pid : g_children) ::kill(pid, SIGKILL);
  std::exit(1);
}

// The data directory the program derives from XDG_DATA_HOME.
fs::path data_dir_under(const fs::path& xdg_home) { return xdg_home / "com.stackmere.app"; }

db::Connection open_or_die(const fs::path& file) {
  Result<db::Connection> conn = db::open_database(file);
  if (!conn.ok()) die("cannot open database: " + conn.error().message());
  return std::move(conn).value();
}

// One notebook of `count` cards with excerpts and notes long enough that its
// list_cards reply is about 500 bytes a card. Returns the notebook's id. The
// same seed gives the same texts, so both copies answer the same size.
std::string fill_notebook(db::Connection& conn, int count) {
  std::mt19937 rng(7);
  auto words = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " w" : "w") + std::to_string(rng() % 2000);
    return s;
  };
  if (!conn.exec("BEGIN").ok()) die("cannot begin the fill");
  std::string notebook = new_uuid_v7();
  auto nb_insert = conn.prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, 'N', 1, 1)");
  if (!nb_insert.ok()) die(nb_insert.error().message());
  nb_insert->bind(1, notebook);
  if (!nb_insert->run().ok()) die("cannot insert the notebook");
  auto card_insert = conn.prepare(
      "INSERT INTO cards (id, notebook_id, display_title, excerpt_text, note_md, sort_order, created_at, "
      "modified_at, pos_x, pos_y) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9)");
  if (!card_insert.ok()) die(card_insert.error().message());
  auto state_insert = conn.prepare("INSERT INTO review_states (card_id, due) VALUES (?1, 0)");
  if (!state_insert.ok()) die(state_insert.error().message());
  for (int i = 0; i < count; ++i) {
    std::string id = new_uuid_v7();
    card_insert->bind(1, id).bind(2, notebook).bind(3, words(3)).bind(4, words(12)).bind(5, words(6));
    card_insert->bind(6, static_cast<double>(i)).bind(7, static_cast<int64_t>(1000 + i));
    card_insert->bind(8, 12.5 * (i % 100)).bind(9, -3.25 * (i / 100));
    if (!card_insert->run().ok()) die("cannot insert a card");
    card_insert->reset();
    state_insert->bind(1, id);
    if (!state_insert->run().ok()) die("cannot insert a review state");
    state_insert->reset();
  }
  if (!conn.exec("COMMIT").ok()) die("cannot commit the fill");
  return notebook;
}

// The in-process application: the real database, states and dispatcher.
struct App {
  EventHub events;
  std::shared_ptr<AppState> state;
  std::shared_ptr<LlmState> llm = std::make_shared<LlmState>();
  std::unique_ptr<Dispatcher> dispatcher;
  std::string notebook;

  App() {
    fs::path dir = data_dir_under(g_root / "inproc");
    fs::create_directories(dir);
    db::Connection conn = open_or_die(dir / "stackmere.db");
    notebook = fill_notebook(conn, card_count());
    state = std::make_shared<AppState>(dir, std::move(conn));
    dispatcher = std::make_unique<Dispatcher>(AppContext{state, llm, &events}, command_table());
  }
};

std::unique_ptr<App> g_app;  // built by the first benchmark that needs it

App& app() {
  if (!g_app) g_app = std::make_unique<App>();
  return *g_app;
}

// `stackmere --serve` as a child process with XDG_DATA_HOME of its own; its
// stderr goes to a log file beside the data, its stdout to a pipe read for
// the serving line. Spawned with posix_spawn: this process has threads.
class ServeChild {
 public:
  explicit ServeChild(const fs::path& xdg_home) {
    std::vector<std::string> env_text{"XDG_DATA_HOME=" + xdg_home.string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string_view(*entry).substr(0, 14) != "XDG_DATA_HOME=") env_text.emplace_back(*entry);
    }
    std::vector<char*> env;
    for (auto& text : env_text) env.push_back(text.data());
    env.push_back(nullptr);
    std::string arg0 = STACKMERE_BINARY, arg1 = "--serve";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    std::string log = (xdg_home / "serve.log").string();

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) die("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int rc = posix_spawn(&pid_, STACKMERE_BINARY, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) die(std::string("cannot start ") + STACKMERE_BINARY + ": " + std::strerror(rc));
    stdout_ = out[0];
    g_children.push_back(pid_);
  }
  ~ServeChild() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(stdout_);
    std::erase(g_children, pid_);
  }
  ServeChild(const ServeChild&) = delete;
  ServeChild& operator=(const ServeChild&) = delete;

  // Waits for "serving http://127.0.0.1:PORT/ token=TOKEN" and takes it apart.
  void wait_until_serving() {
    std::string line;
    while (line.find('\n') == std::string::npos) {
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, kSafetyWaitMs) <= 0) die("serve mode printed no serving line");
      char chunk[256];
      ssize_t n = ::read(stdout_, chunk, sizeof chunk);
      if (n <= 0) die("serve mode ended before serving (see serve.log)");
      line.append(chunk, static_cast<size_t>(n));
    }
    static const std::regex pattern("serving http://127\\.0\\.0\\.1:(\\d+)/ token=(\\S+)\n");
    std::smatch match;
    if (!std::regex_match(line, match, pattern)) die("unexpected serving line: " + line);
    port_ = static_cast<uint16_t>(std::stoi(match[1]));
    token_ = match[2];
  }

  uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  uint16_t port_ = 0;
  std::string token_;
};

// One keep-alive HTTP/1.1 connection to serve mode, posting command calls
// and reading Content-Length-framed replies.
class IpcClient {
 public:
  IpcClient(uint16_t port, std::string token) : token_(std::move(token)), host_("127.0.0.1:" + std::to_string(port)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) die("cannot connect");
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~IpcClient() { ::close(fd_); }
  IpcClient(const IpcClient&) = delete;
  IpcClient& operator=(const IpcClient&) = delete;

  // Posts one call and returns the reply body; a status other than 200 ends
  // the run with the body (a benchmark of a failing call measures nothing).
  std::string call(std::string_view command, std::string_view args_json) {
    std::string request = "POST /ipc/" + std::string(command) + " HTTP/1.1\r\nHost: " + host_ +
                          "\r\nX-Stackmere-Token: " + token_ + "\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(args_json.size()) + "\r\n\r\n" + std::string(args_json);
    for (size_t sent = 0; sent < request.size();) {
      ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) die("send failed");
      sent += static_cast<size_t>(n);
    }
    size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) receive();
    std::string head = buffer_.substr(0, head_end);
    size_t length = content_length(head);
    size_t total = head_end + 4 + length;
    while (buffer_.size() < total) receive();
    std::string body = buffer_.substr(head_end + 4, length);
    buffer_.erase(0, total);
    if (head.compare(0, 12, "HTTP/1.1 200") != 0) die(std::string(command) + " answered " + head + "\n" + body);
    return body;
  }

 private:
  static size_t content_length(const std::string& head) {
    static const std::regex pattern("\r\ncontent-length:\\s*(\\d+)", std::regex::icase);
    std::smatch match;
    if (!std::regex_search(head, match, pattern)) die("reply without Content-Length: " + head);
    return std::stoul(match[1]);
  }

  void receive() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, kSafetyWaitMs) <= 0) die("no reply from serve mode");
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) die("serve mode closed the connection");
    buffer_.append(chunk, static_cast<size_t>(n));
  }

  int fd_ = -1;
  std::string token_;
  std::string host_;
  std::string buffer_;
};

// The long-lived child for the round-trip benchmarks, with a copy of the
// in-process notebook made before it starts.
struct Served {
  std::string notebook;
  std::unique_ptr<ServeChild> child;
  std::unique_ptr<IpcClient> client;

  Served() {
    fs::path home = g_root / "served";
    fs::create_directories(data_dir_under(home));
    {
      db::Connection conn = open_or_die(data_dir_under(home) / "stackmere.db");
      notebook = fill_notebook(conn, card_count());
    }
    child = std::make_unique<ServeChild>(home);
    child->wait_until_serving();
    client = std::make_unique<IpcClient>(child->port(), child->token());
  }
};

std::unique_ptr<Served> g_served;  // started by the first benchmark that needs it

Served& served() {
  if (!g_served) g_served = std::make_unique<Served>();
  return *g_served;
}

Reply call_or_skip(benchmark::State& state, std::string_view name, const std::string& args) {
  Reply reply = app().dispatcher->call(name, args);
  if (reply.kind == Reply::Kind::Rejection) state.SkipWithError(reply.rejection.c_str());
  return reply;
}

// --- health_check in-process against the bare pragma ------------------------------

void BM_BareUserVersion(benchmark::State& state) {
  App& a = app();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    auto conn = a.state->db.lock();
    Result<int32_t> version = db::read_user_version(*conn);
    total += timer.seconds();
    benchmark::DoNotOptimize(version);
  }
  record(state, "health_base", total);
}

void BM_HealthCheckDispatcher(benchmark::State& state) {
  App& a = app();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    Reply reply = a.dispatcher->call("health_check", "{}");
    total += timer.seconds();
    if (reply.kind != Reply::Kind::Json) return state.SkipWithError(reply.rejection.c_str());
  }
  record(state, "health", total);
}

// --- 1,000 sequential calls: HTTP keep-alive against in-process --------------------

void BM_ThousandHealthChecksInProcess(benchmark::State& state) {
  App& a = app();
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    for (int i = 0; i < kSequentialCalls; ++i) {
      Reply reply = a.dispatcher->call("health_check", "{}");
      if (reply.kind != Reply::Kind::Json) return state.SkipWithError(reply.rejection.c_str());
    }
    total += timer.seconds();
  }
  state.counters["calls"] = kSequentialCalls;
  record(state, "seq_base", total);
}

void BM_ThousandHealthChecksHttp(benchmark::State& state) {
  IpcClient& client = *served().client;
  double total = 0;
  for (auto _ : state) {
    Timer timer;
    for (int i = 0; i < kSequentialCalls; ++i) benchmark::DoNotOptimize(client.call("health_check", "{}"));
    total += timer.seconds();
  }
  state.counters["calls"] = kSequentialCalls;
  record(state, "seq", total);
}

// --- one large reply: HTTP against in-process ---------------------------------------

void BM_ListCardsInProcess(benchmark::State& state) {
  App& a = app();
  const std::string args = Json{{"notebookId", a.notebook}}.dump();
  double total = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    Timer timer;
    Reply reply = call_or_skip(state, "list_cards", args);
    if (reply.kind == Reply::Kind::Rejection) return;
    std::string text = dump_json(reply.value);
    total += timer.seconds();
    bytes = text.size();
  }
  state.counters["cards"] = card_count();
  state.counters["reply_bytes"] = static_cast<double>(bytes);
  g_bytes["list_base"] = bytes;
  record(state, "list_base", total);
}

void BM_ListCardsHttp(benchmark::State& state) {
  Served& s = served();
  const std::string args = Json{{"notebookId", s.notebook}}.dump();
  double total = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    Timer timer;
    std::string body = s.client->call("list_cards", args);
    total += timer.seconds();
    bytes = body.size();
  }
  state.counters["cards"] = card_count();
  state.counters["reply_bytes"] = static_cast<double>(bytes);
  g_bytes["list"] = bytes;
  record(state, "list", total);
}

// --- cold start: spawn to first answer against open + pragma in-process -------------

// Arg 0: a fresh data directory each time (every migration runs);
// arg 1: one made once beforehand and reused.
bool fresh_start(const benchmark::State& state) { return state.range(0) == 0; }

fs::path cold_home(const char* kind, bool fresh, int64_t round) {
  return g_root / (std::string(kind) + (fresh ? "-fresh-" + std::to_string(round) : "-existing"));
}

void BM_ColdOpenInProcess(benchmark::State& state) {
  const bool fresh = fresh_start(state);
  if (!fresh) {
    fs::create_directories(data_dir_under(cold_home("open", false, 0)));
    open_or_die(data_dir_under(cold_home("open", false, 0)) / "stackmere.db");
  }
  double total = 0;
  int64_t round = 0;
  for (auto _ : state) {
    fs::path dir = data_dir_under(cold_home("open", fresh, round++));
    fs::create_directories(dir);
    Timer timer;
    db::Connection conn = open_or_die(dir / "stackmere.db");
    Result<int32_t> version = db::read_user_version(conn);
    total += timer.seconds();
    if (!version.ok()) return state.SkipWithError(version.error().message().c_str());
  }
  record(state, fresh ? "cold_fresh_base" : "cold_existing_base", total);
}

void BM_ColdStartServe(benchmark::State& state) {
  const bool fresh = fresh_start(state);
  if (!fresh) {
    fs::create_directories(data_dir_under(cold_home("serve", false, 0)));
    open_or_die(data_dir_under(cold_home("serve", false, 0)) / "stackmere.db");
  }
  double total = 0, to_line = 0;
  int64_t round = 0;
  for (auto _ : state) {
    fs::path home = cold_home("serve", fresh, round++);
    fs::create_directories(home);
    Timer timer;
    ServeChild child(home);
    child.wait_until_serving();
    to_line += timer.seconds();
    IpcClient client(child.port(), child.token());
    std::string answer = client.call("health_check", "{}");
    total += timer.seconds();
    benchmark::DoNotOptimize(answer);
    // The child is stopped (SIGTERM, wait) outside the measured time.
  }
  state.counters["to_serving_line_ms"] = 1e3 * to_line / static_cast<double>(state.iterations());
  record(state, fresh ? "cold_fresh" : "cold_existing", total);
}

BENCHMARK(BM_BareUserVersion)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HealthCheckDispatcher)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ThousandHealthChecksInProcess)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThousandHealthChecksHttp)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListCardsInProcess)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListCardsHttp)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdOpenInProcess)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdStartServe)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  create_temp_root("core");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("list_cards of %d cards: %zu bytes over HTTP, %zu bytes in-process\n", card_count(), g_bytes["list"],
              g_bytes["list_base"]);
  print_ratio("health_check via dispatcher vs bare PRAGMA user_version", "health", "health_base");
  print_ratio("1,000 health_check over HTTP keep-alive vs in-process", "seq", "seq_base");
  print_ratio("list_cards over HTTP vs in-process (with serialising)", "list", "list_base");
  print_ratio("serve cold start, fresh data vs open + pragma", "cold_fresh", "cold_fresh_base");
  print_ratio("serve cold start, existing data vs open + pragma", "cold_existing", "cold_existing_base");
  g_served.reset();
  g_app.reset();
  remove_temp_root();
  return 0;
}
