// Backup archive, staged restore and Markdown export: the command bodies of this family.
// Each takes the validated arguments of its row in the command table.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> export_backup(CommandContext& ctx, const CommandArgs& args);
Result<Reply> import_backup(CommandContext& ctx, const CommandArgs& args);
Result<Reply> export_notebook_markdown(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
