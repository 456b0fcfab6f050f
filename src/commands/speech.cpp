// Translation and read-aloud: the command bodies. Each loads what it needs
// (the settings, the web service hosts in force) when it starts, so a saved
// change applies to the next call. None of them takes the database lock.
#include "commands/speech.h"

#include "db/app_state.h"
#include "llm/request_registry.h"
#include "llm/settings.h"
#include "translation/translate.h"
#include "translation/web_service_hosts.h"
#include "tts/online_speech.h"
#include "tts/system_voices.h"

namespace stackmere::commands {

// Settings and hosts are read afresh here, while the translation cache belongs to the process, so
// a text translated before can be answered without a request. The flag from `ctx.llm.closing()`
// goes down with the call; synthesize_speech passes `ctx.state.ending` instead.
Result<Reply> translate_text(CommandContext& ctx, const CommandArgs& args) {
  const llm::LlmSettings settings = llm::load_llm_settings(ctx.state.data_dir);
  const translation::WebServiceHosts hosts = translation::current_web_service_hosts();
  SM_TRY_ASSIGN(translation::TranslationResult result,
                translation::translate(settings, args.str("text"), args.str("targetLanguage"),
                                       hosts.translation_base_url, translation::process_translation_cache(),
                                       &ctx.llm.closing()));
  return Reply::json(translation::translation_result_json(result));
}

Result<Reply> synthesize_speech(CommandContext& ctx, const CommandArgs& args) {
  const translation::WebServiceHosts hosts = translation::current_web_service_hosts();
  // The text goes on untrimmed and unchecked: the length limit, the language code and the base URL
  // are all judged inside synthesize_online_speech, and its error becomes the command's rejection.
  SM_TRY_ASSIGN(std::vector<uint8_t> audio, tts::synthesize_online_speech(hosts.read_aloud_base_url, args.str("text"),
                                                                          args.str("language"), &ctx.state.ending));
  return Reply::raw(std::move(audio));
}

// Needs neither settings nor hosts, so the context stays unnamed. The rate is narrowed to float
// here, matching the Float32 its row declares.
Result<Reply> synthesize_system_speech(CommandContext&, const CommandArgs& args) {
  SM_TRY_ASSIGN(std::vector<uint8_t> audio,
                tts::synthesize_system_speech(args.str("text"), args.str("voice"),
                                              static_cast<float>(args.number("rate"))));
  return Reply::raw(std::move(audio));
}

Result<Reply> list_system_voices(CommandContext&, const CommandArgs&) {
  SM_TRY_ASSIGN(std::vector<tts::SystemVoice> voices, tts::list_system_voices());
  // Starts as an explicit array because a default Json is null: with no voices the page must still
  // get `[]`.
  Json list = Json::array();
  for (const tts::SystemVoice& voice : voices) list.push_back(tts::system_voice_json(voice));
  return Reply::json(std::move(list));
}

}  // namespace stackmere::commands
