// The program's command table: the families' rows (commands/*_rows.cpp)
// joined and checked, and its dump. See command_table.h.
#include "app/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "commands/families.h"

namespace stackmere {

namespace {

using args::ArgSpec;
using args::FieldSpec;
using args::Presence;
using args::RecordSchema;

// The families' rows joined, in name order. A name given twice or a row
// without a body is a fault of the build, not of any call: the program stops
// at its first use of the table rather than serve an ambiguous one.
std::vector<CommandSpec> join_families() {
  std::vector<CommandSpec> table;
  for (auto family : {commands::assistant_command_rows, commands::backup_command_rows, commands::cards_command_rows,
                      commands::core_command_rows, commands::documents_command_rows,
                      commands::llm_settings_command_rows, commands::notebooks_command_rows,
                      commands::reading_command_rows, commands::review_command_rows, commands::speech_command_rows}) {
    for (CommandSpec& row : family()) table.push_back(std::move(row));
  }
  // Sorting by name makes the table's order independent of the order in which the families are
  // listed above. It has to come before any pointer or view into the rows is handed out, because
  // sorting moves rows between slots.
  std::sort(table.begin(), table.end(), [](const CommandSpec& a, const CommandSpec& b) { return a.name < b.name; });
  std::string fault = table_fault(table);
  if (!fault.empty()) {
    std::fprintf(stderr, "stackmere: the command table is faulty: %s\n", fault.c_str());
    std::abort();
  }
  return table;
}

// The record schemas the rows read, each once, by name.
std::map<std::string_view, const RecordSchema*> record_schemas() {
  // Two rows may share a schema; emplace then keeps the first entry. Nothing is lost, because
  // table_fault has already refused two different schemas under one name. The keys view the
  // schemas' own names, and the map's order gives the dump its record order.
  std::map<std::string_view, const RecordSchema*> schemas;
  for (const CommandSpec& spec : command_table()) {
    for (const ArgSpec& arg : spec.args) {
      if (arg.record != nullptr) schemas.emplace(arg.record->name, arg.record);
    }
  }
  return schemas;
}

const char* presence_name(Presence presence) {
  switch (presence) {
    case Presence::Required: return "required";
    case Presence::Optional: return "optional";
    case Presence::Defaulted: return "defaulted";
  }
  // Reached only by a value outside the three enumerators. The switch has no default, so a
  // compiler can warn when a new enumerator lacks its case.
  return "required";
}

}  // namespace

// Walks the rows in the order given and returns at the first fault, so a table with several
// reports just one. Command and record names are tracked across the whole table, argument keys
// afresh for each row.
std::string table_fault(std::span<const CommandSpec> table) {
  std::set<std::string_view> names;
  std::map<std::string_view, const RecordSchema*> schemas;
  for (const CommandSpec& spec : table) {
    if (!names.insert(spec.name).second) return "two rows named " + std::string(spec.name);
    if (spec.body == nullptr) return "no body for " + std::string(spec.name);
    std::set<std::string_view> keys;
    for (const ArgSpec& arg : spec.args) {
      if (!keys.insert(arg.key).second) return std::string(spec.name) + " declares `" + arg.key + "` twice";
      bool is_record = arg.type == args::Type::Record || arg.type == args::Type::RecordList;
      // Both sides must agree: a Record without a schema gives true against false, a String with
      // one gives false against true, and either is a fault.
      if (is_record != (arg.record != nullptr))
        return std::string(spec.name) + "." + arg.key + ": a record type needs a schema, and only it";
      if (arg.record == nullptr) continue;
      // The dump names records by name, so one name must mean one schema.
      auto [it, fresh] = schemas.emplace(arg.record->name, arg.record);
      // Schemas are compared by address, not by content: two separate objects both named Point are
      // a fault even when their fields match, while one object used by many rows passes.
      if (!fresh && it->second != arg.record) return "two record schemas named " + std::string(arg.record->name);
    }
  }
  return {};
}

std::span<const CommandSpec> command_table() {
  // The static is initialised once even when threads race to the first call, and the vector is
  // never changed afterwards, so spans and row pointers stay valid.
  static const std::vector<CommandSpec> kTable = join_families();
  return kTable;
}

const CommandSpec* find_command(std::string_view name) {
  // The index holds views of the names and pointers to the rows in command_table()'s static
  // vector, so a lookup copies no row. Matching is exact: "List_cards" does not find list_cards.
  static const auto kByName = [] {
    std::unordered_map<std::string_view, const CommandSpec*> map;
    for (const CommandSpec& spec : command_table()) map.emplace(spec.name, &spec);
    return map;
  }();
  auto it = kByName.find(name);
  return it == kByName.end() ? nullptr : it->second;
}

Json command_table_json() {
  Json commands = Json::array();
  for (const CommandSpec& spec : command_table()) {
    Json arguments = Json::array();
    for (const ArgSpec& arg : spec.args) {
      arguments.push_back({{"key", arg.key},
                           {"type", args::type_name(arg.type)},
                           {"optional", arg.optional},
                           {"record", arg.record ? Json(arg.record->name) : Json(nullptr)}});
    }
    Json injected = Json::array();
    // The bits are tested in a fixed order, so a row with all three always gives
    // ["events","state","llmState"], and a row with none gives an empty array.
    if (spec.injected & kInjectEvents) injected.push_back("events");
    if (spec.injected & kInjectState) injected.push_back("state");
    if (spec.injected & kInjectLlm) injected.push_back("llmState");
    commands.push_back({{"name", spec.name},
                        {"kind", kind_name(spec.kind)},
                        {"args", std::move(arguments)},
                        {"injected", std::move(injected)},
                        {"dbLock", lock_name(spec.db_lock)},
                        {"result", {{"type", spec.result.type}, {"list", spec.result.list}}},
                        {"description", spec.description}});
  }
  Json records = Json::object();
  for (const auto& [name, schema] : record_schemas()) {
    Json fields = Json::array();
    for (const FieldSpec& field : schema->fields) {
      Json entry = {{"key", field.key}, {"type", args::type_name(field.type)}, {"presence", presence_name(field.presence)}};
      // The key "values" is left out for a field without variants, unlike an argument's "record",
      // which is written as null when there is none.
      if (!field.variants.empty()) {
        Json values = Json::array();
        for (const char* v : field.variants) values.push_back(v);
        entry["values"] = std::move(values);
      }
      fields.push_back(std::move(entry));
    }
    records[schema->name] = std::move(fields);
  }
  return {{"commands", std::move(commands)}, {"records", std::move(records)}};
}

}  // namespace stackmere
