// See chat_threads.h.
#include "repo/chat_threads.h"

#include "base/ids.h"
#include "repo/column_reads.h"

namespace stackmere::repo {

namespace {

// Persisted: the columns of `chat_threads`, in the order every thread
// statement here uses them.
constexpr const char* kThreadColumns =
    "id, notebook_id, title, scope, document_id, chapter, chapter_start, chapter_end, created_at, modified_at";

// Takes a statement whose parameters are already bound and steps it to the end. A failed step or
// an unreadable row returns the error and drops the rows collected so far; no rows at all is an
// empty list.
Result<std::vector<ChatThread>> collect_threads(db::Statement& stmt) {
  std::vector<ChatThread> out;
  while (true) {
    SM_TRY_ASSIGN(bool has_row, stmt.step());
    if (!has_row) break;
    SM_TRY_ASSIGN(ChatThread thread, map_chat_thread_row(stmt));
    out.push_back(std::move(thread));
  }
  return out;
}

}  // namespace

// Columns are read by number, so the indexes must follow kThreadColumns. The document id is column
// 4, ahead of the chapter columns, although the struct declares it after them. The first failed
// read ends the function with that error.
Result<ChatThread> map_chat_thread_row(const db::Statement& row) {
  ChatThread thread;
  SM_TRY_ASSIGN(thread.id, read_text(row, 0));
  SM_TRY_ASSIGN(thread.notebook_id, read_text(row, 1));
  SM_TRY_ASSIGN(thread.title, read_text(row, 2));
  SM_TRY_ASSIGN(thread.scope, read_text(row, 3));
  SM_TRY_ASSIGN(thread.document_id, read_opt_text(row, 4));
  SM_TRY_ASSIGN(thread.chapter, read_opt_text(row, 5));
  SM_TRY_ASSIGN(thread.chapter_start, read_opt_int(row, 6));
  SM_TRY_ASSIGN(thread.chapter_end, read_opt_int(row, 7));
  SM_TRY_ASSIGN(thread.created_at, read_int(row, 8));
  SM_TRY_ASSIGN(thread.modified_at, read_int(row, 9));
  return thread;
}

Result<ChatMessage> map_chat_message_row(const db::Statement& row) {
  ChatMessage message;
  SM_TRY_ASSIGN(message.id, read_text(row, 0));
  SM_TRY_ASSIGN(message.thread_id, read_text(row, 1));
  SM_TRY_ASSIGN(message.role, read_text(row, 2));
  SM_TRY_ASSIGN(message.content, read_text(row, 3));
  SM_TRY_ASSIGN(std::optional<std::string> citations, read_opt_text(row, 4));
  // NULL leaves the list empty. Decoding has no error result, so damaged citations cost the
  // message its citations but do not stop the thread from loading.
  if (citations) message.citations = decode_citations(*citations);
  SM_TRY_ASSIGN(message.created_at, read_int(row, 5));
  return message;
}

Result<ChatThread> get_chat_thread(db::Connection& conn, const std::string& thread_id) {
  // Only constants are joined into the SQL text; the id travels as a bound parameter.
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached(std::string("SELECT ") + kThreadColumns + " FROM chat_threads WHERE id = ?1"));
  stmt.bind(1, thread_id);
  SM_TRY_ASSIGN(bool found, stmt.step());
  // A missing row is an error only for this single lookup; the list functions treat it as an empty
  // result.
  if (!found) return AppError::not_found("chat thread " + thread_id);
  return map_chat_thread_row(stmt);
}

Result<std::vector<ChatThread>> list_threads_for_notebook(db::Connection& conn, const std::string& notebook_id) {
  // Each appended message moves modified_at, so a thread returns to the top when it is used.
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(std::string("SELECT ") + kThreadColumns +
                                                " FROM chat_threads WHERE notebook_id = ?1\n"
                                                "ORDER BY modified_at DESC"));
  stmt.bind(1, notebook_id);
  return collect_threads(stmt);
}

Result<ChatThread> insert_chat_thread(db::Connection& conn, const std::string& notebook_id,
                                      const std::string& document_id, const std::optional<ChapterBinding>& chapter) {
  ChatThread thread;
  thread.id = new_uuid_v7();
  thread.notebook_id = notebook_id;
  thread.title = kNewThreadTitle;
  // The scope and the three chapter fields come from the same optional, so a "chapter" thread has
  // a title and range and a "document" thread has NULL in all three columns.
  thread.scope = chapter ? kChapterScope : kDocumentScope;
  thread.document_id = document_id;
  if (chapter) {
    thread.chapter = chapter->title;
    thread.chapter_start = chapter->unit_start;
    thread.chapter_end = chapter->unit_end;
  }
  thread.created_at = now_millis();
  // Copied rather than read from the clock again, since a second reading could be a millisecond
  // later.
  thread.modified_at = thread.created_at;

  // Placeholders 1 to 10 follow kThreadColumns. Changing that list means changing these, the bind
  // calls below and the indexes in map_chat_thread_row together.
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(std::string("INSERT INTO chat_threads (") + kThreadColumns +
                                                ")\nVALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
  stmt.bind(1, thread.id)
      .bind(2, thread.notebook_id)
      .bind(3, thread.title)
      .bind(4, thread.scope)
      .bind(5, thread.document_id)
      .bind(6, thread.chapter)
      .bind(7, thread.chapter_start)
      .bind(8, thread.chapter_end)
      .bind(9, thread.created_at)
      .bind(10, thread.modified_at);
  SM_TRY(stmt.run());
  return thread;
}

Status delete_chat_thread(db::Connection& conn, const std::string& thread_id) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached("DELETE FROM chat_threads WHERE id = ?1"));
  stmt.bind(1, thread_id);
  return stmt.run();
}

Result<std::vector<ChatMessage>> list_messages_for_thread(db::Connection& conn, const std::string& thread_id) {
  // The id settles messages stored in the same millisecond, which keeps the order the same on
  // every read. chat_history depends on this order to pair questions with answers.
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached("SELECT id, thread_id, role, content, citations, created_at\n"
                                                "FROM chat_messages WHERE thread_id = ?1 ORDER BY created_at, id"));
  stmt.bind(1, thread_id);
  std::vector<ChatMessage> out;
  while (true) {
    SM_TRY_ASSIGN(bool has_row, stmt.step());
    if (!has_row) break;
    SM_TRY_ASSIGN(ChatMessage message, map_chat_message_row(stmt));
    out.push_back(std::move(message));
  }
  return out;
}

Result<ChatMessage> append_chat_message(db::Connection& conn, const std::string& thread_id, const std::string& role,
                                        const std::string& content, const std::vector<Citation>& citations) {
  ChatMessage message;
  message.id = new_uuid_v7();
  message.thread_id = thread_id;
  message.role = role;
  message.content = content;
  message.citations = citations;
  message.created_at = now_millis();
  // Encoded before any statement runs, so a refusal leaves the database untouched. An empty list
  // becomes an absent value, bound below as NULL.
  SM_TRY_ASSIGN(std::optional<std::string> citations_text, encode_citations(citations));

  {
    // The insert goes first because its foreign key is what refuses an unknown thread; the updates
    // below would simply match no row and succeed.
    SM_TRY_ASSIGN(db::Statement insert,
                  conn.cached("INSERT INTO chat_messages (id, thread_id, role, content, citations, created_at)\n"
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    insert.bind(1, message.id)
        .bind(2, thread_id)
        .bind(3, role)
        .bind(4, content)
        .bind(5, citations_text)
        .bind(6, message.created_at);
    SM_TRY(insert.run());
  }
  {
    SM_TRY_ASSIGN(db::Statement touch, conn.cached("UPDATE chat_threads SET modified_at = ?2 WHERE id = ?1"));
    // The message's own timestamp is reused, so the thread's activity time equals that of its last
    // message exactly.
    touch.bind(1, thread_id).bind(2, message.created_at);
    SM_TRY(touch.run());
  }
  if (role == kUserRole) {
    // Only the thread's first question names it: the statement changes
    // nothing when another user message exists.
    SM_TRY_ASSIGN(db::Statement retitle,
                  conn.cached("UPDATE chat_threads SET title = ?2\n"
                              "WHERE id = ?1 AND NOT EXISTS (\n"
                              "SELECT 1 FROM chat_messages WHERE thread_id = ?1 AND role = 'user' AND id <> ?3\n"
                              ")"));
    // The new message is already in the table, so its id has to be excluded; otherwise the
    // condition would find it and no thread would ever be named. Earlier assistant messages do not
    // count: a greeting followed by a question still takes its title from the question.
    retitle.bind(1, thread_id).bind(2, thread_title_from(content)).bind(3, message.id);
    SM_TRY(retitle.run());
  }
  return message;
}

Result<std::vector<ChatExchange>> chat_history(db::Connection& conn, const std::string& thread_id) {
  SM_TRY_ASSIGN(std::vector<ChatMessage> messages, list_messages_for_thread(conn, thread_id));
  std::vector<ChatExchange> exchanges;
  // Holds at most one question, the latest still waiting for an answer.
  std::optional<std::string> open_question;
  for (ChatMessage& message : messages) {
    if (message.role == kUserRole) {
      // Overwrites a question that got no answer: q1, q2, a2 gives only the pair q2 and a2.
      open_question = std::move(message.content);
    } else if (message.role == kAssistantRole && open_question) {
      exchanges.push_back({std::move(*open_question), std::move(message.content)});
      // Moving the text out leaves the optional engaged, so it must be cleared by hand. Without
      // this, a second answer in a row would be paired with a leftover question: q1, a1, a1b must
      // give just q1 and a1.
      open_question.reset();
    }
  }
  return exchanges;
}

}  // namespace stackmere::repo
