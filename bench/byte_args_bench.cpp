// Memory of a large byte argument: save_excerpt_image called through the
// dispatcher with an image of N bytes, sent as the page sends it (a JSON
// array of numbers, several characters a byte), against a baseline measured
// in the same run: the same text read through a generic JSON document and
// turned into bytes, as the argument reader once did.
//
// Each measurement runs in a child process of its own, whose peak resident
// memory (ru_maxrss) less its resident memory just before the call is that
// call's cost; it is printed beside the body's size and as a multiple of it.
// STACKMERE_BENCH_BYTE_ARG_MB sets the largest body (default 256; the
// smaller ones are a sixteenth and a quarter of it); the baseline runs at
// the smallest only, since it takes tens of times the body. Nothing here
// asserts a figure; the aim is a small multiple of the body.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "base/json.h"
#include "bench_database.h"
#include "bench_support.h"
#include "db/app_state.h"
#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "llm/request_registry.h"

namespace fs = std::filesystem;
using namespace stackmere;
using namespace stackmere::bench;

namespace {

// The argument text of save_excerpt_image for an image of about `body_bytes`
// characters of text, random bytes written as the page's JSON.stringify does.
std::string page_args(size_t body_bytes) {
  std::string text = "{\"png\":[";
  text.reserve(body_bytes + 16);
  std::mt19937 random(7);
  char number[8];
  while (text.size() + 5 < body_bytes) {
    int n = std::snprintf(number, sizeof number, "%u,", static_cast<unsigned>(random() & 0xff));
    text.append(number, static_cast<size_t>(n));
  }
  text += "0]}";
  return text;
}

long resident_kb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  }
  std::fclose(status);
  return kb;
}

// The real dispatcher and command table over a fresh data folder.
struct App {
  EventHub events;
  std::shared_ptr<AppState> state;
  std::shared_ptr<LlmState> llm = std::make_shared<LlmState>();
  std::unique_ptr<Dispatcher> dispatcher;

  explicit App(const fs::path& dir) : state(std::make_shared<AppState>(dir, open_database_or_exit(dir))) {
    dispatcher = std::make_unique<Dispatcher>(AppContext{state, llm, &events}, command_table());
  }

  // The call, its text handed over as serve mode and the bridge hand it (moved in).
  bool save_excerpt_image(std::string text) {
    std::promise<Reply> reply;
    dispatcher->invoke("save_excerpt_image", std::move(text), [&reply](Reply r) { reply.set_value(std::move(r)); });
    Reply answer = reply.get_future().get();
    if (answer.kind != Reply::Kind::Json) std::fprintf(stderr, "save_excerpt_image: %s\n", answer.rejection.c_str());
    return answer.kind == Reply::Kind::Json;
  }
};

// The baseline: a generic document of the whole text, then its array as bytes.
bool through_document(std::string text) {
  Json document = Json::parse(text);
  std::string().swap(text);
  std::vector<uint8_t> bytes = document["png"].get<std::vector<uint8_t>>();
  return !bytes.empty();
}

struct Measured {
  long extra_kb = -1;  // peak resident memory of the call beyond what was resident before it
  bool ok = false;
};

// Runs one measurement in a child; the setup (the text and the data folder)
// happens before the baseline is read, so only the call itself counts.
Measured measure(size_t body_bytes, bool baseline) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    fs::path dir = g_root / ("run-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string text = page_args(body_bytes);
    std::unique_ptr<App> app = baseline ? nullptr : std::make_unique<App>(dir);
    long before = resident_kb();
    bool ok = baseline ? through_document(std::move(text)) : app->save_excerpt_image(std::move(text));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    long extra = usage.ru_maxrss - before;
    if (::write(pipe_fds[1], &extra, sizeof extra) != sizeof extra) ::_exit(2);
    ::_exit(ok ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  Measured out;
  long extra = -1;
  if (::read(pipe_fds[0], &extra, sizeof extra) == sizeof extra) out.extra_kb = extra;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

void print(const char* what, size_t body_bytes, const Measured& m) {
  double body_mb = static_cast<double>(body_bytes) / (1024.0 * 1024.0);
  double extra_mb = static_cast<double>(m.extra_kb) / 1024.0;
  std::printf("%-26s body %8.1f MB   peak beyond it %8.1f MB   %5.2fx the body%s\n", what, body_mb, extra_mb,
              extra_mb / body_mb, m.ok ? "" : "   (the call FAILED)");
}

}  // namespace

int main() {
  create_temp_root("byte-args");
  const size_t largest = env_positive_size("STACKMERE_BENCH_BYTE_ARG_MB", 256) * 1024 * 1024;
  std::printf("save_excerpt_image, peak resident memory of the call against the size of its body\n");
  Measured smallest_bytes;
  for (size_t body : {largest / 16, largest / 4, largest}) {
    Measured m = measure(body, false);
    if (body == largest / 16) smallest_bytes = m;
    print("read straight into bytes", body, m);
  }
  Measured document = measure(largest / 16, true);
  print("generic document (before)", largest / 16, document);
  if (smallest_bytes.extra_kb > 0 && document.extra_kb > 0) {
    std::printf("ratio at %.1f MB: straight into bytes / generic document = %.3f\n",
                static_cast<double>(largest / 16) / (1024.0 * 1024.0),
                static_cast<double>(smallest_bytes.extra_kb) / static_cast<double>(document.extra_kb));
  }
  remove_temp_root();
  return 0;
}
