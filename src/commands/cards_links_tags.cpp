// Command bodies of card links and tags. Each holds the database mutex for its
// whole work; every write is one statement or one transaction.
#include "commands/cards.h"

#include "commands/cards_reply.h"
#include "db/app_state.h"
#include "repo/card_links.h"
#include "repo/tags.h"

namespace stackmere::commands {

using card_replies::json_list;
using card_replies::null_or_error;

// The ordered pair of cards identifies the link, so adding it again replaces the label, and
// leaving the label out clears the stored one.
Result<Reply> add_card_link(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(
      repo::upsert_card_link(*conn, args.str("fromCardId"), args.str("toCardId"), args.opt_str("label")));
}

// Removing a link that does not exist succeeds, so a repeated call is harmless.
Result<Reply> remove_card_link(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::delete_card_link(*conn, args.str("fromCardId"), args.str("toCardId")));
}

Result<Reply> list_card_links(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(auto links, repo::list_links_for_notebook(*conn, args.str("notebookId")));
  return Reply::json(json_list(links, repo::card_link_to_json));
}

// The reply holds the tag's id and stored name. For a name that already exists after trimming and
// lower-casing, that is the existing tag's id.
Result<Reply> tag_card(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::Tag tag, repo::attach_tag_by_name(*conn, args.str("cardId"), args.str("name")));
  return Reply::json(repo::tag_to_json(tag));
}

// Only the pair of card and tag goes; the tag row stays, and other cards keep it.
Result<Reply> untag_card(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::detach_tag(*conn, args.str("cardId"), args.str("tagId")));
}

// There is one entry for each pair, so a tag on three live cards is listed three times and an
// unused tag not at all.
Result<Reply> list_notebook_tags(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(auto pairs, repo::list_card_tags_for_notebook(*conn, args.str("notebookId")));
  return Reply::json(json_list(pairs, repo::card_tag_to_json));
}

}  // namespace stackmere::commands
