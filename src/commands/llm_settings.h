// The model provider settings and model list: the command bodies of this family.
// Each reads only the arguments its row in llm_settings_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> llm_settings(CommandContext& ctx, const CommandArgs& args);
Result<Reply> save_llm_settings(CommandContext& ctx, const CommandArgs& args);
Result<Reply> llm_models(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
