// Translation and read-aloud. Not built yet: each body answers "not implemented yet".
#include "commands/speech.h"

namespace stackmere::commands {

Result<Reply> translate_text(CommandContext&, const CommandArgs&) { return not_implemented("translate_text"); }
Result<Reply> synthesize_speech(CommandContext&, const CommandArgs&) { return not_implemented("synthesize_speech"); }
Result<Reply> synthesize_system_speech(CommandContext&, const CommandArgs&) { return not_implemented("synthesize_system_speech"); }
Result<Reply> list_system_voices(CommandContext&, const CommandArgs&) { return not_implemented("list_system_voices"); }

}  // namespace stackmere::commands
