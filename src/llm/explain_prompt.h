// The prompt that has the chat model explain, or restate plainly, a passage
// the reader selected: a system message with the instruction and the answer
// language, and a user message with the source, the task and the quoted
// passage. The texts are sent byte for byte as written here.
//
// What this file deliberately does not do: load settings or send anything.
//
// Threading: pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "llm/chat_completion.h"

namespace stackmere::llm {

enum class SelectionMode { Explain, Simplify };

// The longest selection, in characters after trimming.
inline constexpr size_t kMaxSelectionChars = 6000;

// The page's mode value ("explain" or "simplify"); none for anything else.
std::optional<SelectionMode> selection_mode_from(std::string_view value);

// The system message and then the user message. `text` is trimmed and must
// hold 1 to 6000 characters: InvalidInput "the selection is empty" or "the
// selection exceeds 6000 characters" otherwise. A blank `source` or
// `language` counts as none; both are trimmed when used.
Result<std::vector<PromptMessage>> build_explain_messages(SelectionMode mode, std::string_view text,
                                                          const std::optional<std::string>& source,
                                                          const std::optional<std::string>& language);

}  // namespace stackmere::llm
