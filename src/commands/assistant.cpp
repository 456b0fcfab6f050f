// The study assistant: source indexes, retrieval, chat threads, model answers. Not built yet: each body answers "not implemented yet".
#include "commands/assistant.h"

namespace stackmere::commands {

Result<Reply> clear_source_index(CommandContext&, const CommandArgs&) { return not_implemented("clear_source_index"); }
Result<Reply> source_index_states(CommandContext&, const CommandArgs&) { return not_implemented("source_index_states"); }
Result<Reply> embedding_coverage(CommandContext&, const CommandArgs&) { return not_implemented("embedding_coverage"); }
Result<Reply> embed_documents(CommandContext&, const CommandArgs&) { return not_implemented("embed_documents"); }
Result<Reply> retrieve_passages(CommandContext&, const CommandArgs&) { return not_implemented("retrieve_passages"); }
Result<Reply> list_chat_messages(CommandContext&, const CommandArgs&) { return not_implemented("list_chat_messages"); }
Result<Reply> delete_chat_thread(CommandContext&, const CommandArgs&) { return not_implemented("delete_chat_thread"); }
Result<Reply> create_chat_thread(CommandContext&, const CommandArgs&) { return not_implemented("create_chat_thread"); }
Result<Reply> list_chat_threads(CommandContext&, const CommandArgs&) { return not_implemented("list_chat_threads"); }
Result<Reply> llm_ask(CommandContext&, const CommandArgs&) { return not_implemented("llm_ask"); }
Result<Reply> llm_explain(CommandContext&, const CommandArgs&) { return not_implemented("llm_explain"); }
Result<Reply> summarize_chapter(CommandContext&, const CommandArgs&) { return not_implemented("summarize_chapter"); }

}  // namespace stackmere::commands
