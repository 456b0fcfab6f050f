// The model provider settings and model list: the command bodies of this family.
// Each takes the validated arguments of its row in the command table.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> llm_settings(CommandContext& ctx, const CommandArgs& args);
Result<Reply> save_llm_settings(CommandContext& ctx, const CommandArgs& args);
Result<Reply> llm_models(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
