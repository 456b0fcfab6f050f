// Spaced-repetition review records: the command bodies of this family.
// Each reads only the arguments its row in review_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> apply_review(CommandContext& ctx, const CommandArgs& args);
Result<Reply> revert_review(CommandContext& ctx, const CommandArgs& args);
Result<Reply> get_review_state(CommandContext& ctx, const CommandArgs& args);
Result<Reply> set_review_suspended(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_due_cards(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_tag_decks(CommandContext& ctx, const CommandArgs& args);
Result<Reply> review_stats(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
