// Command bodies of the card family: creating, editing and listing cards and
// the single-card tree operations. Groups, links, tags, views, search and
// images are in the cards_*.cpp files beside this one.
//
// Threading: every body here runs on the command thread and holds the database
// mutex for its whole work (one repository call).
#include "commands/cards.h"

#include "commands/cards_reply.h"
#include "db/app_state.h"
#include "repo/card_tree.h"
#include "repo/cards.h"

namespace stackmere::commands {

using card_replies::null_or_error;

// Only the notebook id and the colour are required; the other fields stay empty optionals when the
// caller leaves them out. The input is filled before the lock is taken, and the reply is the
// stored card, with the id the caller needs for later calls.
Result<Reply> create_excerpt(CommandContext& ctx, const CommandArgs& args) {
  repo::NewExcerpt input;
  input.notebook_id = args.str("notebookId");
  input.document_id = args.opt_str("documentId");
  input.anchor = args.opt_str("anchor");
  input.excerpt_text = args.opt_str("excerptText");
  input.excerpt_image = args.opt_str("excerptImage");
  input.note_md = args.opt_str("noteMd");
  input.display_title = args.opt_str("displayTitle");
  input.color = args.str("color");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::Card card, repo::insert_excerpt_card(*conn, input));
  return Reply::json(repo::card_to_json(std::move(card)));
}

// The patch carries just these five fields. Parent, sort order and position are changed through
// reparent_card and set_card_position. A field the caller omits reaches patch_card as an empty
// optional, which keeps it distinct from an empty string.
Result<Reply> update_card(CommandContext& ctx, const CommandArgs& args) {
  repo::CardPatch patch;
  patch.display_title = args.opt_str("displayTitle");
  patch.note_md = args.opt_str("noteMd");
  patch.color = args.opt_str("color");
  patch.excerpt_text = args.opt_str("excerptText");
  patch.in_inbox = args.opt_bool("inInbox");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::Card card, repo::patch_card(*conn, args.str("id"), patch));
  return Reply::json(repo::card_to_json(std::move(card)));
}

// The repository returns the list already serialised, so it goes out through json_text;
// Reply::json would wrap it as a string value.
Result<Reply> list_cards(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::string cards, repo::notebook_cards_json(*conn, args.str("notebookId")));
  return Reply::json_text(std::move(cards));
}

Result<Reply> list_document_cards(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::string cards,
                repo::document_cards_json(*conn, args.str("notebookId"), args.str("documentId")));
  return Reply::json_text(std::move(cards));
}

// The row stays in the table with a deletion time, which is what lets restore_card bring the same
// id back.
Result<Reply> delete_card(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::soft_delete_card(*conn, args.str("id")));
}

// The child ids come from the caller; nothing is looked up here. A caller that wants children
// handled has to remember their ids from before the deletion.
Result<Reply> restore_card(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::undelete_card(*conn, args.str("id"), args.str_list("childIds")));
}

// A missing parent id is passed on as an empty optional, while the sort order is required. The two
// optional coordinates are joined by pair_of, so the position travels as one value and not as two
// independent halves.
Result<Reply> reparent_card(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::move_card(*conn, args.str("id"), args.opt_str("parentCardId"), args.number("sortOrder"),
                                       repo::pair_of(args.opt_number("x"), args.opt_number("y"))));
}

Result<Reply> set_card_collapsed(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::update_collapsed_flag(*conn, args.str("id"), args.boolean("collapsed")));
}

// This takes no member list. Dissolving or restoring a group together with its members' placements
// is the work of set_card_group_active.
Result<Reply> set_card_group(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(repo::update_group_flag(*conn, args.str("id"), args.boolean("isGroup")));
}

Result<Reply> set_card_position(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(
      repo::update_card_position(*conn, args.str("id"), repo::pair_of(args.opt_number("x"), args.opt_number("y"))));
}

Result<Reply> set_frame_size(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(
      repo::update_frame_size(*conn, args.str("id"), repo::pair_of(args.opt_number("w"), args.opt_number("h"))));
}

// The notebook id is required even when a root card narrows the request.
Result<Reply> tidy_notebook_map(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  return null_or_error(
      repo::clear_manual_positions(*conn, args.str("notebookId"), args.opt_str("rootCardId")));
}

}  // namespace stackmere::commands
