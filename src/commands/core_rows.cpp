// The core family's rows: the schema-version probe, the data paths and model-
// request cancellation.
// The rows sit here, beside the family's bodies (commands/core*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/core.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

std::vector<CommandSpec> core_command_rows() {
  return {
      {"get_data_paths", CommandKind::Sync, {}, kInjectState, DbLock::None, get_data_paths, "DataPaths",
       "Answers the application data directory and its images folder."},
      {"health_check", CommandKind::Sync, {}, kInjectState, DbLock::Whole, health_check, "string",
       "Answers the database schema version."},
      {"llm_cancel", CommandKind::Sync, {req("requestId", T::String)}, kInjectLlm, DbLock::None, llm_cancel, "null",
       "Raises the cancel flag of a running model request."},
  };
}

}  // namespace stackmere::commands
