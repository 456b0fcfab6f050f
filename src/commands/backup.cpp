// Command bodies of the backup family: writing the backup archive, staging a
// restore for the next start, and the Markdown export of one notebook.
//
// Locks: export_backup and export_notebook_markdown hold the database mutex
// for their whole work (the archive or file written included), so no command
// changes the data while it is read. import_backup takes no lock: it never
// touches the live data.
#include "commands/backup.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "backup/archive_writer.h"
#include "backup/backup_paths.h"
#include "backup/markdown_export.h"
#include "backup/stage.h"
#include "base/file_writes.h"
#include "base/ids.h"
#include "db/app_state.h"
#include "repo/document_files.h"
#include "repo/notebooks.h"

namespace stackmere::commands {

Result<Reply> export_backup(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY(backup::write_backup_archive(*conn, ctx.state.data_dir, args.str("dest")));
  return Reply::json(nullptr);
}

Result<Reply> import_backup(CommandContext& ctx, const CommandArgs& args) {
  SM_TRY(backup::stage_backup_restore(ctx.state.data_dir, args.str("src")));
  return Reply::json(nullptr);
}

Result<Reply> export_notebook_markdown(CommandContext& ctx, const CommandArgs& args) {
  const std::string notebook_id = args.str("notebookId");
  const std::string dest = args.str("dest");
  SM_TRY(backup::refuse_inside_data_dir(dest, ctx.state.data_dir));

  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::vector<repo::Notebook> notebooks,
                repo::notebook_summaries(*conn, ctx.state.data_dir, now_millis()));
  auto listed = std::find_if(notebooks.begin(), notebooks.end(),
                             [&](const repo::Notebook& nb) { return nb.id == notebook_id; });
  const std::string title = listed != notebooks.end() ? listed->title : backup::kFallbackNotebookTitle;
  SM_TRY_ASSIGN(std::string text, backup::render_notebook_markdown(*conn, notebook_id, title));
  // By way of a temporary file beside dest: an interrupted write never
  // leaves half an outline in place of a good file. What an earlier export
  // to the same file left when it was killed goes first; nothing else in
  // the user's folder is touched.
  sweep_atomic_write_leftovers(dest);
  SM_TRY(write_file_atomically(dest, text));
  return Reply::json(nullptr);
}

}  // namespace stackmere::commands
