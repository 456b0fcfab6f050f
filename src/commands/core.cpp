// Start-up commands and model-request cancellation: the schema-version probe,
// the data paths the page shows and loads images from, and `llm_cancel`.
#include "commands/core.h"

#include <filesystem>
#include <string>

#include "db/app_state.h"
#include "db/database.h"
#include "llm/request_registry.h"
#include "repo/column_reads.h"

namespace stackmere::commands {

Result<Reply> health_check(CommandContext& ctx, const CommandArgs&) {
  int32_t version = 0;
  {
    auto conn = ctx.state.db.lock();
    SM_TRY_ASSIGN(version, db::read_user_version(*conn));
  }
  return Reply::json("ok (schema v" + std::to_string(version) + ")");
}

Result<Reply> get_data_paths(CommandContext& ctx, const CommandArgs&) {
  // data_dir never changes after start-up, so no lock is needed.
  Json paths = Json::object();
  paths["imagesDir"] = repo::path_text(ctx.state.data_dir / "images");  // page contract
  paths["dataDir"] = repo::path_text(ctx.state.data_dir);               // page contract
  return Reply::json(std::move(paths));
}

Result<Reply> llm_cancel(CommandContext& ctx, const CommandArgs& args) {
  ctx.llm.cancel(args.str("requestId"));
  return Reply::json(nullptr);
}

}  // namespace stackmere::commands
