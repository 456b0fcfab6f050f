// The rows of every command family, each list defined beside the family's
// bodies (commands/<family>_rows.cpp). The application joins them into the
// program's table (app/command_table.h) and checks the join.
//
// Each function builds a fresh list in name order; the record schemas its
// rows point to are constants that live as long as the program.
//
// Threading: pure functions; any thread.
#pragma once

#include <vector>

#include "dispatch/command_spec.h"

namespace stackmere::commands {

std::vector<CommandSpec> assistant_command_rows();
std::vector<CommandSpec> backup_command_rows();
std::vector<CommandSpec> cards_command_rows();
std::vector<CommandSpec> core_command_rows();
std::vector<CommandSpec> documents_command_rows();
std::vector<CommandSpec> llm_settings_command_rows();
std::vector<CommandSpec> notebooks_command_rows();
std::vector<CommandSpec> reading_command_rows();
std::vector<CommandSpec> review_command_rows();
std::vector<CommandSpec> speech_command_rows();

}  // namespace stackmere::commands
