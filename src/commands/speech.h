// Translation and read-aloud: the command bodies of this family.
// Each reads only the arguments its row in speech_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> translate_text(CommandContext& ctx, const CommandArgs& args);
Result<Reply> synthesize_speech(CommandContext& ctx, const CommandArgs& args);
Result<Reply> synthesize_system_speech(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_system_voices(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
