// The conversation commands through the dispatcher (threads per document or
// chapter, their order, deletion and what deleting a notebook or document
// does, messages with their citations) and `llm_explain` streamed from the
// fake model endpoint.
#include <gtest/gtest.h>

#include <thread>

#include "llm/chat_completion.h"
#include "llm/explain_prompt.h"
#include "llm/settings.h"
#include "repo/chat_threads.h"
#include "testing/fake_model_server.h"
#include "testing/model_stream.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

using testing::CannedReply;
using testing::FakeModelServer;
using testing::TestApp;

// Drives the conversation commands and the passage explanation through the dispatcher. The first
// fixture works on database rows: commands create, list and delete threads, while messages are
// added through the repository and some rows are changed with plain SQL to set up states directly.
// The second needs no such rows; it writes a settings file, lets a fake model server answer and
// watches the delta events. Refusals are matched by their full text in both.
class ChatThreadCommands : public ::testing::Test {
 protected:
  ChatThreadCommands() {
    notebook_ = testing::insert_notebook(app_.state(), "Physics");
    document_ = testing::insert_document(app_.state(), "Mechanics");
  }

  // With no chapter the argument is left out entirely, which gives a thread with document scope.
  Json create(const Json& chapter = nullptr) {
    Json args = {{"notebookId", notebook_}, {"documentId", document_}};
    if (!chapter.is_null()) args["chapter"] = chapter;
    return app_.ok("create_chat_thread", args);
  }

  // Goes through the repository, because the conversation commands tested here only read messages.
  // The lock lasts until the helper returns, so a command that needs the database can run after
  // it.
  void append(const std::string& thread_id, const std::string& role, const std::string& content,
              const std::vector<repo::Citation>& citations = {}) {
    auto conn = app_.state().db.lock();
    auto message = repo::append_chat_message(*conn, thread_id, role, content, citations);
    ASSERT_TRUE(message.ok()) << message.error().message();
  }

  // Keeps the order in which the command listed the threads, since that order is what the callers
  // compare.
  std::vector<std::string> listed_ids(const std::string& notebook_id) {
    std::vector<std::string> ids;
    for (const Json& thread : app_.ok("list_chat_threads", {{"notebookId", notebook_id}}))
      ids.push_back(thread["id"].get<std::string>());
    return ids;
  }

  int64_t count(const std::string& table) { return testing::query_int(app_.state(), "SELECT count(*) FROM " + table); }

  TestApp app_;
  std::string notebook_;
  std::string document_;
};

TEST_F(ChatThreadCommands, CreateForDocumentOrChapter) {
  // A chapter may come as an object or as an array in the order title, start, end, and an extra
  // field such as "other" is ignored. The range is not checked: start 7 with end 2 is stored as
  // given.
  struct Case {
    const char* name;
    Json chapter;
    const char* scope;
    Json chapter_title, start, end;
  } cases[] = {
      {"whole document", nullptr, "document", nullptr, nullptr, nullptr},
      {"chapter object", {{"title", "Forces"}, {"unitStart", 4}, {"unitEnd", 9}, {"other", 1}}, "chapter", "Forces", 4, 9},
      {"chapter as array", Json::array({"Work", 10, 12}), "chapter", "Work", 10, 12},
      {"empty title and reversed range kept", {{"title", ""}, {"unitStart", 7}, {"unitEnd", 2}}, "chapter", "", 7, 2},
  };
  for (const Case& c : cases) {
    Json thread = create(c.chapter);
    std::vector<std::string> keys;
    for (const auto& [key, value] : thread.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "notebookId", "title", "scope", "chapter", "chapterStart",
                                              "chapterEnd", "documentId", "createdAt", "modifiedAt"}));
    EXPECT_EQ(thread["notebookId"], notebook_) << c.name;
    EXPECT_EQ(thread["documentId"], document_) << c.name;
    EXPECT_EQ(thread["title"], "New conversation") << c.name;
    EXPECT_EQ(thread["scope"], c.scope) << c.name;
    EXPECT_EQ(thread["chapter"], c.chapter_title) << c.name;
    EXPECT_EQ(thread["chapterStart"], c.start) << c.name;
    EXPECT_EQ(thread["chapterEnd"], c.end) << c.name;
    EXPECT_EQ(thread["createdAt"], thread["modifiedAt"]) << c.name;
    EXPECT_EQ(thread["id"].get<std::string>().size(), 36u) << c.name;

    Json listed = app_.ok("list_chat_threads", {{"notebookId", notebook_}});
    bool same = false;
    // Threads from earlier cases are still listed, so the new one is searched for and compared
    // whole instead of being expected at a fixed position.
    for (const Json& item : listed) same = same || item == thread;
    EXPECT_TRUE(same) << c.name << ": the stored thread reads back as created";
  }
}

TEST_F(ChatThreadCommands, CreateNeedsAnExistingNotebookAndDocument) {
  // The document need not be attached to the notebook: only both rows must exist.
  EXPECT_EQ(create()["documentId"], document_);
  const int64_t before = count("chat_threads");
  // The refusal comes from the foreign keys at the insert, so its text is the database's own.
  EXPECT_EQ(app_.rejected("create_chat_thread", {{"notebookId", "missing"}, {"documentId", document_}}),
            "database error: FOREIGN KEY constraint failed");
  EXPECT_EQ(app_.rejected("create_chat_thread", {{"notebookId", notebook_}, {"documentId", "missing"}}),
            "database error: FOREIGN KEY constraint failed");
  EXPECT_EQ(count("chat_threads"), before);
  // An incomplete chapter is refused as a bad argument that names the absent field, not stored
  // with a null end.
  EXPECT_EQ(app_.rejected("create_chat_thread", {{"notebookId", notebook_}, {"documentId", document_},
                                                  {"chapter", {{"title", "x"}, {"unitStart", 1}}}}),
            "invalid args `chapter` for command `create_chat_thread`: missing field `unitEnd`");
  EXPECT_EQ(count("chat_threads"), before);
}

TEST_F(ChatThreadCommands, ListedByLatestActivityPerNotebook) {
  std::string older = create()["id"];
  std::string newer = create()["id"];
  std::string other_notebook = testing::insert_notebook(app_.state(), "Other");
  std::string elsewhere =
      app_.ok("create_chat_thread", {{"notebookId", other_notebook}, {"documentId", document_}})["id"];
  // Fixed times replace clock values, which could be equal for threads created back to back. With
  // 1 and 2 the newer thread must come first.
  testing::exec_sql(app_.state(), "UPDATE chat_threads SET modified_at = 1 WHERE id = '" + older + "'");
  testing::exec_sql(app_.state(), "UPDATE chat_threads SET modified_at = 2 WHERE id = '" + newer + "'");
  EXPECT_EQ(listed_ids(notebook_), (std::vector<std::string>{newer, older}));

  // Appending raises the thread's modified time above 2, so the order flips and the older thread
  // leads.
  append(older, "assistant", "An answer moves its thread up too.");
  EXPECT_EQ(listed_ids(notebook_), (std::vector<std::string>{older, newer}));
  EXPECT_EQ(listed_ids(other_notebook), std::vector<std::string>{elsewhere});
  EXPECT_TRUE(listed_ids("unknown").empty());
}

TEST_F(ChatThreadCommands, DeletingThreadsNotebooksAndDocuments) {
  std::string thread = create()["id"];
  append(thread, "user", "Why?");
  append(thread, "assistant", "Because.");
  EXPECT_TRUE(app_.ok("delete_chat_thread", {{"threadId", thread}}).is_null());
  EXPECT_EQ(count("chat_messages"), 0) << "messages go with their thread";
  EXPECT_TRUE(app_.ok("delete_chat_thread", {{"threadId", thread}}).is_null()) << "unknown id is no error";

  std::string kept = create()["id"];
  // Plain SQL bypasses the commands, so what follows is the work of the schema: the thread
  // outlives its document and loses only the reference to it.
  testing::exec_sql(app_.state(), "DELETE FROM documents WHERE id = '" + document_ + "'");
  Json listed = app_.ok("list_chat_threads", {{"notebookId", notebook_}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], kept);
  EXPECT_TRUE(listed[0]["documentId"].is_null());

  // Gives the thread a message, so the zero message count after the notebook is deleted shows that
  // the removal reaches through threads to their messages.
  append(kept, "user", "Still here?");
  testing::exec_sql(app_.state(), "DELETE FROM notebooks WHERE id = '" + notebook_ + "'");
  EXPECT_EQ(count("chat_threads"), 0);
  EXPECT_EQ(count("chat_messages"), 0);
}

TEST_F(ChatThreadCommands, MessagesListedWithTheirCitations) {
  std::string thread = create()["id"];
  // No chunk with this id is stored here, so the citation must read back from the copy kept with
  // the message.
  repo::Citation cited{1, {"chunk-1", document_, "Mechanics", std::nullopt, 2, 2, "F = ma", 0}};
  append(thread, "user", "What is force?");
  append(thread, "assistant", "Mass times acceleration [1].", {cited});
  // A row written by something else, with citations this program cannot read.
  testing::exec_sql(app_.state(), "INSERT INTO chat_messages (id, thread_id, role, content, citations, created_at) "
                                  "VALUES ('zzz', '" + thread + "', 'assistant', 'odd', '[{\"index\":1}]', 9000000000000000)");

  // The hand-written row has a very large creation time and so sorts last, at index 2. Its
  // citation holds an index and nothing else.
  Json messages = app_.ok("list_chat_messages", {{"threadId", thread}});
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0]["role"], "user");
  EXPECT_EQ(messages[0]["citations"], Json::array());
  EXPECT_EQ(messages[1]["content"], "Mass times acceleration [1].");
  EXPECT_EQ(messages[1]["citations"].dump(),
            "[" + repo::citation_to_json(cited).dump() + "]");
  EXPECT_EQ(messages[2]["citations"], Json::array()) << "unreadable citations are listed as none";
  EXPECT_EQ(app_.ok("list_chat_threads", {{"notebookId", notebook_}})[0]["title"], "What is force?");
  EXPECT_EQ(app_.ok("list_chat_messages", {{"threadId", "unknown"}}), Json::array());
}

// --- llm_explain -------------------------------------------------------------

using testing::stream_delta;

// Creates no notebook or document, since an explanation needs only the question and the settings.
// Those are loaded on each call, so one test can call configure repeatedly.
class ExplainCommand : public ::testing::Test {
 protected:
  void configure(bool enabled, const std::string& base_url, const std::string& model,
                 const std::string& language = "") {
    llm::LlmSettings settings;
    settings.enabled = enabled;
    settings.base_url = base_url;
    settings.chat_model = model;
    settings.answer_language = language;
    ASSERT_TRUE(llm::write_llm_settings(app_.data_dir(), settings, false).ok());
  }

  // A null source is left out of the question, so the default call covers a selection without one.
  static Json question(const std::string& request_id, const std::string& text, const Json& source = nullptr,
                       const std::string& mode = "explain") {
    Json q = {{"requestId", request_id}, {"text", text}, {"mode", mode}};
    if (!source.is_null()) q["source"] = source;
    return {{"question", q}};
  }

  TestApp app_;
  FakeModelServer server_;
};

TEST_F(ExplainCommand, StreamsTheAnswerAsDeltaEvents) {
  configure(true, server_.url("/v1"), "llama3", "French");
  server_.on("/v1/chat/completions", CannedReply::chunked({stream_delta("L'entropie "), stream_delta("augmente."), "data: [DONE]\n\n"}));
  testing::EventLog log(app_.events(), llm::kLlmDeltaEvent);

  EXPECT_EQ(app_.ok("llm_explain", question("req-1", "  Entropy rises.\n", "Physics", "simplify")),
            "L'entropie augmente.");
  std::vector<Json> payloads = log.payloads();
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0].dump(), R"({"requestId":"req-1","text":"L'entropie "})");
  EXPECT_EQ(payloads[1].dump(), R"({"requestId":"req-1","text":"augmente."})");
  EXPECT_FALSE(app_.llm().is_registered("req-1"));

  // Built from the trimmed text although the question carries blanks and a newline, so equal
  // messages show that the selection is trimmed. The same comparison covers the mode, the source
  // and the language from the settings.
  auto expected = llm::build_explain_messages(llm::SelectionMode::Simplify, "Entropy rises.", "Physics", "French");
  ASSERT_TRUE(expected.ok());
  std::vector<testing::RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  Json body = Json::parse(requests[0].body);
  EXPECT_EQ(body["messages"], llm::chat_messages_to_json(*expected));
  EXPECT_EQ(body["model"], "llama3");
  EXPECT_FALSE(body.contains("max_tokens"));
}

TEST_F(ExplainCommand, CancelledMidStreamAnswersThePartialText) {
  configure(true, server_.url("/v1"), "llama3");
  server_.on("/v1/chat/completions", CannedReply::head_then_stall({stream_delta("So far")}));
  testing::EventLog log(app_.events(), llm::kLlmDeltaEvent);
  // Written by the call thread and read only after the join, so the two threads do not touch it at
  // once.
  Reply reply = Reply::json(nullptr);
  std::thread call([&] { reply = app_.call("llm_explain", question("req-2", "Entropy rises.")); });
  // The wait makes sure "So far" has arrived; a cancel before the first delta would leave no
  // partial text to check.
  ASSERT_TRUE(log.wait_for(1));
  app_.llm().cancel("req-2");
  call.join();
  EXPECT_EQ(testing::describe(reply), testing::describe(Reply::json("So far")));
  EXPECT_EQ(log.payloads().size(), 1u);
}

TEST_F(ExplainCommand, RefusedBeforeAnyRequest) {
  const std::string off = "model error: the assistant is not configured \u2014 set a provider and model in Settings";
  // An empty base_url picks the running fake server and a dash picks a blank address. The
  // selection is checked only after the settings, so with the assistant off a blank selection
  // still gets the settings error.
  struct Case {
    const char* name;
    bool enabled;
    std::string base_url;
    std::string model;
    std::string text;
    std::string error;
  } cases[] = {
      {"switched off", false, "", "llama3", "Entropy", off},
      {"off wins over a blank selection", false, "", "llama3", " \n ", off},
      {"blank model", true, "", " ", "Entropy", off},
      {"blank address", true, "-", "llama3", "Entropy", off},
      {"blank selection", true, "", "llama3", " \n\t", "invalid input: the selection is empty"},
      {"selection too long", true, "", "llama3", std::string(6001, 'a'),
       "invalid input: the selection exceeds 6000 characters"},
  };
  for (const Case& c : cases) {
    // Apart from the blank address, the settings point at the live server, so a request that
    // slipped past a refusal would be recorded and fail the last check.
    configure(c.enabled, c.base_url == "-" ? " \t" : server_.url("/v1"), c.model);
    EXPECT_EQ(app_.rejected("llm_explain", question("req-3", c.text)), c.error) << c.name;
  }
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace stackmere
