// The backup family's rows: the whole-library archive and the Markdown export.
// The rows sit here, beside the family's bodies (commands/backup*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/backup.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

std::vector<CommandSpec> backup_command_rows() {
  return {
      {"export_backup", CommandKind::Async, {req("dest", T::String)}, kInjectState, DbLock::Whole, export_backup, "null",
       "Writes the whole library to one backup archive."},
      {"export_notebook_markdown", CommandKind::Sync, {req("notebookId", T::String), req("dest", T::String)}, kInjectState, DbLock::Whole, export_notebook_markdown, "null",
       "Writes a notebook's cards as a Markdown outline."},
      {"import_backup", CommandKind::Async, {req("src", T::String)}, kInjectState, DbLock::None, import_backup, "null",
       "Stages a backup archive to be restored at the next start."},
  };
}

}  // namespace stackmere::commands
