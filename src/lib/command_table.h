// The command table: the closed list of the 84 commands the page can call,
// one declarative entry each: its name, whether it runs on the command
// thread or the pool, its JSON arguments in declared order with their types,
// the states it is handed, how its body holds the database mutex, its body
// and a one-line description. The names, argument keys and types are the
// page contract; the page's command wrappers are checked against a dump of
// this table.
//
// What this file deliberately does not do: run anything. The dispatcher
// (dispatcher.h) serves the table; args.h reads the arguments.
//
// Threading: the table is built once, on first use, and never changes; any
// thread may read it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "lib/args.h"
#include "lib/command.h"

namespace stackmere {

enum class CommandKind {
  Sync,   // runs on the command thread, one call at a time, in arrival order
  Async,  // runs as a task on the pool; argument reading happens in the task
};

// How the body holds the database mutex of AppState. The body takes the lock
// itself; the table records what it promises.
enum class DbLock {
  Whole,    // for the whole body
  PerStep,  // only around each database step
  None,     // never
};

// The states a body is handed besides its JSON arguments (never part of the JSON).
enum InjectedState : unsigned {
  kInjectNone = 0,
  kInjectApp = 1,    // the application handle: here, the event hub
  kInjectState = 2,  // AppState
  kInjectLlm = 4,    // LlmState
};

struct CommandSpec {
  std::string_view name;  // snake_case, matched exactly (page contract)
  CommandKind kind;
  std::vector<args::ArgSpec> args;  // in declared order
  unsigned injected;                // InjectedState bits
  DbLock db_lock;
  CommandBody body;
  std::string_view result;       // the reply's shape, e.g. "list of Card", "null", "bytes"
  std::string_view description;  // one line
};

// All 84 commands, in name order. Built on first call; the span stays valid
// for the life of the process.
std::span<const CommandSpec> command_table();

// The entry named exactly `name`, or nullptr.
const CommandSpec* find_command(std::string_view name);

// The table as JSON for the page's contract check: one object per command
// with name, kind, args (key, type, optional, record), injected, dbLock and
// result, followed by the record schemas by name.
Json command_table_json();

const char* kind_name(CommandKind kind);  // "sync", "async"
const char* lock_name(DbLock lock);       // "whole", "per step", "none"

}  // namespace stackmere
