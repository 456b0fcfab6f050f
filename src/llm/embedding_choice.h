// Which embedding model's vectors count as current: the assistant's
// `embeddingModel` setting trimmed of white space, provided the assistant is
// enabled and the trimmed name is not empty; otherwise the empty name.
//
// Threading: any thread; reads `llm.json` without a lock and never writes it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace stackmere::llm {

// Pure: the rule above over the two settings.
std::string current_embedding_model(bool enabled, std::string_view embedding_model);

// The rule over the settings stored in `data_dir`/llm.json, read afresh. An
// absent or unreadable file (not JSON, not an object, a wrong value type)
// gives the defaults: disabled, so the empty name. Reads only the two
// settings it needs; API keys are never touched.
std::string current_embedding_model(const std::filesystem::path& data_dir);

}  // namespace stackmere::llm
