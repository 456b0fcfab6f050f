// The command `llm_models`: the models of the active endpoint, or of another
// preset's saved endpoint, for the settings page's model pickers. Runs on the
// task pool and takes no lock: it reads llm.json and the credential store
// afresh and sends its two requests one after the other.
#include <map>

#include "commands/llm_settings.h"
#include "db/app_state.h"
#include "llm/request_registry.h"
#include "llm/model_list.h"
#include "llm/settings.h"

namespace stackmere::commands {

Result<Reply> llm_models(CommandContext& ctx, const CommandArgs& args) {
  // Listing works whether or not the assistant is switched on.
  const llm::LlmSettings settings = llm::load_llm_settings(ctx.state.data_dir);
  std::map<std::string, llm::ProviderEndpoint> profiles;
  for (const auto& [preset, profile] : settings.profiles) profiles[preset] = {profile.base_url, profile.api_key};
  SM_TRY_ASSIGN(llm::ProviderEndpoint endpoint,
                llm::choose_listing_endpoint(settings.preset, {settings.base_url, settings.api_key}, profiles,
                                             args.opt_str("preset")));
  SM_TRY_ASSIGN(std::vector<llm::ModelInfo> models, llm::list_endpoint_models(endpoint, &ctx.llm.closing()));
  Json out = Json::array();
  for (const llm::ModelInfo& model : models) out.push_back(llm::model_info_json(model));
  return Reply::json(std::move(out));
}

}  // namespace stackmere::commands
