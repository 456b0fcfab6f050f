// The assistant's conversations in the database: threads in `chat_threads`
// and their messages in `chat_messages`. Threads belong to a notebook (and go
// with it), are about one document (set to NULL when it is deleted) and may
// be bound to one chapter for good; messages go with their thread.
//
// What this file deliberately does not do: check that the document belongs
// to the notebook (only the foreign keys are enforced), edit or delete single
// messages, or build prompts from the history.
//
// Threading: every function takes the open connection and must be called
// while holding the database mutex; none locks on its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "db/sqlite.h"
#include "repo/chat_records.h"

namespace stackmere::repo {

// The thread, or NotFound "chat thread <id>".
Result<ChatThread> get_chat_thread(db::Connection& conn, const std::string& thread_id);

// Every thread of the notebook, whatever its document, most recently active
// first (ties in no defined order). An unknown notebook gives an empty list.
Result<std::vector<ChatThread>> list_threads_for_notebook(db::Connection& conn, const std::string& notebook_id);

// Stores a new thread titled "New conversation" with created_at =
// modified_at = now: scope "document" without a binding, "chapter" with the
// binding's values as given. Returns what was written (not read back). An
// unknown notebook or document fails on its foreign key; nothing is stored.
Result<ChatThread> insert_chat_thread(db::Connection& conn, const std::string& notebook_id,
                                      const std::string& document_id, const std::optional<ChapterBinding>& chapter);

// Deletes the thread and, by the foreign key, its messages. An unknown id
// deletes nothing and is no error.
Status delete_chat_thread(db::Connection& conn, const std::string& thread_id);

// The thread's messages, oldest first (same time: by id). An unknown thread
// gives an empty list. Unreadable stored citations read as none.
Result<std::vector<ChatMessage>> list_messages_for_thread(db::Connection& conn, const std::string& thread_id);

// Stores a message stamped now, then moves the thread's modified_at to that
// time, then, for a "user" message that is the thread's first, sets the
// thread's title from it. The steps are not one transaction: a failure after
// the insert leaves the message stored. Fails before storing anything with
// InvalidInput when the citations cannot be encoded, and with a Database
// error (foreign key) for an unknown thread. Returns the message as given.
Result<ChatMessage> append_chat_message(db::Connection& conn, const std::string& thread_id, const std::string& role,
                                        const std::string& content, const std::vector<Citation>& citations);

// The thread's answered questions, oldest first: each assistant message
// pairs with the latest unanswered user message before it; a later user
// message replaces an unanswered one, an answer without a question and any
// other role are skipped, and a question left open at the end is left out.
Result<std::vector<ChatExchange>> chat_history(db::Connection& conn, const std::string& thread_id);

// Row readers. Thread columns, in this order: id, notebook_id, title, scope,
// document_id, chapter, chapter_start, chapter_end, created_at, modified_at.
// Message columns: id, thread_id, role, content, citations, created_at.
Result<ChatThread> map_chat_thread_row(const db::Statement& row);
Result<ChatMessage> map_chat_message_row(const db::Statement& row);

}  // namespace stackmere::repo
