// The assistant's embedding and retrieval commands: `embed_documents` (a
// cancellable run that embeds the documents' chunks and reports each stored
// batch as "llm-embed-progress"), `embedding_coverage` and
// `retrieve_passages`.
//
// Threading: `embed_documents` and `retrieve_passages` run on a pool thread
// and lock the database mutex only around each database step, never while a
// request to the model endpoint is under way, nor while the resident vectors
// are scanned; `embedding_coverage` runs on
// the command thread and holds the mutex for its one count. Settings are
// read before any lock is taken.
#include <optional>
#include <string>
#include <vector>

#include "base/unicode_text.h"
#include "commands/assistant.h"
#include "commands/document_embedding.h"
#include "commands/resident_retrieval.h"
#include "db/app_state.h"
#include "dispatch/event_hub.h"
#include "llm/embedding_choice.h"
#include "llm/embeddings.h"
#include "llm/request_registry.h"
#include "llm/settings.h"
#include "repo/chunk_embeddings.h"
#include "repo/passages.h"
#include "repo/record_json.h"

namespace stackmere::commands {

namespace {

constexpr size_t kDefaultPassageLimit = 12;

// Page contract: the "llm-embed-progress" payload {requestId, coverage}.
Json embed_progress_payload(const std::string& request_id, const repo::EmbeddingCoverage& coverage) {
  Json payload = Json::object();
  repo::append_field(payload, "requestId", request_id);
  repo::append_field(payload, "coverage", repo::embedding_coverage_to_json(coverage));
  return payload;
}

}  // namespace

Result<Reply> embed_documents(CommandContext& ctx, const CommandArgs& args) {
  const std::string request_id = args.str("requestId");
  const std::vector<std::string> document_ids = args.str_list("documentIds");
  const llm::LlmSettings settings = llm::load_llm_settings(ctx.state.data_dir);
  const std::string model = llm::current_embedding_model(settings.enabled, settings.embedding_model);
  if (model.empty()) return AppError::model("no embedding model is selected \u2014 choose one in Settings");
  const llm::EmbeddingRequestSettings request_settings = llm::embedding_request_settings(settings);

  // Finished on every way out, success, cancellation and failure alike.
  RegisteredRequest request(ctx.llm, request_id);
  // The run's own flag also stops the batch in flight: a silent endpoint
  // would otherwise hold a cancelled run for the request's whole time-out.
  // The program's end raises it too.
  const std::atomic<bool>* stop = request.flag().get();
  const commands::BatchEmbedder embed = [&request_settings, stop](const std::vector<std::string>& texts) {
    return llm::embed_texts(request_settings, texts, llm::EmbeddingRole::Passage, stop);
  };
  const commands::BatchStored on_batch = [&ctx, &request_id](const repo::EmbeddingCoverage& coverage) {
    ctx.events.emit("llm-embed-progress", embed_progress_payload(request_id, coverage));
  };
  SM_TRY_ASSIGN(repo::EmbeddingCoverage coverage,
                commands::run_document_embedding(ctx.state, *request.flag(), document_ids, model, embed, on_batch));
  return Reply::json(repo::embedding_coverage_to_json(coverage));
}

Result<Reply> embedding_coverage(CommandContext& ctx, const CommandArgs& args) {
  const std::vector<std::string> document_ids = args.str_list("documentIds");
  const std::string model = llm::current_embedding_model(ctx.state.data_dir);
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::EmbeddingCoverage coverage, repo::embedding_counts(*conn, document_ids, model));
  return Reply::json(repo::embedding_coverage_to_json(coverage));
}

Result<Reply> retrieve_passages(CommandContext& ctx, const CommandArgs& args) {
  const std::string question = args.str("question");
  const std::vector<std::string> document_ids = args.str_list("documentIds");
  const size_t limit = static_cast<size_t>(args.opt_unsigned("limit").value_or(kDefaultPassageLimit));
  const bool keyword_only = args.opt_bool("keywordOnly").value_or(false);

  const llm::LlmSettings settings = llm::load_llm_settings(ctx.state.data_dir);
  const std::string model = llm::current_embedding_model(settings.enabled, settings.embedding_model);
  std::optional<std::vector<float>> query_vector;
  if (!model.empty() && !keyword_only) {
    // A failed request fails the call: a keyword-only answer would look like
    // a complete one.
    SM_TRY_ASSIGN(std::vector<std::vector<float>> vectors,
                  llm::embed_texts(llm::embedding_request_settings(settings), {question}, llm::EmbeddingRole::Query,
                                   &ctx.llm.closing()));
    if (!vectors.empty()) query_vector = std::move(vectors.front());
  }

  SM_TRY_ASSIGN(std::vector<repo::Passage> passages,
                retrieve_hybrid_passages(ctx.state, document_ids, std::nullopt, question, query_vector, model, limit));
  Json out = Json::array();
  for (const repo::Passage& passage : passages) out.push_back(repo::passage_to_json(passage));
  return Reply::json(std::move(out));
}

}  // namespace stackmere::commands
