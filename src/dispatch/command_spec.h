// One row of a command table: a command's name, whether it runs on the
// command thread or the pool, its JSON arguments in declared order with their
// types, the states it is handed, how its body holds the database mutex, its
// body, the shape of its reply and a one-line description.
//
// What this file deliberately does not do: list the program's commands (each
// family writes its rows beside its bodies, commands/*_rows.cpp, with the
// shorthands of command_rows.h; app/command_table.h joins and checks them)
// or run anything (dispatcher.h serves a table; args.h reads the arguments).
//
// Threading: rows are plain values; a table is built once and then only read.
#pragma once

#include <string_view>
#include <vector>

#include "dispatch/args.h"
#include "dispatch/command.h"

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
  kInjectEvents = 1,  // the event hub, "events" in the table's dump
  kInjectState = 2,   // AppState
  kInjectLlm = 4,     // LlmState
};

// A command's reply as the page reads it (page contract).
struct ResultSpec {
  // "null", "string", "boolean", "integer", "bytes" (a byte reply) or the
  // name of the page's record type, such as "Card".
  std::string_view type;
  bool list = false;  // a JSON array of `type`

  constexpr ResultSpec(const char* type, bool list = false) : type(type), list(list) {}  // NOLINT
};

struct CommandSpec {
  std::string_view name;  // snake_case, matched exactly (page contract)
  CommandKind kind;
  std::vector<args::ArgSpec> args;  // in declared order
  unsigned injected;                // InjectedState bits
  DbLock db_lock;
  CommandBody body;
  ResultSpec result;             // e.g. {"Card", true} for a list of cards, "null", "bytes"
  std::string_view description;  // one line
};

const char* kind_name(CommandKind kind);  // "sync", "async"
const char* lock_name(DbLock lock);       // "whole", "per step", "none"

}  // namespace stackmere
