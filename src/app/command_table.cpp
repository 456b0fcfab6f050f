// The 84 entries of the command table and the record schemas their
// arguments use. See command_table.h.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "app/command_table.h"

#include <unordered_map>

#include "commands/assistant.h"
#include "commands/backup.h"
#include "commands/cards.h"
#include "commands/core.h"
#include "commands/documents.h"
#include "commands/llm_settings.h"
#include "commands/notebooks.h"
#include "commands/reading.h"
#include "commands/review.h"
#include "commands/speech.h"

namespace stackmere {

namespace {

using args::ArgSpec;
using args::FieldSpec;
using args::Presence;
using args::RecordSchema;
using T = args::Type;

constexpr Presence kReq = Presence::Required;
constexpr Presence kOpt = Presence::Optional;
constexpr Presence kDef = Presence::Defaulted;

// --- Record schemas: fields in declaration order (page contract) ---------------

constexpr FieldSpec kReviewOutcomeFields[] = {
    {"state", T::Integer, kReq},      {"due", T::Integer, kReq},  {"stability", T::Number, kReq},
    {"difficulty", T::Number, kReq},  {"reps", T::Integer, kReq}, {"lapses", T::Integer, kReq},
    {"rating", T::Integer, kReq},     {"elapsedMs", T::Integer, kOpt}, {"fsrsLog", T::String, kOpt},
};
constexpr RecordSchema kReviewOutcome{"ReviewOutcome", kReviewOutcomeFields};

constexpr FieldSpec kReviewSnapshotFields[] = {
    {"state", T::Integer, kReq},     {"due", T::Integer, kReq},  {"stability", T::Number, kReq},
    {"difficulty", T::Number, kReq}, {"reps", T::Integer, kReq}, {"lapses", T::Integer, kReq},
    {"lastReview", T::Integer, kOpt},
};
constexpr RecordSchema kReviewSnapshot{"ReviewSnapshot", kReviewSnapshotFields};

constexpr FieldSpec kCanvasViewInputFields[] = {
    {"name", T::String, kReq},        {"focusedCardId", T::String, kOpt}, {"viewportX", T::Number, kReq},
    {"viewportY", T::Number, kReq},   {"viewportZoom", T::Number, kReq},  {"density", T::String, kReq},
    {"outlineOpen", T::Boolean, kReq},
};
constexpr RecordSchema kCanvasViewInput{"CanvasViewInput", kCanvasViewInputFields};

constexpr FieldSpec kCardPlacementInputFields[] = {
    {"id", T::String, kReq}, {"parentCardId", T::String, kOpt}, {"sortOrder", T::Number, kReq},
    {"x", T::Number, kOpt},  {"y", T::Number, kOpt},            {"attachToGroup", T::Boolean, kDef},
};
constexpr RecordSchema kCardPlacementInput{"CardPlacementInput", kCardPlacementInputFields};

constexpr FieldSpec kPageTextFields[] = {
    {"page", T::Integer, kReq},
    {"text", T::String, kReq},
    {"heading", T::String, kOpt},
    {"chapterStart", T::Boolean, kDef},
};
constexpr RecordSchema kPageText{"PageText", kPageTextFields};

constexpr FieldSpec kChapterInputFields[] = {
    {"title", T::String, kReq},
    {"unitStart", T::Integer, kReq},
};
constexpr RecordSchema kChapterInput{"ChapterInput", kChapterInputFields};

constexpr FieldSpec kChapterBindingFields[] = {
    {"title", T::String, kReq},
    {"unitStart", T::Integer, kReq},
    {"unitEnd", T::Integer, kReq},
};
constexpr RecordSchema kChapterBinding{"ChapterBinding", kChapterBindingFields};

constexpr FieldSpec kGroundedQuestionFields[] = {
    {"requestId", T::String, kReq},
    {"threadId", T::String, kReq},
    {"question", T::String, kReq},
};
constexpr RecordSchema kGroundedQuestion{"GroundedQuestion", kGroundedQuestionFields};

constexpr const char* kSelectionModes[] = {"explain", "simplify"};
constexpr FieldSpec kSelectionQuestionFields[] = {
    {"requestId", T::String, kReq},
    {"text", T::String, kReq},
    {"mode", T::Variant, kReq, kSelectionModes},
    {"source", T::String, kOpt},
};
constexpr RecordSchema kSelectionQuestion{"SelectionQuestion", kSelectionQuestionFields};

constexpr FieldSpec kChapterSummaryRequestFields[] = {
    {"requestId", T::String, kReq}, {"threadId", T::String, kReq},   {"documentId", T::String, kReq},
    {"chapter", T::String, kReq},   {"unitStart", T::Integer, kReq}, {"unitEnd", T::Integer, kReq},
    {"language", T::String, kOpt},
};
constexpr RecordSchema kChapterSummaryRequest{"ChapterSummaryRequest", kChapterSummaryRequestFields};

// Absent optional strings read as empty; `apiKey` absent or null keeps the stored key.
constexpr FieldSpec kLlmSettingsPatchFields[] = {
    {"enabled", T::Boolean, kReq},
    {"preset", T::String, kReq},
    {"baseUrl", T::String, kReq},
    {"chatModel", T::String, kReq},
    {"embeddingModel", T::String, kReq},
    {"translationModel", T::String, kDef},
    {"translationPrompt", T::String, kDef},
    {"translationRequest", T::String, kDef},
    {"apiKey", T::String, kOpt},
    {"translationProvider", T::String, kDef},
    {"translationPreset", T::String, kDef},
    {"strict", T::Boolean, kReq},
    {"answerLanguage", T::String, kDef},
    {"temperature", T::Float32, kReq},
};
constexpr RecordSchema kLlmSettingsPatch{"LlmSettingsPatch", kLlmSettingsPatchFields};

constexpr const RecordSchema* kRecordSchemas[] = {
    &kReviewOutcome,   &kReviewSnapshot,  &kCanvasViewInput,  &kCardPlacementInput,
    &kPageText,        &kChapterInput,    &kChapterBinding,   &kGroundedQuestion,
    &kSelectionQuestion, &kChapterSummaryRequest, &kLlmSettingsPatch,
};

// --- Argument shorthands ------------------------------------------------------

ArgSpec req(const char* key, T type) { return {key, type, false, nullptr}; }
ArgSpec opt(const char* key, T type) { return {key, type, true, nullptr}; }
ArgSpec record(const char* key, const RecordSchema& schema) { return {key, T::Record, false, &schema}; }
ArgSpec opt_record(const char* key, const RecordSchema& schema) { return {key, T::Record, true, &schema}; }
ArgSpec records(const char* key, const RecordSchema& schema) { return {key, T::RecordList, false, &schema}; }

std::vector<CommandSpec> build_table() {
  return {
      {"add_card_link", CommandKind::Sync, {req("fromCardId", T::String), req("toCardId", T::String), opt("label", T::String)}, kInjectState, DbLock::Whole, commands::add_card_link, "null",
       "Links two cards of a notebook, with an optional label."},
      {"apply_review", CommandKind::Sync, {req("cardId", T::String), record("outcome", kReviewOutcome)}, kInjectState, DbLock::Whole, commands::apply_review, "string",
       "Stores a review outcome for a card and answers the new review-log id."},
      {"attach_document_to_notebook", CommandKind::Sync, {req("notebookId", T::String), req("documentId", T::String)}, kInjectState, DbLock::Whole, commands::attach_document_to_notebook, "null",
       "Adds a document to a notebook."},
      {"clear_source_index", CommandKind::Sync, {req("documentId", T::String)}, kInjectState, DbLock::Whole, commands::clear_source_index, "null",
       "Withdraws a document's page-text index and retrieval chunks."},
      {"create_canvas_view", CommandKind::Sync, {req("notebookId", T::String), record("input", kCanvasViewInput)}, kInjectState, DbLock::Whole, commands::create_canvas_view, "CanvasView",
       "Saves a named view of a notebook's canvas."},
      {"create_card_group", CommandKind::Sync, {req("notebookId", T::String), req("title", T::String), req("x", T::Number), req("y", T::Number), records("members", kCardPlacementInput)}, kInjectState, DbLock::Whole, commands::create_card_group, "Card",
       "Creates a group frame and places its member cards."},
      {"create_chat_thread", CommandKind::Sync, {req("notebookId", T::String), req("documentId", T::String), opt_record("chapter", kChapterBinding)}, kInjectState, DbLock::Whole, commands::create_chat_thread, "ChatThread",
       "Starts an assistant chat thread about a document or one chapter."},
      {"create_excerpt", CommandKind::Sync, {req("notebookId", T::String), opt("documentId", T::String), opt("anchor", T::String), opt("excerptText", T::String), opt("excerptImage", T::String), opt("noteMd", T::String), opt("displayTitle", T::String), req("color", T::String)}, kInjectState, DbLock::Whole, commands::create_excerpt, "Card",
       "Creates an excerpt card (text or image) in a notebook."},
      {"create_notebook", CommandKind::Sync, {req("title", T::String)}, kInjectState, DbLock::Whole, commands::create_notebook, "Notebook",
       "Creates a notebook."},
      {"delete_canvas_view", CommandKind::Sync, {req("id", T::String), req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::delete_canvas_view, "null",
       "Deletes a saved canvas view."},
      {"delete_card", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, commands::delete_card, "null",
       "Deletes a card softly, with its subtree."},
      {"delete_chat_thread", CommandKind::Sync, {req("threadId", T::String)}, kInjectState, DbLock::Whole, commands::delete_chat_thread, "null",
       "Deletes a chat thread and its messages."},
      {"delete_notebook", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, commands::delete_notebook, "null",
       "Deletes a notebook for good."},
      {"detach_document_from_notebook", CommandKind::Sync, {req("notebookId", T::String), req("documentId", T::String)}, kInjectState, DbLock::Whole, commands::detach_document_from_notebook, "null",
       "Removes a document from a notebook."},
      {"embed_documents", CommandKind::Async, {req("requestId", T::String), req("documentIds", T::StringList)}, kInjectEvents | kInjectState | kInjectLlm, DbLock::PerStep, commands::embed_documents, "EmbeddingCoverage",
       "Embeds the retrieval chunks of documents, reporting progress."},
      {"embedding_coverage", CommandKind::Sync, {req("documentIds", T::StringList)}, kInjectState, DbLock::Whole, commands::embedding_coverage, "EmbeddingCoverage",
       "Counts the chunks of documents and how many have vectors."},
      {"export_backup", CommandKind::Async, {req("dest", T::String)}, kInjectState, DbLock::Whole, commands::export_backup, "null",
       "Writes the whole library to one backup archive."},
      {"export_notebook_markdown", CommandKind::Sync, {req("notebookId", T::String), req("dest", T::String)}, kInjectState, DbLock::Whole, commands::export_notebook_markdown, "null",
       "Writes a notebook's cards as a Markdown outline."},
      {"get_data_paths", CommandKind::Sync, {}, kInjectState, DbLock::None, commands::get_data_paths, "DataPaths",
       "Answers the application data directory and its images folder."},
      {"get_document", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, commands::get_document, "Document",
       "Answers one document."},
      {"get_review_state", CommandKind::Sync, {req("cardId", T::String)}, kInjectState, DbLock::Whole, commands::get_review_state, "ReviewState",
       "Answers a card's review state."},
      {"health_check", CommandKind::Sync, {}, kInjectState, DbLock::Whole, commands::health_check, "string",
       "Answers the database schema version."},
      {"import_backup", CommandKind::Async, {req("src", T::String)}, kInjectState, DbLock::None, commands::import_backup, "null",
       "Stages a backup archive to be restored at the next start."},
      {"import_documents", CommandKind::Async, {req("paths", T::StringList)}, kInjectState, DbLock::Whole, commands::import_documents, {"ImportResult", true},
       "Imports PDF and EPUB files into the library."},
      {"index_document_content", CommandKind::Async, {req("documentId", T::String), records("pages", kPageText)}, kInjectState, DbLock::Whole, commands::index_document_content, "null",
       "Stores a document's extracted page text and its retrieval chunks."},
      {"is_document_indexed", CommandKind::Sync, {req("documentId", T::String)}, kInjectState, DbLock::Whole, commands::is_document_indexed, "boolean",
       "Whether a document's page text has been indexed."},
      {"list_canvas_views", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::list_canvas_views, {"CanvasView", true},
       "Lists a notebook's saved canvas views."},
      {"list_card_links", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::list_card_links, {"CardLink", true},
       "Lists the links between a notebook's live cards."},
      {"list_cards", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::list_cards, {"Card", true},
       "Lists a notebook's live cards."},
      {"list_chat_messages", CommandKind::Sync, {req("threadId", T::String)}, kInjectState, DbLock::Whole, commands::list_chat_messages, {"ChatMessage", true},
       "Lists the messages of a chat thread."},
      {"list_chat_threads", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::list_chat_threads, {"ChatThread", true},
       "Lists a notebook's chat threads, most recent first."},
      {"list_document_cards", CommandKind::Sync, {req("notebookId", T::String), req("documentId", T::String)}, kInjectState, DbLock::Whole, commands::list_document_cards, {"Card", true},
       "Lists a notebook's live cards taken from one document."},
      {"list_document_chapters", CommandKind::Sync, {req("documentId", T::String)}, kInjectState, DbLock::Whole, commands::list_document_chapters, {"DocumentSection", true},
       "Lists a document's chapters, stored or from its chunks."},
      {"list_documents", CommandKind::Sync, {}, kInjectState, DbLock::Whole, commands::list_documents, {"Document", true},
       "Lists every document of the library."},
      {"list_due_cards", CommandKind::Sync, {opt("notebookId", T::String), opt("tagId", T::String)}, kInjectState, DbLock::Whole, commands::list_due_cards, {"DueCard", true},
       "Lists the cards due for review, by notebook or tag."},
      {"list_notebook_documents", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::list_notebook_documents, {"Document", true},
       "Lists the documents of a notebook."},
      {"list_notebook_tags", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::list_notebook_tags, {"CardTag", true},
       "Lists the tag pairs of a notebook's live cards."},
      {"list_notebooks", CommandKind::Sync, {}, kInjectState, DbLock::Whole, commands::list_notebooks, {"Notebook", true},
       "Lists every notebook."},
      {"list_system_voices", CommandKind::Async, {}, kInjectNone, DbLock::None, commands::list_system_voices, {"SystemVoice", true},
       "Lists the system voices (none on this platform)."},
      {"list_tag_decks", CommandKind::Sync, {}, kInjectState, DbLock::Whole, commands::list_tag_decks, {"TagDeck", true},
       "Lists the tags that have due cards."},
      {"llm_ask", CommandKind::Async, {record("question", kGroundedQuestion)}, kInjectEvents | kInjectState | kInjectLlm, DbLock::PerStep, commands::llm_ask, "ChatMessage",
       "Answers a question from retrieved passages, streaming the answer."},
      {"llm_cancel", CommandKind::Sync, {req("requestId", T::String)}, kInjectLlm, DbLock::None, commands::llm_cancel, "null",
       "Raises the cancel flag of a running model request."},
      {"llm_explain", CommandKind::Async, {record("question", kSelectionQuestion)}, kInjectEvents | kInjectState | kInjectLlm, DbLock::None, commands::llm_explain, "string",
       "Explains or simplifies a selected passage, streaming the answer."},
      {"llm_models", CommandKind::Async, {opt("preset", T::String)}, kInjectState, DbLock::None, commands::llm_models, {"ModelInfo", true},
       "Lists the chat and embedding models of the configured endpoint."},
      {"llm_settings", CommandKind::Sync, {}, kInjectState, DbLock::None, commands::llm_settings, "LlmSettingsView",
       "Answers the assistant settings without the key."},
      {"mark_document_opened", CommandKind::Sync, {req("id", T::String), req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::mark_document_opened, "integer",
       "Stamps a document as opened and answers the time."},
      {"reading_activity", CommandKind::Sync, {req("dayOffsetMs", T::Integer), req("fromDay", T::Integer), req("toDay", T::Integer)}, kInjectState, DbLock::Whole, commands::reading_activity, "ReadingActivity",
       "Answers the reading figures of a range of days."},
      {"reading_day_detail", CommandKind::Sync, {req("dayOffsetMs", T::Integer), req("day", T::Integer)}, kInjectState, DbLock::Whole, commands::reading_day_detail, "ReadingDayDetail",
       "Answers the reading figures of one day."},
      {"record_reading_session", CommandKind::Sync, {req("documentId", T::String), req("startedAt", T::Integer), req("endedAt", T::Integer), req("activeMs", T::Integer), req("listenedMs", T::Integer), req("pagesRead", T::Number)}, kInjectState, DbLock::Whole, commands::record_reading_session, "null",
       "Records one slice of reading and listening time."},
      {"remove_card_link", CommandKind::Sync, {req("fromCardId", T::String), req("toCardId", T::String)}, kInjectState, DbLock::Whole, commands::remove_card_link, "null",
       "Removes the link between two cards."},
      {"remove_document", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, commands::remove_document, "null",
       "Removes a document and its stored files."},
      {"rename_notebook", CommandKind::Sync, {req("id", T::String), req("title", T::String)}, kInjectState, DbLock::Whole, commands::rename_notebook, "null",
       "Renames a notebook."},
      {"reparent_card", CommandKind::Sync, {req("id", T::String), opt("parentCardId", T::String), req("sortOrder", T::Number), opt("x", T::Number), opt("y", T::Number)}, kInjectState, DbLock::Whole, commands::reparent_card, "null",
       "Moves a card under a new parent and sort order."},
      {"reset_reading_progress", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, commands::reset_reading_progress, "null",
       "Forgets a document's reading position."},
      {"resolve_document_notebook", CommandKind::Sync, {req("documentId", T::String)}, kInjectState, DbLock::Whole, commands::resolve_document_notebook, "Notebook",
       "Answers the notebook a document opens in, making one when needed."},
      {"restore_card", CommandKind::Sync, {req("id", T::String), req("childIds", T::StringList)}, kInjectState, DbLock::Whole, commands::restore_card, "null",
       "Restores a softly deleted card and the given children."},
      {"retrieve_passages", CommandKind::Async, {req("question", T::String), req("documentIds", T::StringList), opt("limit", T::Unsigned), opt("keywordOnly", T::Boolean)}, kInjectState, DbLock::PerStep, commands::retrieve_passages, {"Passage", true},
       "Retrieves the passages of documents that best match a question."},
      {"revert_review", CommandKind::Sync, {req("cardId", T::String), record("previous", kReviewSnapshot), req("logId", T::String)}, kInjectState, DbLock::Whole, commands::revert_review, "null",
       "Undoes a review: restores the earlier state and drops the log row."},
      {"review_stats", CommandKind::Sync, {}, kInjectState, DbLock::Whole, commands::review_stats, "ReviewStats",
       "Answers the review statistics."},
      {"save_document_cover", CommandKind::Async, {req("id", T::String), req("png", T::ByteList)}, kInjectState, DbLock::Whole, commands::save_document_cover, "null",
       "Stores a document's cover image."},
      {"save_excerpt_image", CommandKind::Async, {req("png", T::ByteList)}, kInjectState, DbLock::None, commands::save_excerpt_image, "string",
       "Stores an excerpt image and answers its file name."},
      {"save_llm_settings", CommandKind::Sync, {record("patch", kLlmSettingsPatch)}, kInjectState, DbLock::None, commands::save_llm_settings, "LlmSettingsView",
       "Validates and stores the assistant settings."},
      {"search_cards", CommandKind::Sync, {req("query", T::String), opt("limit", T::Integer)}, kInjectState, DbLock::Whole, commands::search_cards, {"CardSearchHit", true},
       "Searches the text of live cards."},
      {"search_document_content", CommandKind::Sync, {req("query", T::String), opt("limit", T::Integer)}, kInjectState, DbLock::Whole, commands::search_document_content, {"ContentSearchHit", true},
       "Searches the indexed page text of every document."},
      {"set_card_collapsed", CommandKind::Sync, {req("id", T::String), req("collapsed", T::Boolean)}, kInjectState, DbLock::Whole, commands::set_card_collapsed, "null",
       "Collapses or expands a card's subtree on the canvas."},
      {"set_card_group", CommandKind::Sync, {req("id", T::String), req("isGroup", T::Boolean)}, kInjectState, DbLock::Whole, commands::set_card_group, "null",
       "Makes a card a group frame or a plain card."},
      {"set_card_group_active", CommandKind::Sync, {req("id", T::String), req("active", T::Boolean), records("members", kCardPlacementInput)}, kInjectState, DbLock::Whole, commands::set_card_group_active, "null",
       "Switches a group frame on or off and places its members."},
      {"set_card_placements", CommandKind::Sync, {req("notebookId", T::String), records("members", kCardPlacementInput)}, kInjectState, DbLock::Whole, commands::set_card_placements, "null",
       "Places several cards at once."},
      {"set_card_position", CommandKind::Sync, {req("id", T::String), opt("x", T::Number), opt("y", T::Number)}, kInjectState, DbLock::Whole, commands::set_card_position, "null",
       "Sets or clears a card's manual canvas position."},
      {"set_document_chapters", CommandKind::Sync, {req("documentId", T::String), records("chapters", kChapterInput), req("unitCount", T::Integer)}, kInjectState, DbLock::Whole, commands::set_document_chapters, "null",
       "Replaces a document's stored chapter list."},
      {"set_frame_size", CommandKind::Sync, {req("id", T::String), opt("w", T::Number), opt("h", T::Number)}, kInjectState, DbLock::Whole, commands::set_frame_size, "null",
       "Sets or clears a group frame's manual size."},
      {"set_review_suspended", CommandKind::Sync, {req("cardId", T::String), req("suspended", T::Boolean)}, kInjectState, DbLock::Whole, commands::set_review_suspended, "ReviewState",
       "Suspends or resumes a card's reviews."},
      {"source_index_states", CommandKind::Sync, {req("documentIds", T::StringList)}, kInjectState, DbLock::Whole, commands::source_index_states, {"SourceIndexState", true},
       "Answers the index state of each listed document."},
      {"summarize_chapter", CommandKind::Async, {record("request", kChapterSummaryRequest)}, kInjectEvents | kInjectState | kInjectLlm, DbLock::PerStep, commands::summarize_chapter, "ChatMessage",
       "Summarises a chapter into its chat thread, streaming the summary."},
      {"synthesize_speech", CommandKind::Async, {req("text", T::String), req("language", T::String)}, kInjectNone, DbLock::None, commands::synthesize_speech, "bytes",
       "Reads text aloud with the online voice (MP3 bytes)."},
      {"synthesize_system_speech", CommandKind::Async, {req("text", T::String), req("voice", T::String), req("rate", T::Float32)}, kInjectNone, DbLock::None, commands::synthesize_system_speech, "bytes",
       "Reads text aloud with a system voice (refused on this platform)."},
      {"tag_card", CommandKind::Sync, {req("cardId", T::String), req("name", T::String)}, kInjectState, DbLock::Whole, commands::tag_card, "Tag",
       "Tags a card, making the tag when needed."},
      {"tidy_notebook_map", CommandKind::Sync, {req("notebookId", T::String), opt("rootCardId", T::String)}, kInjectState, DbLock::Whole, commands::tidy_notebook_map, "null",
       "Clears manual positions so the canvas lays cards out again."},
      {"translate_text", CommandKind::Async, {req("text", T::String), req("targetLanguage", T::String)}, kInjectState, DbLock::None, commands::translate_text, "TranslationResult",
       "Translates text through the web service or the model."},
      {"untag_card", CommandKind::Sync, {req("cardId", T::String), req("tagId", T::String)}, kInjectState, DbLock::Whole, commands::untag_card, "null",
       "Removes a tag from a card."},
      {"update_canvas_view", CommandKind::Sync, {req("id", T::String), req("notebookId", T::String), record("input", kCanvasViewInput)}, kInjectState, DbLock::Whole, commands::update_canvas_view, "CanvasView",
       "Replaces every field of a saved canvas view."},
      {"update_card", CommandKind::Sync, {req("id", T::String), opt("displayTitle", T::String), opt("noteMd", T::String), opt("color", T::String), opt("excerptText", T::String), opt("inInbox", T::Boolean)}, kInjectState, DbLock::Whole, commands::update_card, "Card",
       "Changes the given fields of a card."},
      {"update_document_meta", CommandKind::Sync, {req("id", T::String), opt("title", T::String), opt("authors", T::String), opt("pageCount", T::Integer)}, kInjectState, DbLock::Whole, commands::update_document_meta, "null",
       "Changes the given metadata of a document."},
      {"update_reading_position", CommandKind::Sync, {req("id", T::String), req("anchor", T::String), req("notebookId", T::String)}, kInjectState, DbLock::Whole, commands::update_reading_position, "null",
       "Stores a document's reading position."},
  };
}

const char* presence_name(Presence presence) {
  switch (presence) {
    case Presence::Required: return "required";
    case Presence::Optional: return "optional";
    case Presence::Defaulted: return "defaulted";
  }
  return "required";
}

}  // namespace

std::span<const CommandSpec> command_table() {
  static const std::vector<CommandSpec> kTable = build_table();
  return kTable;
}

const CommandSpec* find_command(std::string_view name) {
  static const auto kByName = [] {
    std::unordered_map<std::string_view, const CommandSpec*> map;
    for (const CommandSpec& spec : command_table()) map.emplace(spec.name, &spec);
    return map;
  }();
  auto it = kByName.find(name);
  return it == kByName.end() ? nullptr : it->second;
}

Json command_table_json() {
  Json commands = Json::array();
  for (const CommandSpec& spec : command_table()) {
    Json arguments = Json::array();
    for (const ArgSpec& arg : spec.args) {
      arguments.push_back({{"key", arg.key},
                           {"type", args::type_name(arg.type)},
                           {"optional", arg.optional},
                           {"record", arg.record ? Json(arg.record->name) : Json(nullptr)}});
    }
    Json injected = Json::array();
    if (spec.injected & kInjectEvents) injected.push_back("app");
    if (spec.injected & kInjectState) injected.push_back("state");
    if (spec.injected & kInjectLlm) injected.push_back("llmState");
    commands.push_back({{"name", spec.name},
                        {"kind", kind_name(spec.kind)},
                        {"args", std::move(arguments)},
                        {"injected", std::move(injected)},
                        {"dbLock", lock_name(spec.db_lock)},
                        {"result", {{"type", spec.result.type}, {"list", spec.result.list}}},
                        {"description", spec.description}});
  }
  Json records = Json::object();
  for (const RecordSchema* schema : kRecordSchemas) {
    Json fields = Json::array();
    for (const FieldSpec& field : schema->fields) {
      Json entry = {{"key", field.key}, {"type", args::type_name(field.type)}, {"presence", presence_name(field.presence)}};
      if (!field.variants.empty()) {
        Json values = Json::array();
        for (const char* v : field.variants) values.push_back(v);
        entry["values"] = std::move(values);
      }
      fields.push_back(std::move(entry));
    }
    records[schema->name] = std::move(fields);
  }
  return {{"commands", std::move(commands)}, {"records", std::move(records)}};
}

}  // namespace stackmere
