// The setup hook: what runs once at start-up before the page's first command
// is served. It resolves and creates the application data directory, applies
// a staged restore, opens and migrates stackmere.db, and builds the two
// shared states the commands use.
//
// What this file deliberately does not do: create the window or touch the
// web view; the shell does that around the hook.
//
// Threading: main thread, before the command handler serves anything.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "base/app_error.h"
#include "db/app_state.h"
#include "dispatch/dispatcher.h"
#include "llm/request_registry.h"

namespace stackmere {

// The application identifier; also the data directory's name. Persisted: the
// user's library lives under it.
inline constexpr const char* kAppIdentifier = "com.stackmere.app";

// $XDG_DATA_HOME/com.stackmere.app when XDG_DATA_HOME is set and absolute,
// else $HOME/.local/share/com.stackmere.app (HOME from the password database
// when unset). Fails with an Io error when no absolute home can be found.
// Reads the environment only; creates nothing.
Result<std::filesystem::path> resolve_data_dir();

// The setup hook: resolves and creates the directory (with parents), calls
// apply_pending_restore (an error is logged under "app_lib" as "failed to
// apply staged backup restore: " + its text, kept in the state's
// restore_failure for health_check to show, and start-up goes on), clears
// the working files of killed imports and exports, opens
// <dir>/stackmere.db with open_database, and returns the states, owned by the
// caller. On failure returns the hook's error text and leaves no connection
// open: "failed to open database: " + the error's text when the database
// cannot be opened or migrated, the error's text otherwise.
std::variant<AppStates, std::string> open_app_states();

// Who opens the data folder: its holder (the process with the instance lock)
// does all of the above; a process beside the holder (serve mode for the
// window's look check) leaves the staged restore and the leftovers, which
// are the holder's, and only opens the database.
enum class FolderUse { Holder, BesideHolder };
std::variant<AppStates, std::string> open_app_states_for(FolderUse use);

// What the dispatcher calls as the program ends (AppContext::cancel_running):
// raises AppState::ending and cancels every model request, running or yet to
// register, so no work keeps the program alive after its window has closed.
// Any thread.
std::function<void()> stop_running_work(std::shared_ptr<AppState> state, std::shared_ptr<LlmState> llm);

}  // namespace stackmere
