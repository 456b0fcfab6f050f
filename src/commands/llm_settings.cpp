// The assistant settings commands `llm_settings` and `save_llm_settings`
// (the model list of the same family is in llm_models.cpp). Neither touches
// the database: they read and write llm.json and the credential store only,
// on the command thread.
#include "commands/llm_settings.h"

#include "db/app_state.h"
#include "llm/settings.h"
#include "llm/settings_patch.h"

namespace stackmere::commands {

Result<Reply> llm_settings(CommandContext& ctx, const CommandArgs&) {
  return Reply::json(llm::llm_settings_view(llm::load_llm_settings(ctx.state.data_dir)));
}

Result<Reply> save_llm_settings(CommandContext& ctx, const CommandArgs& args) {
  const llm::LlmSettings current = llm::load_llm_settings(ctx.state.data_dir);
  SM_TRY_ASSIGN(llm::PatchedSettings next, llm::apply_settings_patch(current, llm::patch_from_json(args.at("patch"))));
  SM_TRY(llm::write_llm_settings(ctx.state.data_dir, next.settings, next.key_cleared));
  return Reply::json(llm::llm_settings_view(next.settings));
}

}  // namespace stackmere::commands
