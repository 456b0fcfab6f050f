// The model endpoint's settings family's rows: the settings and the model list.
// The rows sit here, beside the family's bodies (commands/llm_settings.cpp
// and llm_models.cpp), so a row and the body that reads its arguments change
// together; app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/llm_settings.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

namespace {

// Absent optional strings read as empty; `apiKey` absent or null keeps the stored key.
constexpr FieldSpec kLlmSettingsPatchFields[] = {
    {"enabled", T::Boolean, kReq},
    {"preset", T::String, kReq},
    {"baseUrl", T::String, kReq},
    {"chatModel", T::String, kReq},
    {"embeddingModel", T::String, kReq},
    {"translationModel", T::String, kDef},
    {"translationPrompt", T::String, kDef},
    {"translationRequest", T::String, kDef},
    {"apiKey", T::String, kOpt},
    {"translationProvider", T::String, kDef},
    {"translationPreset", T::String, kDef},
    {"strict", T::Boolean, kReq},
    {"answerLanguage", T::String, kDef},
    {"temperature", T::Float32, kReq},
};
constexpr RecordSchema kLlmSettingsPatch{"LlmSettingsPatch", kLlmSettingsPatchFields};

}  // namespace

std::vector<CommandSpec> llm_settings_command_rows() {
  return {
      {"llm_models", CommandKind::Async, {opt("preset", T::String)}, kInjectState, DbLock::None, llm_models, {"ModelInfo", true},
       "Lists the chat and embedding models of the configured endpoint."},
      {"llm_settings", CommandKind::Sync, {}, kInjectState, DbLock::None, llm_settings, "LlmSettingsView",
       "Answers the assistant settings without the key."},
      {"save_llm_settings", CommandKind::Sync, {record("patch", kLlmSettingsPatch)}, kInjectState, DbLock::None, save_llm_settings, "LlmSettingsView",
       "Validates and stores the assistant settings."},
  };
}

}  // namespace stackmere::commands
