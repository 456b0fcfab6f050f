// `llm_ask`: a reader's question about the books of a chat thread, answered
// from retrieved passages with numbered citations. The question is stored
// first; a follow-up is rewritten into a standalone search question; the
// question is embedded when an embedding model is chosen; at most twelve
// passages are retrieved; the answer streams to the page as "llm-delta"
// events; the answer is stored with its markers renumbered to its citations.
//
// Threading: runs on a pool thread. The database mutex is held only for
// database work: reading the thread and its history together with storing
// the question (so the history never holds the new question), each read of
// the retrieval (never its vector scan, see resident_retrieval.h), and
// storing the answer. It is never held while a request to
// the model endpoint runs. The settings file is read once, without a lock.
#include <optional>
#include <string>
#include <vector>

#include "base/unicode_text.h"
#include "commands/assistant.h"
#include "db/app_state.h"
#include "commands/ask_prompt.h"
#include "llm/assistant_gate.h"
#include "llm/chat_completion.h"
#include "commands/citation_markers.h"
#include "commands/resident_retrieval.h"
#include "llm/embedding_choice.h"
#include "llm/embeddings.h"
#include "llm/settings.h"
#include "repo/chat_threads.h"
#include "repo/notebooks.h"
#include "repo/passages.h"

namespace stackmere::commands {

namespace {

constexpr size_t kAskPassages = 12;
constexpr uint32_t kRewriteTokens = 96;

// The documents a question of the thread searches: its document, or else
// every document of its notebook, oldest import first. Call while holding
// the database mutex.
Result<std::vector<std::string>> notebook_document_ids(db::Connection& conn, const std::filesystem::path& data_dir,
                                                       const repo::ChatThread& thread) {
  if (thread.document_id) return std::vector<std::string>{*thread.document_id};
  SM_TRY_ASSIGN(std::vector<repo::Document> documents,
                repo::list_documents_for_notebook(conn, data_dir, thread.notebook_id));
  std::vector<std::string> ids;
  ids.reserve(documents.size());
  for (const repo::Document& document : documents) ids.push_back(document.id);
  return ids;
}

// What the question needs of the thread, read under one hold of the mutex
// together with storing the question.
struct AskContext {
  repo::ChatThread thread;
  std::vector<std::string> document_ids;
  std::vector<repo::ChatExchange> history;
};

Result<AskContext> store_question(AppState& state, const std::string& thread_id, const std::string& question) {
  auto conn = state.db.lock();
  AskContext ask;
  SM_TRY_ASSIGN(ask.thread, repo::get_chat_thread(*conn, thread_id));
  SM_TRY_ASSIGN(ask.document_ids, notebook_document_ids(*conn, state.data_dir, ask.thread));
  SM_TRY_ASSIGN(ask.history, repo::chat_history(*conn, ask.thread.id));
  SM_TRY(repo::append_chat_message(*conn, ask.thread.id, repo::kUserRole, text::trim(question), {}));
  return ask;
}

// A follow-up rewritten into a standalone question. A failed rewrite is only
// a worse search, never a failed question, so every failure falls back to
// the reader's own words. A Stop (or the program's end) cuts it short.
std::string search_question(const llm::LlmSettings& settings, const std::vector<repo::ChatExchange>& history,
                            const std::string& question, const std::atomic<bool>& stopped) {
  if (history.empty()) return text::trim(question);
  Result<llm::CompletionOutcome> rewrite =
      llm::chat_completion_collect(llm::chat_request_settings(settings), build_rewrite_messages(history, question),
                                   kRewriteTokens, &stopped);
  if (!rewrite.ok()) return accept_rewritten_question("", question, false);
  return accept_rewritten_question(rewrite->answer, question, rewrite->finish_reason == "length");
}

}  // namespace

Result<Reply> llm_ask(CommandContext& ctx, const CommandArgs& args) {
  const Json& input = args.at("question");
  const std::string request_id = input.at("requestId").get<std::string>();
  const std::string thread_id = input.at("threadId").get<std::string>();
  const std::string question = input.at("question").get<std::string>();

  const llm::LlmSettings settings = llm::load_llm_settings(ctx.state.data_dir);
  SM_TRY(llm::require_configured_assistant(settings));
  // Registered before the first request to the model, not only when the
  // answer streams: a Stop while a stalled model holds the rewrite or the
  // query's embedding must end the question, not wait minutes for them. A
  // question stopped before its answer began ends as one stopped before the
  // first piece: an empty answer without citations.
  RegisteredRequest registered(ctx.llm, request_id);
  SM_TRY_ASSIGN(AskContext ask, store_question(ctx.state, thread_id, question));

  const std::string searched = search_question(settings, ask.history, question, *registered.flag());
  const std::string model = llm::current_embedding_model(settings.enabled, settings.embedding_model);
  std::optional<std::vector<float>> query_vector;
  if (!model.empty() && !registered.cancelled()) {
    Result<std::vector<std::vector<float>>> vectors = llm::embed_texts(
        llm::embedding_request_settings(settings), {searched}, llm::EmbeddingRole::Query, registered.flag().get());
    if (!vectors.ok() && !registered.cancelled()) return vectors.take_error();
    if (vectors.ok() && !vectors->empty()) query_vector = std::move(vectors->front());
  }

  std::optional<repo::PageRange> range;
  if (ask.thread.chapter_start && ask.thread.chapter_end)
    range = repo::PageRange{*ask.thread.chapter_start, *ask.thread.chapter_end};
  SM_TRY_ASSIGN(std::vector<repo::Passage> passages,
                retrieve_hybrid_passages(ctx.state, ask.document_ids, range, searched, query_vector, model,
                                         kAskPassages));

  SM_TRY_ASSIGN(std::vector<llm::PromptMessage> messages,
                build_ask_messages(question, passages, ask.history, settings.strict));
  std::string answer;
  if (!registered.cancelled()) {
    SM_TRY_ASSIGN(answer, llm::chat_completion_stream(ctx.events, registered, llm::chat_request_settings(settings),
                                                      messages));
  }
  const CitedAnswer cited = resolve_citations(answer, passages);
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::ChatMessage stored,
                repo::append_chat_message(*conn, ask.thread.id, repo::kAssistantRole, cited.content, cited.citations));
  return Reply::json(repo::chat_message_to_json(stored));
}

}  // namespace stackmere::commands
