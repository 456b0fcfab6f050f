// Implementation of the current embedding model; see embedding_choice.h.
#include "llm/embedding_choice.h"

#include "base/unicode_text.h"
#include "llm/settings.h"

namespace stackmere::llm {

std::string current_embedding_model(bool enabled, std::string_view embedding_model) {
  if (!enabled) return {};
  return text::trim(embedding_model);
}

std::string current_embedding_model(const std::filesystem::path& data_dir) {
  // No key is needed to name the model: the keyring is not asked.
  const LlmSettings settings = load_llm_settings_file(data_dir);
  return current_embedding_model(settings.enabled, settings.embedding_model);
}

}  // namespace stackmere::llm
