// Command bodies of groups and batch placements. The members list is read
// before the database mutex is taken; the mutex is then held for the rest of
// the body, the transaction included.
#include "commands/cards.h"

#include "commands/cards_reply.h"
#include "db/app_state.h"
#include "repo/groups.h"

namespace stackmere::commands {

using card_replies::null_or_error;

Result<Reply> create_card_group(CommandContext& ctx, const CommandArgs& args) {
  SM_TRY_ASSIGN(auto members, repo::placement_inputs_from_json(args.at("members")));
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::Card group, repo::insert_card_group(*conn, args.str("notebookId"), args.str("title"),
                                                          args.number("x"), args.number("y"), members));
  return Reply::json(repo::card_to_json(std::move(group)));
}

Result<Reply> set_card_group_active(CommandContext& ctx, const CommandArgs& args) {
  SM_TRY_ASSIGN(auto members, repo::placement_inputs_from_json(args.at("members")));
  auto placements = repo::placements_from_inputs(members);
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::toggle_group_active(*conn, args.str("id"), args.boolean("active"), placements));
}

Result<Reply> set_card_placements(CommandContext& ctx, const CommandArgs& args) {
  SM_TRY_ASSIGN(auto members, repo::placement_inputs_from_json(args.at("members")));
  auto placements = repo::placements_from_inputs(members);
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::apply_card_placements(*conn, args.str("notebookId"), placements));
}

}  // namespace stackmere::commands
