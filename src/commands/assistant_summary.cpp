// `summarize_chapter`: one chapter of a document read in reading order and
// summarised with numbered citations to its passages. A chapter that fits
// one request is summarised by one streamed request; a longer one is cut
// into groups, each summarised by a collected request in turn, and the part
// summaries are joined by a final streamed request. Only then are the
// request and the summary stored as two messages of the thread.
//
// Threading: runs on a pool thread. The database mutex is held only to read
// the chapter's passages and, once, for the two writes at the end (so no
// other message of the thread falls between them); never while a request to
// the model endpoint runs. Only the final stream is registered and so can be
// cancelled; a cancelled stream's text is stored like a whole summary.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode_text.h"
#include "commands/assistant.h"
#include "db/app_state.h"
#include "llm/assistant_gate.h"
#include "llm/chat_completion.h"
#include "commands/citation_markers.h"
#include "llm/settings.h"
#include "commands/summary_prompt.h"
#include "repo/chat_threads.h"
#include "repo/passages.h"

namespace stackmere::commands {

namespace {

// Nobody reads it: the program is ending.
constexpr const char* kProgramEnding = "the program is ending";

// The 119-byte refusal, its run of fourteen spaces included.
constexpr const char* kNoChapterText =
    "there is no extracted text for this chapter \u2014 open the book once, and if it is"
    "              "
    "a scan it needs OCR first";

// The request's own language, trimmed (blank: none, without falling back),
// or else the settings' answer language when it is not empty.
std::optional<std::string> summary_language(const std::optional<std::string>& requested,
                                            const llm::LlmSettings& settings) {
  if (requested) {
    std::string trimmed = text::trim(*requested);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
  }
  if (settings.answer_language.empty()) return std::nullopt;
  return settings.answer_language;
}

// The messages of the final, streamed request: the whole chapter when it
// fits one request, else the join of the part summaries collected here.
Result<std::vector<llm::PromptMessage>> final_messages(const llm::LlmSettings& settings, const std::string& book,
                                                       const std::string& chapter,
                                                       const std::vector<repo::Passage>& passages,
                                                       const std::optional<std::string>& language,
                                                       const std::atomic<bool>& stopped) {
  const auto groups = group_passages_by_budget(passages, kSummaryBudgetChars);
  if (groups.size() == 1) return build_summary_messages(book, chapter, passages, 1, language);

  std::vector<std::string> parts;
  for (size_t k = 0; k < groups.size(); ++k) {
    // A chapter of hundreds of parts would otherwise hold a Stop, or the
    // program's end, until its last part came back.
    if (stopped.load()) return std::vector<llm::PromptMessage>{};
    const auto [start, end] = groups[k];
    const std::vector<repo::Passage> slice(passages.begin() + static_cast<std::ptrdiff_t>(start),
                                           passages.begin() + static_cast<std::ptrdiff_t>(end));
    SM_TRY_ASSIGN(std::vector<llm::PromptMessage> messages,
                  build_summary_messages(book, chapter, slice, start + 1, language));
    SM_TRY_ASSIGN(llm::CompletionOutcome part, llm::chat_completion_collect(llm::chat_request_settings(settings),
                                                                             messages, kPartSummaryTokens,
                                                                             &stopped));
    if (text::trim(part.answer).empty())
      return AppError::model("part " + std::to_string(k + 1) + " of this chapter came back empty \u2014 " +
                             llm::empty_answer_message(part));
    parts.push_back(std::move(part.answer));
  }
  if (stopped.load()) return std::vector<llm::PromptMessage>{};  // no half-made summary is asked for
  return chapter_summary_join_messages(book, chapter, parts, language);
}

}  // namespace

Result<Reply> summarize_chapter(CommandContext& ctx, const CommandArgs& args) {
  const Json& request = args.at("request");
  const std::string request_id = request.at("requestId").get<std::string>();
  const std::string thread_id = request.at("threadId").get<std::string>();
  const std::string document_id = request.at("documentId").get<std::string>();
  const std::string chapter = request.at("chapter").get<std::string>();
  const int64_t unit_start = request.at("unitStart").get<int64_t>();
  const int64_t unit_end = request.at("unitEnd").get<int64_t>();
  const std::optional<std::string> requested_language =
      request.at("language").is_string() ? std::optional(request.at("language").get<std::string>()) : std::nullopt;

  const llm::LlmSettings settings = llm::load_llm_settings(ctx.state.data_dir);
  SM_TRY(llm::require_configured_assistant(settings));

  std::vector<repo::Passage> passages;
  {
    auto conn = ctx.state.db.lock();
    SM_TRY_ASSIGN(passages, repo::chunks_in_page_range(*conn, document_id, unit_start, unit_end, chapter));
  }
  if (passages.empty()) return AppError::invalid_input(kNoChapterText);

  const std::string book = passages.front().title;
  const std::optional<std::string> language = summary_language(requested_language, settings);
  // Registered before the parts of a long chapter are asked for, so a Stop
  // during them is seen; stopped before its answer began, the summary ends as
  // one stopped before the first piece (an empty answer), and at the
  // program's end nothing is stored.
  RegisteredRequest registered(ctx.llm, request_id);
  SM_TRY_ASSIGN(std::vector<llm::PromptMessage> messages,
                final_messages(settings, book, chapter, passages, language, *registered.flag()));
  if (ctx.llm.closing().load()) return AppError::model(kProgramEnding);
  std::string answer;
  if (!registered.cancelled()) {
    SM_TRY_ASSIGN(answer, llm::chat_completion_stream(ctx.events, registered, llm::chat_request_settings(settings),
                                                      messages));
  }
  const CitedAnswer cited = resolve_citations(answer, passages);

  auto conn = ctx.state.db.lock();
  SM_TRY(repo::append_chat_message(*conn, thread_id, repo::kUserRole, "Summarise \u201c" + chapter + "\u201d", {}));
  SM_TRY_ASSIGN(repo::ChatMessage stored,
                repo::append_chat_message(*conn, thread_id, repo::kAssistantRole, cited.content, cited.citations));
  return Reply::json(repo::chat_message_to_json(stored));
}

}  // namespace stackmere::commands
