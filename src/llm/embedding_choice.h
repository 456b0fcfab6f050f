// Which embedding model's vectors count as current: the assistant's
// `embeddingModel` setting trimmed of white space, provided the assistant is
// enabled and the trimmed name is not empty; otherwise the empty name.
//
// Threading: any thread; loads the settings afresh (settings.h) and never
// writes them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace stackmere::llm {

// Pure: the rule above over the two settings.
std::string current_embedding_model(bool enabled, std::string_view embedding_model);

// The rule over the settings read from `data_dir` (load_llm_settings_file:
// the credential store is not asked). An absent or unreadable file gives the
// defaults: disabled, so the empty name.
std::string current_embedding_model(const std::filesystem::path& data_dir);

}  // namespace stackmere::llm
