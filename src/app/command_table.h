// The command table: the closed list of the 84 commands the page can call,
// one declarative entry each: its name, whether it runs on the command
// thread or the pool, its JSON arguments in declared order with their types,
// the states it is handed, how its body holds the database mutex, its body
// and a one-line description. The names, argument keys and types are the
// page contract; the page's command wrappers are checked against a dump of
// this table.
//
// The rows themselves live beside their bodies, one list per family
// (commands/families.h); this file joins them and checks the join.
//
// What this file deliberately does not do: write any row or run anything.
// The dispatcher (dispatch/dispatcher.h) is handed the table;
// dispatch/args.h reads the arguments; a row's shape is
// dispatch/command_spec.h.
//
// Threading: the table is built once, on first use, and never changes; any
// thread may read it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "dispatch/command_spec.h"

namespace stackmere {

// All 84 commands, in name order. Built on first call; the span stays valid
// for the life of the process. A faulty join (see table_fault) stops the
// program on that first call with the fault on stderr: it is a fault of the
// build, which the tests meet first.
std::span<const CommandSpec> command_table();

// The first fault of a joined table, empty when there is none: a name given
// twice, a row without a body, an argument key declared twice in one row, a
// record argument without its schema (or a schema on another type), two
// different schemas under one record name.
std::string table_fault(std::span<const CommandSpec> table);

// The entry named exactly `name`, or nullptr.
const CommandSpec* find_command(std::string_view name);

// The table as JSON for the page's contract check: one object per command
// with name, kind, args (key, type, optional, record), injected (of
// "events", "state", "llmState"), dbLock, result (type, list) and
// description, followed by the record schemas by name (key, type, presence,
// and the values of a variant). Written by
// `stackmere --dump-command-table FILE`.
Json command_table_json();

}  // namespace stackmere
