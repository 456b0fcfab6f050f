// Command bodies of saved canvas views. Each holds the database mutex for its
// whole work, so a write and its read-back form one unit.
#include "commands/cards.h"

#include "commands/cards_reply.h"
#include "db/app_state.h"
#include "repo/canvas_views.h"

namespace stackmere::commands {

using card_replies::json_list;
using card_replies::null_or_error;

Result<Reply> create_canvas_view(CommandContext& ctx, const CommandArgs& args) {
  // Parsing comes before the lock, so input that does not parse returns its error here and the
  // database mutex is never taken.
  SM_TRY_ASSIGN(repo::CanvasViewInput input, repo::canvas_view_input_from_json(args.at("input")));
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::CanvasView view, repo::insert_canvas_view(*conn, args.str("notebookId"), input));
  return Reply::json(repo::canvas_view_to_json(view));
}

Result<Reply> update_canvas_view(CommandContext& ctx, const CommandArgs& args) {
  SM_TRY_ASSIGN(repo::CanvasViewInput input, repo::canvas_view_input_from_json(args.at("input")));
  auto conn = ctx.state.db.lock();
  // The row is sought by id and notebook together. An id that belongs to another notebook answers
  // "not found", the same as an id that does not exist.
  SM_TRY_ASSIGN(repo::CanvasView view,
                repo::update_canvas_view_row(*conn, args.str("id"), args.str("notebookId"), input));
  return Reply::json(repo::canvas_view_to_json(view));
}

Result<Reply> delete_canvas_view(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  // Deleting is not idempotent for the caller: a second delete of the same id answers "not found".
  return null_or_error(repo::delete_canvas_view_row(*conn, args.str("id"), args.str("notebookId")));
}

Result<Reply> list_canvas_views(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  // An unknown notebook id is not an error here; it gives an empty array.
  SM_TRY_ASSIGN(auto views, repo::list_views_for_notebook(*conn, args.str("notebookId")));
  return Reply::json(json_list(views, repo::canvas_view_to_json));
}

}  // namespace stackmere::commands
