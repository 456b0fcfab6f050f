// The prompts of a grounded question: the messages that ask the chat model
// to answer a reader's question from numbered passages, with the thread's
// last exchanges before it; the messages that turn a follow-up into one
// self-contained search question; and the rule that accepts or refuses the
// model's rewrite. The texts are sent byte for byte as written here.
//
// What this file deliberately does not do: load settings, read the thread or
// send anything (commands/assistant_ask.cpp does), or read citation markers
// (llm/citation_markers.h).
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "llm/chat_completion.h"
#include "repo/chat_records.h"
#include "repo/passages.h"

namespace stackmere::llm {

// The instruction pieces of the answer prompt; a system text is their
// concatenation. Each one that ends in a space ends in exactly one.
extern const std::string_view kAskIntro;
extern const std::string_view kStrictRule;
extern const std::string_view kLenientRule;
// Also closes the instructions of chapter summaries and of their join.
extern const std::string_view kAnswerStyle;
extern const std::string_view kAskLanguageRule;
extern const std::string_view kRewriteInstruction;

inline constexpr size_t kMaxQuestionChars = 2000;  // after trimming
inline constexpr size_t kHistoryAnswerChars = 600;  // an earlier answer shown to the model
inline constexpr size_t kHistoryExchanges = 3;      // the most a prompt shows

// The system message, the last three exchanges (two messages each, oldest
// first) and the user message with the numbered passages and the trimmed
// question. `strict` chooses the rule sentence. Failure: InvalidInput "the
// question is empty" or "the question exceeds 2000 characters" (trimmed,
// counted in characters), checked before anything is built.
Result<std::vector<PromptMessage>> build_ask_messages(std::string_view question,
                                                      const std::vector<repo::Passage>& passages,
                                                      const std::vector<repo::ChatExchange>& history, bool strict);

// Appends, per exchange, the trimmed question as a user message and the
// answer, without its markers and clipped, as an assistant message.
void history_to_messages(const std::vector<repo::ChatExchange>& exchanges, std::vector<PromptMessage>& out);

// The text trimmed; past 600 characters its first 600, trailing white space
// removed, and "…".
std::string clip_history_text(std::string_view text);

// The rewrite instruction and a user message with the last three exchanges
// and the follow-up. Cannot fail.
std::vector<PromptMessage> build_rewrite_messages(const std::vector<repo::ChatExchange>& history,
                                                  std::string_view question);

// The search question: the rewrite trimmed and stripped of straight double
// quotes and guillemets at both ends, when the completion was not cut by
// length and the result is one non-empty line of at most 2000 characters;
// otherwise the reader's question trimmed.
std::string accept_rewritten_question(std::string_view rewritten, std::string_view question, bool cut_by_length);

// "p. 7" when the passage starts and ends on one page, else "pp. 7–9".
std::string passage_page_label(const repo::Passage& passage);

}  // namespace stackmere::llm
