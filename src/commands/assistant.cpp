// The study assistant's source-index commands: the per-document index figures
// of the sources panel and clearing a document's text index.
#include "commands/assistant.h"

#include <string>
#include <vector>

#include "db/app_state.h"
#include "llm/embedding_choice.h"
#include "repo/chunks.h"

namespace stackmere::commands {

// Holds the database mutex for the whole clear.
Result<Reply> clear_source_index(CommandContext& ctx, const CommandArgs& args) {
  const std::string document_id = args.str("documentId");
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::clear_document_index(*conn, document_id));
  return Reply::json(nullptr);
}

// Reads the settings file before taking the database mutex, then holds the
// mutex for the one query.
Result<Reply> source_index_states(CommandContext& ctx, const CommandArgs& args) {
  const std::vector<std::string> document_ids = args.str_list("documentIds");
  const std::string model = llm::current_embedding_model(ctx.state.data_dir);
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::vector<repo::SourceIndexState> states, repo::document_index_states(*conn, document_ids, model));
  Json out = Json::array();
  for (const repo::SourceIndexState& state : states) out.push_back(repo::source_index_state_to_json(state));
  return Reply::json(std::move(out));
}


}  // namespace stackmere::commands
