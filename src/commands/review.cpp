// Spaced-repetition review records. Not built yet: each body answers "not implemented yet".
#include "commands/review.h"

namespace stackmere::commands {

Result<Reply> apply_review(CommandContext&, const CommandArgs&) { return not_implemented("apply_review"); }
Result<Reply> revert_review(CommandContext&, const CommandArgs&) { return not_implemented("revert_review"); }
Result<Reply> get_review_state(CommandContext&, const CommandArgs&) { return not_implemented("get_review_state"); }
Result<Reply> set_review_suspended(CommandContext&, const CommandArgs&) { return not_implemented("set_review_suspended"); }
Result<Reply> list_due_cards(CommandContext&, const CommandArgs&) { return not_implemented("list_due_cards"); }
Result<Reply> list_tag_decks(CommandContext&, const CommandArgs&) { return not_implemented("list_tag_decks"); }
Result<Reply> review_stats(CommandContext&, const CommandArgs&) { return not_implemented("review_stats"); }

}  // namespace stackmere::commands
