// The assistant's conversation commands (create, list and delete threads,
// list a thread's messages) and the explanation of a selected passage.
//
// Threading: the thread commands run on the command thread and hold the
// database mutex for their one repository call. `llm_explain` runs on a pool
// thread, takes no database lock (it reads only the settings file and the
// data directory) and blocks that thread while the answer streams.
#include <optional>
#include <string>
#include <vector>

#include "commands/assistant.h"
#include "db/app_state.h"
#include "llm/assistant_gate.h"
#include "llm/chat_completion.h"
#include "llm/explain_prompt.h"
#include "llm/settings.h"
#include "repo/chat_threads.h"

namespace stackmere::commands {

namespace {

// The validated `chapter` record (every field present), or none.
std::optional<repo::ChapterBinding> chapter_binding_from(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  return repo::ChapterBinding{value.at("title").get<std::string>(), value.at("unitStart").get<int64_t>(),
                              value.at("unitEnd").get<int64_t>()};
}

std::optional<std::string> optional_text(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

}  // namespace

Result<Reply> create_chat_thread(CommandContext& ctx, const CommandArgs& args) {
  const std::string notebook_id = args.str("notebookId");
  const std::string document_id = args.str("documentId");
  const std::optional<repo::ChapterBinding> chapter = chapter_binding_from(args.at("chapter"));
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::ChatThread thread, repo::insert_chat_thread(*conn, notebook_id, document_id, chapter));
  return Reply::json(repo::chat_thread_to_json(thread));
}

Result<Reply> list_chat_threads(CommandContext& ctx, const CommandArgs& args) {
  const std::string notebook_id = args.str("notebookId");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::vector<repo::ChatThread> threads, repo::list_threads_for_notebook(*conn, notebook_id));
  Json out = Json::array();
  for (const repo::ChatThread& thread : threads) out.push_back(repo::chat_thread_to_json(thread));
  return Reply::json(std::move(out));
}

Result<Reply> delete_chat_thread(CommandContext& ctx, const CommandArgs& args) {
  const std::string thread_id = args.str("threadId");
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::delete_chat_thread(*conn, thread_id));
  return Reply::json(nullptr);
}

Result<Reply> list_chat_messages(CommandContext& ctx, const CommandArgs& args) {
  const std::string thread_id = args.str("threadId");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::vector<repo::ChatMessage> messages, repo::list_messages_for_thread(*conn, thread_id));
  Json out = Json::array();
  for (const repo::ChatMessage& message : messages) out.push_back(repo::chat_message_to_json(message));
  return Reply::json(std::move(out));
}

Result<Reply> llm_explain(CommandContext& ctx, const CommandArgs& args) {
  const Json& question = args.at("question");
  const std::string request_id = question.at("requestId").get<std::string>();
  const std::string text = question.at("text").get<std::string>();
  const std::optional<std::string> source = optional_text(question.at("source"));
  const std::string mode_name = question.at("mode").get<std::string>();
  const std::optional<llm::SelectionMode> mode = llm::selection_mode_from(mode_name);
  // The command table admits only the two values; this guards a table change.
  if (!mode) return AppError::invalid_input("unknown selection mode " + mode_name);

  const llm::LlmSettings settings = llm::load_llm_settings(ctx.state.data_dir);
  SM_TRY(llm::require_configured_assistant(settings));
  SM_TRY_ASSIGN(std::vector<llm::PromptMessage> messages,
                llm::build_explain_messages(*mode, text, source, settings.answer_language));
  SM_TRY_ASSIGN(std::string answer, llm::chat_completion_stream(ctx.events, ctx.llm, request_id,
                                                                llm::chat_request_settings(settings), messages));
  return Reply::json(std::move(answer));
}

}  // namespace stackmere::commands
