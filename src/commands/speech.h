// Translation and read-aloud: the command bodies of this family.
// Each takes the validated arguments of its row in the command table.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> translate_text(CommandContext& ctx, const CommandArgs& args);
Result<Reply> synthesize_speech(CommandContext& ctx, const CommandArgs& args);
Result<Reply> synthesize_system_speech(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_system_voices(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
