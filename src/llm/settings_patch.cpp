// Applying the page's settings form; see settings_patch.h.
#include "llm/settings_patch.h"

#include <algorithm>

#include "base/unicode_text.h"

namespace stackmere::llm {

namespace {

// Page contract: only these exact (trimmed, case-sensitive) values select a
// request style or the model translator; anything else takes the default.
std::string normalise_translation_request(std::string_view value) {
  std::string trimmed = text::trim(value);
  if (trimmed == "chat" || trimmed == "prompt") return trimmed;
  return "auto";
}

std::string normalise_translation_provider(std::string_view value) {
  return text::trim(value) == "model" ? "model" : "google";
}

}  // namespace

LlmSettingsPatch patch_from_json(const Json& record) {
  // The command layer has checked every type; these readers only keep a
  // malformed record from throwing out of this module.
  auto text = [&](const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto flag = [&](const char* key, bool fallback) {
    auto it = record.find(key);
    return it != record.end() && it->is_boolean() ? it->get<bool>() : fallback;
  };
  // Page contract: the keys of `LlmSettingsPatch`.
  LlmSettingsPatch p;
  p.enabled = flag("enabled", false);
  p.preset = text("preset");
  p.base_url = text("baseUrl");
  p.chat_model = text("chatModel");
  p.embedding_model = text("embeddingModel");
  p.translation_model = text("translationModel");
  p.translation_prompt = text("translationPrompt");
  p.translation_request = text("translationRequest");
  if (auto key = record.find("apiKey"); key != record.end() && key->is_string()) p.api_key = key->get<std::string>();
  p.translation_provider = text("translationProvider");
  p.translation_preset = text("translationPreset");
  p.strict = flag("strict", true);
  p.answer_language = text("answerLanguage");
  if (auto t = record.find("temperature"); t != record.end() && t->is_number()) {
    p.temperature = static_cast<float>(t->get<double>());
  }
  return p;
}

Result<PatchedSettings> apply_settings_patch(const LlmSettings& current, const LlmSettingsPatch& patch) {
  // The endpoint of the preset in force before this save, under its name as stored.
  std::map<std::string, LlmProfile> profiles = current.profiles;
  profiles[current.preset] = active_endpoint(current);

  const std::string preset = text::trim(patch.preset);
  LlmProfile endpoint;
  if (preset != current.preset) {
    // Entering another preset: its saved endpoint comes back whole; the form's
    // endpoint fields were showing the preset being left.
    if (auto saved = profiles.find(preset); saved != profiles.end()) {
      endpoint = saved->second;
    } else {
      endpoint.base_url = text::trim(patch.base_url);
    }
    if (patch.api_key) endpoint.api_key = text::trim(*patch.api_key);
  } else {
    endpoint.base_url = text::trim(patch.base_url);
    endpoint.chat_model = text::trim(patch.chat_model);
    endpoint.embedding_model = text::trim(patch.embedding_model);
    endpoint.translation_model = text::trim(patch.translation_model);
    endpoint.translation_prompt = text::trim(patch.translation_prompt);
    endpoint.translation_request = normalise_translation_request(patch.translation_request);
    endpoint.api_key = text::trim(patch.api_key ? *patch.api_key : current.api_key);
  }

  if (patch.enabled && endpoint.base_url.empty()) return AppError::invalid_input("a base URL is required");
  if (!endpoint.translation_prompt.empty() && endpoint.translation_prompt.find("{text}") == std::string::npos) {
    return AppError::invalid_input(
        "the translation prompt must contain {text}, which is where the selected text goes");
  }

  PatchedSettings out;
  LlmSettings& s = out.settings;
  s.enabled = patch.enabled;
  s.preset = preset;
  set_active_endpoint(s, endpoint);
  s.translation_provider = normalise_translation_provider(patch.translation_provider);
  s.translation_preset = text::trim(patch.translation_preset);
  s.strict = patch.strict;
  s.answer_language = text::trim(patch.answer_language);
  // NaN cannot arrive: the command layer reads only JSON numbers.
  s.temperature = std::clamp(patch.temperature, 0.0f, 2.0f);
  profiles[preset] = endpoint;
  s.profiles = std::move(profiles);
  out.key_cleared = patch.api_key && text::trim(*patch.api_key).empty();
  return out;
}

}  // namespace stackmere::llm
