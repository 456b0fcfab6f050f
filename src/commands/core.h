// Start-up commands and model-request cancellation: the command bodies of this family.
// Each reads only the arguments its row in core_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> health_check(CommandContext& ctx, const CommandArgs& args);
Result<Reply> get_data_paths(CommandContext& ctx, const CommandArgs& args);
Result<Reply> llm_cancel(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
