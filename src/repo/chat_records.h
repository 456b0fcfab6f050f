// The records of the assistant's conversations: a thread, a message, a
// citation inside an answer, the chapter a thread may be bound to and one
// question-and-answer exchange; their JSON forms as the page reads them; the
// stored form of a message's citations; and the rule that makes a thread's
// title from its first question.
//
// What this file deliberately does not do: touch the database (see
// repo/chat_threads.h) or build prompts.
//
// Threading: plain values and pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "repo/passages.h"

namespace stackmere::repo {

// Persisted: the values of `chat_threads.scope`. Databases of earlier
// versions may also hold "notebook", which is passed on unchanged.
inline constexpr const char* kDocumentScope = "document";
inline constexpr const char* kChapterScope = "chapter";
// The title of a thread before its first question.
inline constexpr const char* kNewThreadTitle = "New conversation";
// Persisted: the values of `chat_messages.role` this program writes.
inline constexpr const char* kUserRole = "user";
inline constexpr const char* kAssistantRole = "assistant";
// A thread title keeps at most this many characters before its ellipsis.
inline constexpr size_t kThreadTitleChars = 60;

// The chapter a thread is about, fixed when the thread is created.
struct ChapterBinding {
  std::string title;
  int64_t unit_start = 0;  // first PDF page or e-book section index
  int64_t unit_end = 0;    // last one; not checked against unit_start
};

struct ChatThread {
  std::string id;
  std::string notebook_id;
  std::string title;
  std::string scope;  // "document", "chapter" or an older stored value
  std::optional<std::string> chapter;
  std::optional<int64_t> chapter_start;
  std::optional<int64_t> chapter_end;
  std::optional<std::string> document_id;  // null once the document is deleted
  int64_t created_at = 0;
  int64_t modified_at = 0;  // time of the last message, or created_at
};

// One passage an answer cites, with the number its markers carry ([1] is
// index 1). Sent and stored as one flat object: index, then the passage's keys.
struct Citation {
  uint64_t index = 0;
  Passage passage;

  bool operator==(const Citation&) const = default;
};

struct ChatMessage {
  std::string id;
  std::string thread_id;
  std::string role;
  std::string content;
  std::vector<Citation> citations;  // empty when the message cites nothing
  int64_t created_at = 0;
};

// An earlier question of a thread and the answer that followed it. Never
// sent to the page.
struct ChatExchange {
  std::string question;
  std::string answer;

  bool operator==(const ChatExchange&) const = default;
};

// Page contract, keys in this order: id, notebookId, title, scope, chapter,
// chapterStart, chapterEnd, documentId, createdAt, modifiedAt.
Json chat_thread_to_json(const ChatThread& thread);
// Page contract and stored form, keys in this order: index, chunkId,
// documentId, title, heading, pageStart, pageEnd, text, ord.
Json citation_to_json(const Citation& citation);
// Page contract, keys in this order: id, threadId, role, content, citations
// (always an array), createdAt.
Json chat_message_to_json(const ChatMessage& message);

// The stored text of `chat_messages.citations`: one compact JSON array; none
// (NULL) for an empty list. Failure: InvalidInput "could not encode
// citations: ..." (a text that is not UTF-8).
Result<std::optional<std::string>> encode_citations(const std::vector<Citation>& citations);

// Reads a stored citations text back. Keys may come in any order, unknown
// keys are ignored and a missing heading is none. Anything that is not an
// array of whole citations (bad JSON, a missing or mistyped field, a key
// given twice) gives an empty list: the message is still shown.
std::vector<Citation> decode_citations(std::string_view text);

// The lasting title of a thread from its first question: white space runs
// become one space and the ends are trimmed; past 60 characters the text is
// cut to 60, trailing white space removed, and "…" appended. White space
// only gives "".
std::string thread_title_from(std::string_view content);

}  // namespace stackmere::repo
