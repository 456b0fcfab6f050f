// Backup archive, staged restore and Markdown export: the command bodies of this family.
// Each reads only the arguments its row in backup_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> export_backup(CommandContext& ctx, const CommandArgs& args);
Result<Reply> import_backup(CommandContext& ctx, const CommandArgs& args);
Result<Reply> export_notebook_markdown(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
