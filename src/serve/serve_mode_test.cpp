// The program itself in serve mode: the real start-up, database and
// dispatcher behind the HTTP routes, ended by SIGTERM.
#include "serve/serve_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/raw_http_client.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;
using stackmere::testing::RawClient;

// `stackmere --serve` as a child process with its own data directory.
class ServeProcess {
 public:
  // `extra_args`: more arguments after "--serve"; `extra_env`: more
  // NAME=value entries for the child's environment.
  explicit ServeProcess(const fs::path& xdg_data_home, std::vector<std::string> extra_args = {},
                        const std::vector<std::string>& extra_env = {}) {
    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls are allowed in a threaded process.
    std::vector<std::string> env_text{"XDG_DATA_HOME=" + xdg_data_home.string()};
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string_view(*entry).substr(0, 14) != "XDG_DATA_HOME=") env_text.emplace_back(*entry);
    }
    std::vector<char*> env;
    for (auto& text : env_text) env.push_back(text.data());
    env.push_back(nullptr);
    std::vector<std::string> arg_text{STACKMERE_BINARY, "--serve"};
    arg_text.insert(arg_text.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    for (auto& text : arg_text) argv.push_back(text.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      ::execve(STACKMERE_BINARY, argv.data(), env.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    stdout_ = out[0];
    stderr_ = err[0];
  }
  ~ServeProcess() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
    if (stderr_ >= 0) ::close(stderr_);
  }

  // Waits for the process to end by itself; its exit status, or -1.
  int exit_status() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // All it wrote to stderr, once it has ended.
  std::string error_text() {
    std::string text;
    char chunk[512];
    ssize_t n;
    while ((n = ::read(stderr_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
  }

  // The first line it prints (empty if it ends or stays silent).
  std::string first_line() {
    std::string line;
    while (line.find('\n') == std::string::npos) {
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) break;  // a safety net, not a timing check
      char chunk[512];
      ssize_t n = ::read(stdout_, chunk, sizeof chunk);
      if (n <= 0) break;
      line.append(chunk, static_cast<size_t>(n));
    }
    return line;
  }

  // Sends `signal` and waits for the exit; the exit status, or -1 (also for
  // a process still running after kStopGuard, which is then killed).
  int stop_with(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + kStopGuard;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended != pid_) return -1;
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Keeps a process that never ends from hanging the test; not a speed check
  // (the program's end takes milliseconds, its bounded rest a few seconds).
  static constexpr std::chrono::seconds kStopGuard{60};

  bool started() const { return pid_ > 0 && stdout_ >= 0; }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  bool waited_ = false;
};

// The answer to health_check of the serve process that printed `line`; empty
// when the line is no serving line or the call fails.
std::string health_of(const std::string& line) {
  std::smatch match;
  if (!std::regex_match(line, match, std::regex("serving http://127\\.0\\.0\\.1:(\\d+)/ token=([0-9a-f]{64})\n")))
    return {};
  RawClient client(static_cast<uint16_t>(std::stoi(match[1])));
  client.send("POST /ipc/health_check HTTP/1.1\r\nHost: 127.0.0.1:" + match[1].str() + "\r\nX-Stackmere-Token: " +
              match[2].str() + "\r\nContent-Length: 2\r\n\r\n{}");
  auto response = client.response();
  return response && response->status == 200 ? response->body : std::string();
}

// One process per data folder, as the window keeps it: a serve process on a
// folder in use would open the database under the other's feet (and apply a
// staged restore beneath it). Only the look check's own process beside the
// window shares the folder, and applies nothing.
TEST(ServeMode, ASecondProcessOnTheSameDataFolderIsRefused) {
  fs::path home = fs::temp_directory_path() / ("serve-mode-lock-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  {
    ServeProcess first(home);
    ASSERT_TRUE(first.started());
    ASSERT_EQ(health_of(first.first_line()), "\"ok (schema v22)\"");

    ServeProcess second(home);
    ASSERT_TRUE(second.started());
    const std::string served = second.first_line();
    if (!served.empty()) {
      second.stop_with(SIGTERM);
      FAIL() << "a second process served the folder in use: " << served;
    }
    EXPECT_EQ(second.exit_status(), 1);
    const std::string refusal = second.error_text();
    EXPECT_NE(refusal.find("is in use by another Stackmere"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find((home / "com.stackmere.app").string()), std::string::npos) << refusal;

    ServeProcess beside(home, {"--beside-window"});
    ASSERT_TRUE(beside.started());
    EXPECT_EQ(health_of(beside.first_line()), "\"ok (schema v22)\"");
    EXPECT_EQ(beside.stop_with(SIGTERM), 0);

    EXPECT_EQ(first.stop_with(SIGTERM), 0);
    ServeProcess after(home);
    ASSERT_TRUE(after.started());
    EXPECT_EQ(health_of(after.first_line()), "\"ok (schema v22)\"") << "the folder is free once the first has ended";
    EXPECT_EQ(after.stop_with(SIGTERM), 0);
  }
  fs::remove_all(home);
}

TEST(ServeMode, ServesTheRealBackendAndEndsCleanlyOnSigterm) {
  fs::path home = fs::temp_directory_path() / ("serve-mode-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  {
    ServeProcess process(home);
    ASSERT_TRUE(process.started());
    std::string line = process.first_line();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex("serving http://127\\.0\\.0\\.1:(\\d+)/ token=([0-9a-f]{64})\n")))
        << line;
    uint16_t port = static_cast<uint16_t>(std::stoi(match[1]));
    std::string host = "127.0.0.1:" + match[1].str();
    std::string token = match[2];

    struct Case { std::string command; std::string host; std::string token; int status; std::string body; };
    const Case cases[] = {
        {"health_check", host, token, 200, "\"ok (schema v22)\""},
        {"nope", host, token, 400, "\"Command nope not found\""},
        {"health_check", host, std::string(64, 'f'), 403, ""},
        {"health_check", host, "", 403, ""},
        {"health_check", "evil.com:" + match[1].str(), token, 403, ""},
    };
    for (const auto& c : cases) {
      RawClient client(port);
      std::string request = "POST /ipc/" + c.command + " HTTP/1.1\r\nHost: " + c.host + "\r\n";
      if (!c.token.empty()) request += "X-Stackmere-Token: " + c.token + "\r\n";
      client.send(request + "Content-Length: 2\r\n\r\n{}");
      auto response = client.response();
      ASSERT_TRUE(response) << c.command << " " << c.host;
      EXPECT_EQ(response->status, c.status) << c.command << " " << c.host;
      if (!c.body.empty()) {
        EXPECT_EQ(response->body, c.body) << c.command;
      }
      if (c.status == 200) {
        EXPECT_EQ(response->headers["x-stackmere-event-seq"], "0");
      }
    }

    RawClient stream(port);
    stream.send("GET /events?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    ASSERT_TRUE(stream.read_text("event: ready\ndata: {\"seq\":0}\n\n"));

    EXPECT_EQ(process.stop_with(SIGTERM), 0);
    EXPECT_TRUE(stream.peer_closed());
  }
  fs::remove_all(home);
}

// A library whose exit work never ends (preloaded) must not keep the program
// running once it has stopped serving and closed its database: the process
// still ends, with its own exit status, and what it wrote is whole.
TEST(ServeMode, EndsEvenWhenALibrarysExitWorkNeverEnds) {
  fs::path home = fs::temp_directory_path() / ("serve-mode-exit-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  {
    ServeProcess process(home, {}, {std::string("LD_PRELOAD=") + STACKMERE_EXIT_HANG_PRELOAD});
    ASSERT_TRUE(process.started());
    std::smatch match;
    std::string line = process.first_line();
    ASSERT_TRUE(std::regex_match(line, match, std::regex("serving http://127\\.0\\.0\\.1:(\\d+)/ token=([0-9a-f]{64})\n")))
        << line;
    EXPECT_EQ(process.stop_with(SIGTERM), 0);
  }
  // The database closed whole: no write-ahead log is left behind.
  EXPECT_TRUE(fs::exists(home / "com.stackmere.app" / "stackmere.db"));
  EXPECT_FALSE(fs::exists(home / "com.stackmere.app" / "stackmere.db-wal"));
  fs::remove_all(home);
}

}  // namespace
}  // namespace stackmere
