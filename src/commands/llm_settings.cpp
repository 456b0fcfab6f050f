// The model provider settings and model list. Not built yet: each body answers "not implemented yet".
#include "commands/llm_settings.h"

namespace stackmere::commands {

Result<Reply> llm_settings(CommandContext&, const CommandArgs&) { return not_implemented("llm_settings"); }
Result<Reply> save_llm_settings(CommandContext&, const CommandArgs&) { return not_implemented("save_llm_settings"); }
Result<Reply> llm_models(CommandContext&, const CommandArgs&) { return not_implemented("llm_models"); }

}  // namespace stackmere::commands
