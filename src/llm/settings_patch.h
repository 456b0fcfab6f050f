// Applying the settings form of the page (`LlmSettingsPatch`) to the stored
// settings: trimming and normalising its fields, switching presets (the
// endpoint of the preset being left is saved in `profiles`, the one of the
// preset being entered comes back from there) and checking the result.
//
// What this file deliberately does not do: read or write anything. The
// command body loads the current settings, calls apply_settings_patch and
// writes what it answers.
//
// Threading: pure functions; any thread.
#pragma once

#include <optional>
#include <string>

#include "base/app_error.h"
#include "base/json.h"
#include "llm/settings.h"

namespace stackmere::llm {

// The page's whole settings form, as the command layer has read it.
struct LlmSettingsPatch {
  bool enabled = false;
  std::string preset;
  std::string base_url;
  std::string chat_model;
  std::string embedding_model;
  std::string translation_model;    // absent: ""
  std::string translation_prompt;   // absent: ""
  std::string translation_request;  // absent: ""
  std::optional<std::string> api_key;  // absent or null: keep the stored key
  std::string translation_provider;  // absent: ""
  std::string translation_preset;    // absent: ""
  bool strict = true;
  std::string answer_language;  // absent: ""
  float temperature = 0.2f;
};

// The patch from the normalised record the command layer hands over (every
// declared field present; `apiKey` null when none).
LlmSettingsPatch patch_from_json(const Json& record);

struct PatchedSettings {
  LlmSettings settings;
  bool key_cleared = false;  // the patch set the active preset's key to "" (after trimming)
};

// The new settings made from `current` (as loaded) and `patch`. Fails, with
// nothing made, with `InvalidInput`:
//   "a base URL is required" (enabled with an empty base address), or
//   "the translation prompt must contain {text}, which is where the selected text goes".
Result<PatchedSettings> apply_settings_patch(const LlmSettings& current, const LlmSettingsPatch& patch);

}  // namespace stackmere::llm
