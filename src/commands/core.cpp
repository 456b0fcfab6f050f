// Start-up commands and model-request cancellation. Not built yet: each body answers "not implemented yet".
#include "commands/core.h"

namespace stackmere::commands {

Result<Reply> health_check(CommandContext&, const CommandArgs&) { return not_implemented("health_check"); }
Result<Reply> get_data_paths(CommandContext&, const CommandArgs&) { return not_implemented("get_data_paths"); }
Result<Reply> llm_cancel(CommandContext&, const CommandArgs&) { return not_implemented("llm_cancel"); }

}  // namespace stackmere::commands
