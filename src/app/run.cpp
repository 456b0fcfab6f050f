// run(): the program's start-up. Reads the command line, builds the fixed
// configuration on a short-lived thread with an 8 MiB stack (joined at
// once), then runs either the window (the shell) or serve mode; or only
// writes the command table for the page's contract check. Window and serve
// mode run the same setup hook before any command is served.
#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/app_config.h"
#include "app/command_table.h"
#include "app/run_options.h"
#include "app/startup.h"
#include "base/bounded_exit.h"
#include "base/file_writes.h"
#include "base/instance_lock.h"
#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"
#include "serve/serve_mode.h"
#include "shell/shell_app.h"
#include "translation/web_service_hosts.h"

namespace stackmere {
namespace {

constexpr size_t kConfigStackBytes = 8 * 1024 * 1024;

// Runs `work` on a new thread with an 8 MiB stack and waits for it. False
// when the thread cannot be created (nothing ran).
bool run_on_large_stack(const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, kConfigStackBytes) == 0;
  pthread_t thread;
  if (ok) {
    auto trampoline = [](void* arg) -> void* {
      (*static_cast<const std::function<void()>*>(arg))();
      return nullptr;
    };
    ok = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work)) == 0;
  }
  pthread_attr_destroy(&attr);
  if (!ok) return false;
  pthread_join(thread, nullptr);
  return true;
}

// Writes the command table as JSON to `path` (whole or not at all).
int dump_command_table(const std::string& path) {
  Status written = write_file_atomically(path, command_table_json().dump(2) + "\n");
  if (!written.ok()) {
    std::fprintf(stderr, "stackmere: cannot write the command table to %s: %s\n", path.c_str(),
                 written.error().message().c_str());
    return 1;
  }
  return 0;
}

int run_serve(const RunOptions& options) {
  // The same lock as the window's: one process per data folder, so a serve
  // process never applies a staged restore, or opens the database, beneath
  // an open window or another serve process.
  std::unique_ptr<InstanceLock> lock;
  if (!options.beside_window) {
    if (Result<std::filesystem::path> dir = resolve_data_dir(); dir.ok()) {
      bool held_elsewhere = false;
      lock = InstanceLock::try_acquire(dir.value(), held_elsewhere);
      if (held_elsewhere) {
        std::fprintf(stderr,
                     "stackmere: the data folder %s is in use by another Stackmere (a window or serve mode); "
                     "close it first, or serve another folder (XDG_DATA_HOME)\n",
                     dir.value().c_str());
        return 1;
      }
    }
  }
  auto setup = open_app_states_for(options.beside_window ? FolderUse::BesideHolder : FolderUse::Holder);
  if (auto* failure = std::get_if<std::string>(&setup)) {
    std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", failure->c_str());
    return 1;
  }
  AppStates started = std::get<AppStates>(std::move(setup));
  EventHub hub;  // declared before the dispatcher: it must outlive it
  Dispatcher dispatcher(AppContext{started.state, started.llm, &hub, started.cancel_running}, command_table());
  ServeOptions serve_options;
  serve_options.port = options.port;
  const int status = run_serve_mode(dispatcher, hub, started.state->data_dir, serve_options);
  // A launch from now on waits for us to let go rather than being refused.
  if (lock) lock->mark_ending();
  return status;
}

// The web services' base URLs come from the environment once, before any
// command is served. A base that cannot be used is said here, and every
// request to that service fails with the same reason (none goes elsewhere).
void take_web_service_hosts() {
  translation::WebServiceHosts hosts =
      translation::web_service_hosts_from_environment([](const char* name) -> const char* { return std::getenv(name); });
  auto checked = translation::check_web_service_base(hosts.translation_base_url, ErrorKind::Translation);
  if (!checked.ok()) {
    std::fprintf(stderr, "stackmere: %s: %s\n", translation::kTranslateUrlVariable, checked.error().cause().c_str());
  }
  auto speech = translation::check_web_service_base(hosts.read_aloud_base_url, ErrorKind::Speech);
  if (!speech.ok()) {
    std::fprintf(stderr, "stackmere: %s: %s\n", translation::kSpeechUrlVariable, speech.error().cause().c_str());
  }
  translation::use_web_service_hosts(std::move(hosts));
}

}  // namespace

int run(int argc, char** argv) {
  std::string error;
  std::optional<RunOptions> options = parse_run_options(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "stackmere: %s\n", error.c_str());
    return 2;
  }
  if (!options->dump_command_table.empty()) return dump_command_table(options->dump_command_table);

  std::optional<AppConfig> config;
  if (!run_on_large_stack([&config] { config = build_app_config(); })) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return 1;
  }

  take_web_service_hosts();
  if (options->serve) {
    const int code = run_serve(*options);
    // Its states are released: every write has committed, and the rest of
    // the end must not keep the process running.
    bound_remaining_exit(code);
    return code;
  }
  shell::ShellOptions shell_options;
  shell_options.automation = options->automation;
  shell_options.open_states = open_app_states;
  shell_options.commands = command_table();
  shell_options.data_dir = resolve_data_dir;
  return shell::run_window_app(*config, shell_options);
}

}  // namespace stackmere
