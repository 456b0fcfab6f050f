// Start-up commands and model-request cancellation: the schema-version probe,
// the data paths the page shows and loads images from, and `llm_cancel`.
#include "commands/core.h"

#include <filesystem>
#include <string>
#include <vector>

#include "db/app_state.h"
#include "db/database.h"
#include "db/schema_check.h"
#include "llm/request_registry.h"
#include "repo/column_reads.h"

namespace stackmere::commands {

// "ok (schema v22)" when all is well; otherwise what is wrong: a schema that
// lacks tables or columns the program needs (every command touching them
// would fail), and a backup restore that failed at this start.
Result<Reply> health_check(CommandContext& ctx, const CommandArgs&) {
  int32_t version = 0;
  std::vector<std::string> missing;
  {
    auto conn = ctx.state.db.lock();
    SM_TRY_ASSIGN(version, db::read_user_version(*conn));
    SM_TRY_ASSIGN(missing, db::schema_problems(*conn, db::SchemaMatch::Required));
  }
  const std::string schema = "schema v" + std::to_string(version);
  std::string problems;
  if (!missing.empty()) problems = "damaged " + schema + ": " + db::describe_schema_problems(missing);
  if (!ctx.state.restore_failure.empty()) problems += (problems.empty() ? "" : "; ") + ctx.state.restore_failure;
  return Reply::json(problems.empty() ? "ok (" + schema + ")" : problems);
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
