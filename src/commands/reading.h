// Reading position, page-text index and reading activity: the command bodies of this family.
// Each reads only the arguments its row in reading_rows.cpp declares.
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
