// Command bodies of the notebook family: the notebook list, creation,
// renaming, deletion, document membership and the notebook a document opens
// in. Each body locks the database mutex for its whole work and calls one
// repository function of src/repo/notebooks.
#include "commands/notebooks.h"

#include "base/ids.h"
#include "base/unicode_text.h"
#include "db/app_state.h"
#include "repo/documents.h"
#include "repo/notebooks.h"

namespace stackmere::commands {

// The title is trimmed before the insert and is not checked for being empty: a title of nothing
// but white space is stored as "". The reply carries the whole new record, which is how the page
// learns the id.
Result<Reply> create_notebook(CommandContext& ctx, const CommandArgs& args) {
  std::string title = text::trim(args.str("title"));
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::Notebook nb, repo::insert_notebook(*conn, title));
  return Reply::json(repo::notebook_json(nb));
}

Result<Reply> rename_notebook(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  // The title goes down as given; the trimming of " New " to "New" happens below this call. An
  // unknown id comes back as a not-found error, which SM_TRY returns at once.
  SM_TRY(repo::retitle_notebook(*conn, args.str("id"), args.str("title")));
  return Reply::json(nullptr);
}

Result<Reply> delete_notebook(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::purge_notebook(*conn, args.str("id")));
  return Reply::json(nullptr);
}

Result<Reply> list_notebooks(CommandContext& ctx, const CommandArgs&) {
  auto conn = ctx.state.db.lock();
  // One clock reading serves the whole list, so every notebook's due count is measured against the
  // same moment.
  SM_TRY_ASSIGN(std::vector<repo::Notebook> list, repo::notebook_summaries(*conn, ctx.state.data_dir, now_millis()));
  // Starting from an array makes an empty result answer [] and not null.
  Json out = Json::array();
  for (const repo::Notebook& nb : list) out.push_back(repo::notebook_json(nb));
  return Reply::json(std::move(out));
}

Result<Reply> attach_document_to_notebook(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  // Attaching the same pair again succeeds and adds no second row. An unknown id on either side
  // fails on the database's foreign key.
  SM_TRY(repo::link_document_to_notebook(*conn, args.str("notebookId"), args.str("documentId")));
  return Reply::json(nullptr);
}

Result<Reply> detach_document_from_notebook(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  // A document's automatic notebook refuses to release it, and a pair that is not attached is a
  // not-found error.
  SM_TRY(repo::unlink_document_from_notebook(*conn, args.str("notebookId"), args.str("documentId")));
  return Reply::json(nullptr);
}

Result<Reply> list_notebook_documents(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  // An unknown notebook id gives an empty list, not an error.
  SM_TRY_ASSIGN(std::vector<repo::Document> docs,
                repo::list_documents_for_notebook(*conn, ctx.state.data_dir, args.str("notebookId")));
  Json out = Json::array();
  for (const repo::Document& doc : docs) out.push_back(repo::document_json(doc));
  return Reply::json(std::move(out));
}

Result<Reply> resolve_document_notebook(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  // The document is loaded first so that an unknown id is rejected before any notebook can be made
  // for it.
  SM_TRY_ASSIGN(repo::Document doc, repo::load_document(*conn, ctx.state.data_dir, args.str("documentId")));
  // This may write: when no notebook fits, one is created under the document's title. Later calls
  // then find that same one.
  SM_TRY_ASSIGN(repo::Notebook nb, repo::notebook_for_document(*conn, doc.id, doc.title));
  return Reply::json(repo::notebook_json(nb));
}

}  // namespace stackmere::commands
