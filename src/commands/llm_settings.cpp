// The assistant settings commands `llm_settings` and `save_llm_settings`
// (the model list of the same family is in llm_models.cpp). Neither touches
// the database: they read and write llm.json and the credential store only,
// on the command thread; a save lets the resident vectors of a model no
// longer chosen go.
#include "commands/llm_settings.h"

#include "db/app_state.h"
#include "llm/embedding_choice.h"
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
  // The vectors of a model no longer asked with are a few hundred megabytes
  // at a large library's size.
  ctx.state.resident_vectors.let_go_unless(
      llm::current_embedding_model(next.settings.enabled, next.settings.embedding_model));
  return Reply::json(llm::llm_settings_view(next.settings));
}

}  // namespace stackmere::commands
