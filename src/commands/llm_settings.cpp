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
  const llm::LoadedLlmSettings loaded = llm::load_llm_settings_with_key_state(ctx.state.data_dir);
  return Reply::json(llm::llm_settings_view(loaded.settings, loaded.keyring_error));
}

Result<Reply> save_llm_settings(CommandContext& ctx, const CommandArgs& args) {
  const llm::LoadedLlmSettings current = llm::load_llm_settings_with_key_state(ctx.state.data_dir);
  const llm::LlmSettingsPatch patch = llm::patch_from_json(args.at("patch"));
  SM_TRY_ASSIGN(llm::PatchedSettings next, llm::apply_settings_patch(current.settings, patch));
  SM_TRY(llm::write_llm_settings(ctx.state.data_dir, next.settings, next.key_cleared));
  // The vectors of a model no longer asked with are a few hundred megabytes
  // at a large library's size.
  ctx.state.resident_vectors.let_go_unless(
      llm::current_embedding_model(next.settings.enabled, next.settings.embedding_model));
  // A key the patch carried was just stored (the store answered); without
  // one, the active key is still the one the load could not read.
  return Reply::json(llm::llm_settings_view(next.settings, patch.api_key ? std::string() : current.keyring_error));
}

}  // namespace stackmere::commands
