// The prompts of a chapter summary: the passages of a chapter cut into
// groups that fit one request, the messages that summarise one group (or
// the whole chapter when it fits), the messages that join the part
// summaries of a long chapter, and the sentence that sets the summary's
// language. The texts are sent byte for byte as written here.
//
// What this file deliberately does not do: read the chapter or send
// anything (commands/assistant_summary.cpp does).
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "llm/chat_completion.h"
#include "repo/passages.h"

namespace stackmere::llm {

// Their runs of ten spaces are part of the texts the model has always been sent.
extern const std::string_view kSummaryInstruction;
extern const std::string_view kJoinInstruction;

// The characters of passage text one summary request may carry.
inline constexpr size_t kSummaryBudgetChars = 24000;
// The output limit of each part summary of a long chapter.
inline constexpr uint32_t kPartSummaryTokens = 1400;

// Consecutive half-open ranges [start, end) of positions that cover the
// list: a group is closed before a passage that would take a non-empty group
// past `budget` characters, so a group may reach the budget exactly and a
// passage longer than it stands alone. An empty list gives no groups.
std::vector<std::pair<size_t, size_t>> group_passages_by_budget(const std::vector<repo::Passage>& passages,
                                                                size_t budget);

// The system and user messages that summarise `passages`, numbered from
// `first_number`. Failure: InvalidInput "this chapter has no extracted text
// to summarise" for an empty list.
Result<std::vector<PromptMessage>> build_summary_messages(std::string_view book_title, std::string_view chapter,
                                                          const std::vector<repo::Passage>& passages,
                                                          size_t first_number,
                                                          const std::optional<std::string>& language);

// The system and user messages that join the part summaries, in order.
std::vector<PromptMessage> chapter_summary_join_messages(std::string_view book_title, std::string_view chapter,
                                                         const std::vector<std::string>& part_summaries,
                                                         const std::optional<std::string>& language);

// The sentence that closes both system messages; a blank language is none.
std::string summary_language_rule(const std::optional<std::string>& language);

}  // namespace stackmere::llm
