// The command table as a whole: the closed list of names, the split between
// the command thread and the pool, the database-mutex promises, and the dump
// the page's contract check reads (`stackmere --dump-command-table FILE`).
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace stackmere {
namespace {

TEST(CommandTable, EveryCommandOnceWithABody) {
  std::set<std::string_view> names;
  size_t sync = 0, async = 0;
  for (const CommandSpec& spec : command_table()) {
    EXPECT_TRUE(names.insert(spec.name).second) << "twice: " << spec.name;
    EXPECT_NE(spec.body, nullptr) << spec.name;
    EXPECT_FALSE(spec.description.empty()) << spec.name;
    EXPECT_GE(spec.name.size(), 7u) << spec.name;
    EXPECT_LE(spec.name.size(), 29u) << spec.name;
    EXPECT_EQ(find_command(spec.name), &spec);
    for (const auto& arg : spec.args) {
      bool is_record = arg.type == args::Type::Record || arg.type == args::Type::RecordList;
      EXPECT_EQ(is_record, arg.record != nullptr) << spec.name << "." << arg.key;
    }
    (spec.kind == CommandKind::Sync ? sync : async)++;
  }
  EXPECT_EQ(table_fault(command_table()), "");
  EXPECT_EQ(names.size(), 84u);
  EXPECT_EQ(sync, 68u);
  EXPECT_EQ(async, 16u);
  EXPECT_EQ(find_command("List_cards"), nullptr);
  EXPECT_EQ(find_command("list_cards "), nullptr);
}

// The commands that run on the pool and the ones whose bodies do not hold the
// database mutex for their whole work, as the page and the other subsystems
// rely on them.
TEST(CommandTable, KindsAndLockModes) {
  const std::set<std::string_view> async = {
      "embed_documents",    "export_backup",       "import_backup",       "import_documents",
      "index_document_content", "list_system_voices", "llm_ask",          "llm_explain",
      "llm_models",         "retrieve_passages",   "save_document_cover", "save_excerpt_image",
      "summarize_chapter",  "synthesize_speech",   "synthesize_system_speech", "translate_text"};
  const std::set<std::string_view> per_step = {"embed_documents", "import_documents", "llm_ask", "retrieve_passages",
                                               "summarize_chapter"};
  const std::set<std::string_view> no_lock = {
      "get_data_paths", "import_backup",      "list_system_voices", "llm_cancel",      "llm_explain",
      "llm_models",     "llm_settings",       "save_excerpt_image", "save_llm_settings", "synthesize_speech",
      "synthesize_system_speech", "translate_text"};
  for (const CommandSpec& spec : command_table()) {
    EXPECT_EQ(spec.kind == CommandKind::Async, async.count(spec.name) == 1) << spec.name;
    DbLock expected = per_step.count(spec.name) ? DbLock::PerStep : no_lock.count(spec.name) ? DbLock::None : DbLock::Whole;
    EXPECT_EQ(spec.db_lock, expected) << spec.name;
  }
}

TEST(CommandTable, Dump) {
  Json dump = command_table_json();
  ASSERT_EQ(dump["commands"].size(), 84u);
  const Json& first = dump["commands"][0];
  EXPECT_EQ(first["name"], "add_card_link");
  EXPECT_EQ(first["args"][2].dump(), R"({"key":"label","type":"string","optional":true,"record":null})");
  EXPECT_EQ(first["result"].dump(), R"({"type":"null","list":false})");
  EXPECT_TRUE(dump["records"].contains("ReviewOutcome"));
  // The injected states by the names the bodies know them by.
  const Json* ask = nullptr;
  for (const Json& command : dump["commands"])
    if (command["name"] == "llm_ask") ask = &command;
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ((*ask)["injected"].dump(), R"(["events","state","llmState"])");
  // Every record a row reads is in the dump, once, and no other.
  std::set<std::string> read;
  for (const CommandSpec& spec : command_table())
    for (const auto& arg : spec.args)
      if (arg.record != nullptr) read.insert(arg.record->name);
  std::set<std::string> dumped;
  for (const auto& [name, fields] : dump["records"].items()) dumped.insert(name);
  EXPECT_EQ(dumped, read);
  EXPECT_EQ(dumped.size(), 11u);
}

// The checks of the join, each against a small table holding one fault.
Result<Reply> some_body(CommandContext&, const CommandArgs&) { return Reply::json(nullptr); }

TEST(CommandTable, JoinFaultsAreNamed) {
  using args::Type;
  static constexpr args::FieldSpec kFields[] = {{"x", Type::Integer}};
  static constexpr args::RecordSchema kPoint{"Point", kFields};
  static constexpr args::RecordSchema kOtherPoint{"Point", kFields};
  auto row = [](const char* name, std::vector<args::ArgSpec> arguments, CommandBody body = some_body) {
    return CommandSpec{name, CommandKind::Sync, std::move(arguments), kInjectNone, DbLock::None, body, "null", "d"};
  };
  struct Case {
    const char* what;
    std::vector<CommandSpec> table;
    std::string fault;
  };
  const Case cases[] = {
      {"sound", {row("a_cmd", {{"p", Type::Record, false, &kPoint}}), row("b_cmd", {{"p", Type::Record, true, &kPoint}})}, ""},
      {"a name twice", {row("a_cmd", {}), row("a_cmd", {})}, "two rows named a_cmd"},
      {"no body", {row("a_cmd", {}, nullptr)}, "no body for a_cmd"},
      {"a key twice", {row("a_cmd", {{"id", Type::String}, {"id", Type::Integer}})}, "a_cmd declares `id` twice"},
      {"a record without schema", {row("a_cmd", {{"p", Type::RecordList}})},
       "a_cmd.p: a record type needs a schema, and only it"},
      {"a schema on a string", {row("a_cmd", {{"p", Type::String, false, &kPoint}})},
       "a_cmd.p: a record type needs a schema, and only it"},
      {"one record name, two schemas",
       {row("a_cmd", {{"p", Type::Record, false, &kPoint}}), row("b_cmd", {{"q", Type::Record, false, &kOtherPoint}})},
       "two record schemas named Point"},
  };
  for (const Case& c : cases) EXPECT_EQ(table_fault(c.table), c.fault) << c.what;
}

// Each reply is data the page can check: a scalar or one record name, never
// a phrase.
TEST(CommandTable, ResultsAreTypeNames) {
  const std::set<std::string_view> scalars = {"null", "string", "boolean", "integer", "bytes"};
  for (const CommandSpec& spec : command_table()) {
    std::string_view type = spec.result.type;
    bool record_name = !type.empty() && std::isupper(static_cast<unsigned char>(type[0])) &&
                       std::all_of(type.begin(), type.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    EXPECT_TRUE(scalars.count(type) == 1 || record_name) << spec.name << ": " << type;
    if (spec.result.list) {
      EXPECT_TRUE(record_name) << spec.name << ": a list of " << type;
    }
  }
  const CommandSpec* list_cards = find_command("list_cards");
  ASSERT_NE(list_cards, nullptr);
  EXPECT_EQ(list_cards->result.type, "Card");
  EXPECT_TRUE(list_cards->result.list);
}

// The program writes the same dump the table gives, and refuses a file it
// cannot write without leaving anything behind.
TEST(CommandTable, ProgramWritesTheDump) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dump-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "command_table.json";
  std::string command = std::string(STACKMERE_BINARY) + " --dump-command-table '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(file, std::ios::binary);
  Json written = Json::parse(in);
  EXPECT_EQ(written, command_table_json());

  std::string refused = std::string(STACKMERE_BINARY) + " --dump-command-table '" + (dir / "missing" / "t.json").string() +
                        "' 2>/dev/null";
  EXPECT_NE(std::system(refused.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace stackmere
