// Implementation of the current embedding model; see embedding_choice.h.
#include "llm/embedding_choice.h"

#include <fstream>
#include <sstream>

#include "lib/json.h"
#include "lib/unicode_text.h"

namespace stackmere::llm {

std::string current_embedding_model(bool enabled, std::string_view embedding_model) {
  if (!enabled) return {};
  return text::trim(embedding_model);
}

std::string current_embedding_model(const std::filesystem::path& data_dir) {
  std::ifstream file(data_dir / "llm.json", std::ios::binary);
  if (!file) return {};
  std::stringstream content;
  content << file.rdbuf();
  // Persisted: the `enabled` and `embeddingModel` keys of llm.json.
  Json settings = Json::parse(content.str(), nullptr, /*allow_exceptions=*/false);
  if (!settings.is_object()) return {};
  bool enabled = false;
  std::string model;
  if (auto it = settings.find("enabled"); it != settings.end()) {
    if (!it->is_boolean()) return {};
    enabled = it->get<bool>();
  }
  if (auto it = settings.find("embeddingModel"); it != settings.end()) {
    if (!it->is_string()) return {};
    model = it->get<std::string>();
  }
  return current_embedding_model(enabled, model);
}

}  // namespace stackmere::llm
