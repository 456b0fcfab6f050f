// Reading position, page-text index and reading activity: the command bodies of this family.
// Each takes the validated arguments of its row in the command table.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> update_reading_position(CommandContext& ctx, const CommandArgs& args);
Result<Reply> reset_reading_progress(CommandContext& ctx, const CommandArgs& args);
Result<Reply> index_document_content(CommandContext& ctx, const CommandArgs& args);
Result<Reply> is_document_indexed(CommandContext& ctx, const CommandArgs& args);
Result<Reply> search_document_content(CommandContext& ctx, const CommandArgs& args);
Result<Reply> record_reading_session(CommandContext& ctx, const CommandArgs& args);
Result<Reply> reading_activity(CommandContext& ctx, const CommandArgs& args);
Result<Reply> reading_day_detail(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
