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
#include "backup/markdown_export.h"
#include "backup/stage.h"
#include "base/ids.h"
#include "db/app_state.h"
#include "repo/document_files.h"
#include "repo/notebooks.h"

namespace stackmere::commands {

Result<Reply> export_backup(CommandContext& ctx, const CommandArgs& args) {
  auto conn = ctx.state.db.lock();
  SM_TRY(backup::write_backup_archive(*conn, ctx.state.data_dir, args.str("dest"), &ctx.state.ending));
  return Reply::json(nullptr);
}

Result<Reply> import_backup(CommandContext& ctx, const CommandArgs& args) {
  backup::StageLimits limits;
  limits.stop = &ctx.state.ending;
  SM_TRY(backup::stage_backup_restore(ctx.state.data_dir, args.str("src"), limits));
  return Reply::json(nullptr);
}

Result<Reply> export_notebook_markdown(CommandContext& ctx, const CommandArgs& args) {
  const std::string notebook_id = args.str("notebookId");
  const std::string dest = args.str("dest");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::vector<repo::Notebook> notebooks,
                repo::notebook_summaries(*conn, ctx.state.data_dir, now_millis()));
  auto listed = std::find_if(notebooks.begin(), notebooks.end(),
                             [&](const repo::Notebook& nb) { return nb.id == notebook_id; });
  const std::string title = listed != notebooks.end() ? listed->title : backup::kFallbackNotebookTitle;
  SM_TRY(backup::write_notebook_markdown(*conn, ctx.state.data_dir, notebook_id, title, dest));
  return Reply::json(nullptr);
}

}  // namespace stackmere::commands
