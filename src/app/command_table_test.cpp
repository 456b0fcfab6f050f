// The command table as a whole: the closed list of names, the split between
// the command thread and the pool, the database-mutex promises, and the dump
// the page's contract check reads (written when STACKMERE_DUMP_COMMANDS names
// a file).
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
  const std::set<std::string_view> per_step = {"embed_documents", "llm_ask", "retrieve_passages", "summarize_chapter"};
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
  EXPECT_TRUE(dump["records"].contains("ReviewOutcome"));

  if (const char* path = std::getenv("STACKMERE_DUMP_COMMANDS")) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << dump.dump(2) << "\n";
    ASSERT_TRUE(out.good()) << "cannot write " << path;
  }
}

}  // namespace
}  // namespace stackmere
