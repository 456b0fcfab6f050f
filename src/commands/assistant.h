// The study assistant: source indexes, retrieval, chat threads, model answers: the command bodies of this family.
// Each reads only the arguments its row in assistant_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> clear_source_index(CommandContext& ctx, const CommandArgs& args);
Result<Reply> source_index_states(CommandContext& ctx, const CommandArgs& args);
Result<Reply> embedding_coverage(CommandContext& ctx, const CommandArgs& args);
Result<Reply> embed_documents(CommandContext& ctx, const CommandArgs& args);
Result<Reply> retrieve_passages(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_chat_messages(CommandContext& ctx, const CommandArgs& args);
Result<Reply> delete_chat_thread(CommandContext& ctx, const CommandArgs& args);
Result<Reply> create_chat_thread(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_chat_threads(CommandContext& ctx, const CommandArgs& args);
Result<Reply> llm_ask(CommandContext& ctx, const CommandArgs& args);
Result<Reply> llm_explain(CommandContext& ctx, const CommandArgs& args);
Result<Reply> summarize_chapter(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
