// The desktop shell: one GtkApplication (single instance, keyed on the
// identifier) with the one window "main" hosting the web view, the command
// bridge, event delivery, file drops and window-state persistence. This
// header is free of GTK so start-up can call it without the toolkit's
// headers. The program hands in the setup hook and the command table.
//
// Start-up order inside: the window is created (state restored) and starts
// loading the page; then the setup hook runs on the main thread; calls the
// page makes meanwhile wait until it returns. A failed hook ends the program
// with "Failed to setup app: error encountered during setup hook: " and the
// hook's text on stderr.
//
// Threading: call on the main thread; returns when the window has closed.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "base/app_error.h"
#include "dispatch/command_spec.h"
#include "dispatch/dispatcher.h"
#include "shell/window_config.h"

namespace stackmere::shell {

struct ShellOptions {
  bool automation = false;  // let WebDriver drive the window
  // The setup hook: run once on the main thread once the window exists.
  // Answers the states the commands share, or the failure's text.
  std::function<std::variant<AppStates, std::string>()> open_states;
  std::span<const CommandSpec> commands;  // the table the window serves; outlives the shell
  // Where the application data lives (the window state and the instance lock
  // are kept there); a failure leaves both out.
  std::function<Result<std::filesystem::path>()> data_dir;
};

// Runs the window application; returns the process exit code (0 also for a
// second launch that handed over to the running program).
int run_window_app(const AppConfig& config, const ShellOptions& options);

}  // namespace stackmere::shell
