// The assistant family's rows: the source index, embeddings and retrieval, chat
// threads, grounded questions, explanations and chapter summaries.
// The rows sit here, beside the family's bodies (commands/assistant*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/assistant.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

namespace {

// The chapter argument of create_chat_thread may be left out, but a chapter that is given needs
// its title and both ends of its range.
constexpr FieldSpec kChapterBindingFields[] = {
    {"title", T::String, kReq},
    {"unitStart", T::Integer, kReq},
    {"unitEnd", T::Integer, kReq},
};
constexpr RecordSchema kChapterBinding{"ChapterBinding", kChapterBindingFields};

// The record names a thread but no documents, so the page sends only the question itself and where
// it belongs.
constexpr FieldSpec kGroundedQuestionFields[] = {
    {"requestId", T::String, kReq},
    {"threadId", T::String, kReq},
    {"question", T::String, kReq},
};
constexpr RecordSchema kGroundedQuestion{"GroundedQuestion", kGroundedQuestionFields};

// The values listed for the "mode" field below. A new mode needs an entry here as well as handling
// in llm_explain.
constexpr const char* kSelectionModes[] = {"explain", "simplify"};
// There is no thread id here, in keeping with the llm_explain row: it uses no database lock and
// answers a plain string, not a stored ChatMessage.
constexpr FieldSpec kSelectionQuestionFields[] = {
    {"requestId", T::String, kReq},
    {"text", T::String, kReq},
    {"mode", T::Variant, kReq, kSelectionModes},
    {"source", T::String, kOpt},
};
constexpr RecordSchema kSelectionQuestion{"SelectionQuestion", kSelectionQuestionFields};

// summarize_chapter reads all seven keys with at(), "language" included, and then tests whether
// that one is a string. It therefore relies on the key being present, as null when the page gave
// none. Null falls back to the settings' answer language, while a blank string asks for no
// language at all.
constexpr FieldSpec kChapterSummaryRequestFields[] = {
    {"requestId", T::String, kReq}, {"threadId", T::String, kReq},   {"documentId", T::String, kReq},
    {"chapter", T::String, kReq},   {"unitStart", T::Integer, kReq}, {"unitEnd", T::Integer, kReq},
    {"language", T::String, kOpt},
};
constexpr RecordSchema kChapterSummaryRequest{"ChapterSummaryRequest", kChapterSummaryRequestFields};

}  // namespace

// Each row gives the name, the kind, the arguments, what is injected, the use of the database
// lock, the body, the reply type and a description. Rows stand in name order. The Sync rows are
// all DbLock::Whole; the Async ones, which wait on the model endpoint, are PerStep or None, so
// that the database is not held during a request. The lock entry must match the body:
// embedding_coverage locks once for its count, while retrieve_passages and summarize_chapter lock
// around single steps.
std::vector<CommandSpec> assistant_command_rows() {
  // A reply type written as a pair with true stands for a list, as in retrieve_passages, whose
  // body answers an array of passages. Defaults for optional arguments live in the bodies, not
  // here: a missing "limit" becomes 12 and a missing "keywordOnly" false.
  return {
      {"clear_source_index", CommandKind::Sync, {req("documentId", T::String)}, kInjectState, DbLock::Whole, clear_source_index, "null",
       "Withdraws a document's page-text index and retrieval chunks."},
      {"create_chat_thread", CommandKind::Sync, {req("notebookId", T::String), req("documentId", T::String), opt_record("chapter", kChapterBinding)}, kInjectState, DbLock::Whole, create_chat_thread, "ChatThread",
       "Starts an assistant chat thread about a document or one chapter."},
      {"delete_chat_thread", CommandKind::Sync, {req("threadId", T::String)}, kInjectState, DbLock::Whole, delete_chat_thread, "null",
       "Deletes a chat thread and its messages."},
      {"embed_documents", CommandKind::Async, {req("requestId", T::String), req("documentIds", T::StringList)}, kInjectEvents | kInjectState | kInjectLlm, DbLock::PerStep, embed_documents, "EmbeddingCoverage",
       "Embeds the retrieval chunks of documents, reporting progress."},
      {"embedding_coverage", CommandKind::Sync, {req("documentIds", T::StringList)}, kInjectState, DbLock::Whole, embedding_coverage, "EmbeddingCoverage",
       "Counts the chunks of documents and how many have vectors."},
      {"list_chat_messages", CommandKind::Sync, {req("threadId", T::String)}, kInjectState, DbLock::Whole, list_chat_messages, {"ChatMessage", true},
       "Lists the messages of a chat thread."},
      {"list_chat_threads", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, list_chat_threads, {"ChatThread", true},
       "Lists a notebook's chat threads, most recent first."},
      {"llm_ask", CommandKind::Async, {record("question", kGroundedQuestion)}, kInjectEvents | kInjectState | kInjectLlm, DbLock::PerStep, llm_ask, "ChatMessage",
       "Answers a question from retrieved passages, streaming the answer."},
      {"llm_explain", CommandKind::Async, {record("question", kSelectionQuestion)}, kInjectEvents | kInjectState | kInjectLlm, DbLock::None, llm_explain, "string",
       "Explains or simplifies a selected passage, streaming the answer."},
      {"retrieve_passages", CommandKind::Async, {req("question", T::String), req("documentIds", T::StringList), opt("limit", T::Unsigned), opt("keywordOnly", T::Boolean)}, kInjectState, DbLock::PerStep, retrieve_passages, {"Passage", true},
       "Retrieves the passages of documents that best match a question."},
      {"source_index_states", CommandKind::Sync, {req("documentIds", T::StringList)}, kInjectState, DbLock::Whole, source_index_states, {"SourceIndexState", true},
       "Answers the index state of each listed document."},
      {"summarize_chapter", CommandKind::Async, {record("request", kChapterSummaryRequest)}, kInjectEvents | kInjectState | kInjectLlm, DbLock::PerStep, summarize_chapter, "ChatMessage",
       "Summarises a chapter into its chat thread, streaming the summary."},
  };
}

}  // namespace stackmere::commands
