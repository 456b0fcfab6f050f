// The argument reader over the real command table's argument lists and
// records, on any argument text: it never throws, and a call is either read
// (every declared argument present, in order, of its type; every record with
// each declared field, of its type) or rejected with the bridge's text.
//
// An input is "<command name>\n<argument text>"; a name the table lacks
// picks a command by its bytes, so that every list is reached.
//
// The table comes from the program's own dump of it
// (`stackmere --dump-command-table FILE`, the same file the page's contract
// check reads), named by STACKMERE_COMMAND_TABLE: linking the table itself
// would link every command body, and with them the whole program.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "dispatch/args.h"
#include "fuzz_checks.h"

namespace {

using stackmere::Json;
using namespace stackmere::args;

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
};

// The table rebuilt from its dump; the strings the specs point to live here.
struct Table {
  std::deque<std::string> texts;
  std::deque<std::vector<const char*>> variant_lists;
  std::deque<std::vector<FieldSpec>> field_lists;
  std::map<std::string, RecordSchema> records;
  std::vector<Command> commands;

  const char* keep(const std::string& text) { return texts.emplace_back(text).c_str(); }
};

[[noreturn]] void unusable(const std::string& why) {
  std::fprintf(stderr, "command_args_fuzz: %s\n", why.c_str());
  std::exit(2);
}

Type type_named(const std::string& name) {
  for (Type type : {Type::String, Type::Number, Type::Float32, Type::Integer, Type::Unsigned, Type::Boolean,
                    Type::StringList, Type::ByteList, Type::Record, Type::RecordList, Type::Variant}) {
    if (name == type_name(type)) return type;
  }
  unusable("unknown type in the table: " + name);
}

Presence presence_named(const std::string& name) {
  if (name == "required") return Presence::Required;
  if (name == "optional") return Presence::Optional;
  if (name == "defaulted") return Presence::Defaulted;
  unusable("unknown presence in the table: " + name);
}

Table* load_table() {
  const char* path = std::getenv("STACKMERE_COMMAND_TABLE");
  if (path == nullptr) unusable("STACKMERE_COMMAND_TABLE must name the dump of the command table");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const Json dump = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!dump.is_object() || !dump.contains("commands") || !dump.contains("records")) {
    unusable(std::string("not a command table dump: ") + path);
  }
  auto* table = new Table;
  for (const auto& [name, fields] : dump["records"].items()) {
    auto& list = table->field_lists.emplace_back();
    for (const Json& field : fields) {
      FieldSpec spec{table->keep(field["key"]), type_named(field["type"]), presence_named(field["presence"])};
      if (field.contains("values")) {
        auto& values = table->variant_lists.emplace_back();
        for (const Json& value : field["values"]) values.push_back(table->keep(value));
        spec.variants = values;
      }
      list.push_back(spec);
    }
    table->records.emplace(name, RecordSchema{table->keep(name), list});
  }
  for (const Json& command : dump["commands"]) {
    Command entry{command["name"], {}};
    for (const Json& arg : command["args"]) {
      const RecordSchema* record = nullptr;
      if (arg["record"].is_string()) {
        auto found = table->records.find(arg["record"]);
        if (found == table->records.end()) unusable("a record the table does not define: " + arg["record"].dump());
        record = &found->second;
      }
      entry.args.push_back({table->keep(arg["key"]), type_named(arg["type"]), arg["optional"].get<bool>(), record});
    }
    table->commands.push_back(std::move(entry));
  }
  if (table->commands.empty()) unusable("the table dump lists no command");
  return table;
}

const Table& table() {
  static const Table* loaded = load_table();
  return *loaded;
}

bool holds_scalar(Type type, const Json& value) {
  switch (type) {
    case Type::String: case Type::Variant: return value.is_string();
    case Type::Number: case Type::Float32: return value.is_number_float();
    case Type::Integer: return value.is_number_integer() && !value.is_number_unsigned();
    case Type::Unsigned: return value.is_number_unsigned();
    case Type::Boolean: return value.is_boolean();
    default: return false;
  }
}

bool holds_record(const RecordSchema& schema, const Json& value) {
  if (!value.is_object() || value.size() != schema.fields.size()) return false;
  for (const FieldSpec& field : schema.fields) {
    if (!value.contains(field.key)) return false;
    const Json& member = value.at(field.key);
    if (member.is_null()) {
      if (field.presence != Presence::Optional) return false;
      continue;
    }
    if (!holds_scalar(field.type, member)) return false;
    if (field.type == Type::Variant) {
      bool listed = false;
      for (const char* allowed : field.variants) listed = listed || member == allowed;
      if (!listed) return false;
    }
  }
  return true;
}

// Whether `value` is what the reader promises for a read argument of `spec`.
bool holds_its_type(const ArgSpec& spec, const Json& value) {
  if (value.is_null()) return spec.optional;
  switch (spec.type) {
    case Type::StringList:
      if (!value.is_array()) return false;
      for (const Json& item : value)
        if (!item.is_string()) return false;
      return true;
    case Type::ByteList: return value.is_binary();  // read straight into bytes
    case Type::Record: return holds_record(*spec.record, value);
    case Type::RecordList:
      if (!value.is_array()) return false;
      for (const Json& item : value)
        if (!holds_record(*spec.record, item)) return false;
      return true;
    default: return holds_scalar(spec.type, value);
  }
}

const Command& pick(std::string_view name) {
  size_t hash = 0;
  for (const Command& command : table().commands) {
    if (command.name == name) return command;
  }
  for (char c : name) hash = hash * 131 + static_cast<unsigned char>(c);
  return table().commands[hash % table().commands.size()];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)table();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  const std::string_view name = input.substr(0, line_end);
  const std::string_view text = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  const Command& command = pick(name);

  const ReadArgs read = read_args(command.name, command.args, text);
  if (!read.ok) {
    FUZZ_CHECK(read.rejection.starts_with("invalid args `") || read.rejection.starts_with("invalid args for command `"));
    FUZZ_CHECK(read.rejection.find("command `" + command.name + "`") != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(read.rejection.empty());
  FUZZ_CHECK(read.values.is_object() && read.values.size() == command.args.size());
  for (const ArgSpec& spec : command.args) {
    FUZZ_CHECK(read.values.contains(spec.key));
    FUZZ_CHECK(holds_its_type(spec, read.values.at(spec.key)));
  }
  return 0;
}
