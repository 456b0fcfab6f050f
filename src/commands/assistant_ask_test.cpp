// `llm_ask` through the dispatcher against the fake model endpoint: a first
// question streamed and stored with renumbered citations, a follow-up
// rewritten before retrieval, the question embedded for hybrid retrieval,
// a cancel mid-stream keeping what arrived, the database left free while
// the answer streams, and what each failure leaves stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "commands/ask_prompt.h"
#include "llm/chat_completion.h"
#include "llm/settings.h"
#include "repo/chat_threads.h"
#include "testing/chunk_rows.h"
#include "testing/fake_model_server.h"
#include "testing/model_stream.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

using testing::CannedReply;
using testing::kChatPath;
using testing::streamed_answer;

// Each test gets its own app, model server and notebook with one document of four chunks. A test
// picks what keyword retrieval finds through the words of its question: "entropy" occurs only in
// chunks_[2], on pages 3 to 4, and "light" only in chunks_[0], on page 1.
class AskCommand : public ::testing::Test {
 protected:
  AskCommand() {
    notebook_ = testing::insert_notebook(app_.state(), "Physics");
    document_ = testing::insert_document(app_.state(), "Heat");
    testing::attach_document(app_.state(), notebook_, document_);
    chunks_ = testing::store_chunks(app_.state(), document_,
                                    {{"Photosynthesis turns light into sugar.", 1, 1, "Plants"},
                                     {"Filler between the two.", 2, 2},
                                     {"Entropy always rises in a closed system.", 3, 4, "Entropy"},
                                     {"More filler here.", 5, 5}});
    configure();
  }

  // Rewrites the settings file. llm_ask loads it anew on every call, so a test may switch settings
  // between two questions.
  void configure(bool enabled = true, const std::string& embedding_model = "", bool strict = true) {
    llm::LlmSettings settings;
    settings.enabled = enabled;
    settings.base_url = server_.url("/v1");
    settings.chat_model = "llama3";
    settings.embedding_model = embedding_model;
    settings.strict = strict;
    ASSERT_TRUE(llm::write_llm_settings(app_.data_dir(), settings, false).ok());
  }

  // Creates a thread through the real command and answers its id. A chapter is an object with
  // title, unitStart and unitEnd and limits retrieval to those pages; null leaves the thread
  // without one.
  std::string thread(const Json& chapter = nullptr, bool with_document = true) {
    // A thread without a document is one whose document was removed since.
    Json args = {{"notebookId", notebook_}, {"documentId", document_}};
    if (!chapter.is_null()) args["chapter"] = chapter;
    const std::string id = app_.ok("create_chat_thread", args)["id"].get<std::string>();
    // With document_id null and the notebook kept, llm_ask searches every document of the notebook
    // instead of one.
    if (!with_document) testing::exec_sql(app_.state(), "UPDATE chat_threads SET document_id = NULL WHERE id = '" + id + "'");
    return id;
  }

  // The three fields sit one level down because llm_ask reads them from its single "question"
  // argument.
  static Json ask(const std::string& request_id, const std::string& thread_id, const std::string& question) {
    return {{"question", {{"requestId", request_id}, {"threadId", thread_id}, {"question", question}}}};
  }

  Json messages(const std::string& thread_id) { return app_.ok("list_chat_messages", {{"threadId", thread_id}}); }

  // The bodies sent to the chat endpoint, in the order the server lists them, without embedding
  // requests. Rewrites and answers share that endpoint, so an answered follow-up adds two bodies
  // and a first question one.
  std::vector<Json> chat_bodies() {
    std::vector<Json> bodies;
    for (const auto& request : server_.requests())
      if (request.path == kChatPath) bodies.push_back(Json::parse(request.body));
    return bodies;
  }

  testing::TestApp app_;
  testing::FakeModelServer server_;
  std::string notebook_, document_;
  std::vector<std::string> chunks_;
};

TEST_F(AskCommand, StreamsTheAnswerAndStoresItWithRenumberedCitations) {
  const std::string id = thread();
  // Keyword retrieval finds the entropy chunk alone: it is passage [1].
  server_.on(kChatPath, streamed_answer({"It rises [1]", " \u2014 see [1][4]. "}));
  testing::EventLog deltas(app_.events(), llm::kLlmDeltaEvent);

  const Json answer = app_.ok("llm_ask", ask("q1", id, "  Does entropy rise? "));
  EXPECT_EQ(answer["role"], "assistant");
  EXPECT_EQ(answer["threadId"], id);
  EXPECT_EQ(answer["content"], "It rises [1] \u2014 see [1][4]. ") << "untrimmed; [4] names no passage";
  ASSERT_EQ(answer["citations"].size(), 1u);
  EXPECT_EQ(answer["citations"][0]["index"], 1);
  EXPECT_EQ(answer["citations"][0]["chunkId"], chunks_[2]);
  EXPECT_EQ(answer["citations"][0]["pageStart"], 3);

  std::vector<Json> events = deltas.payloads();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].dump(), R"({"requestId":"q1","text":"It rises [1]"})");
  // The registration lives as long as the RegisteredRequest inside llm_ask, so it is gone once the
  // reply is back.
  EXPECT_FALSE(app_.llm().is_registered("q1"));

  const std::vector<Json> bodies = chat_bodies();
  ASSERT_EQ(bodies.size(), 1u) << "a first question sends no rewrite";
  // The limit of 96 tokens belongs to the rewrite request; the answer is requested without one.
  EXPECT_FALSE(bodies[0].contains("max_tokens"));
  EXPECT_EQ(bodies[0]["messages"].size(), 2u);
  // A byte count that pins the instruction sent in strict mode: an edit that changes the length of
  // that text must change this number too.
  EXPECT_EQ(bodies[0]["messages"][0]["content"].get<std::string>().size(), 872u);
  EXPECT_EQ(bodies[0]["messages"][1]["content"],
            "Passages:\n\n[1] Heat, Entropy \u2014 pp. 3\u20134\nEntropy always rises in a closed system.\n\n"
            "Question: Does entropy rise?");

  const Json stored = messages(id);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["role"], "user");
  EXPECT_EQ(stored[0]["content"], "Does entropy rise?");
  EXPECT_EQ(stored[1], answer);
  // No title was given at creation, so the thread is listed under its first question.
  EXPECT_EQ(app_.ok("list_chat_threads", {{"notebookId", notebook_}})[0]["title"], "Does entropy rise?");
}

TEST_F(AskCommand, CitationsAreRenumberedInTheOrderTheAnswerCitesThem) {
  const std::string id = thread();
  // Both chunks match "entropy" or "light"; the model cites them out of order.
  server_.on(kChatPath, streamed_answer({"B [2]. A [1]. B again [2]."}));
  const Json answer = app_.ok("llm_ask", ask("q", id, "entropy light"));
  ASSERT_EQ(answer["citations"].size(), 2u);
  // Which of the two chunks ranks first is left open; the test needs only that the two citations
  // differ.
  const std::string first_cited = answer["citations"][0]["chunkId"];
  const std::string second_cited = answer["citations"][1]["chunkId"];
  EXPECT_NE(first_cited, second_cited);
  // Numbers follow first use: [2] is met first and becomes [1], [1] becomes [2], and the second
  // [2] reuses [1].
  EXPECT_EQ(answer["content"], "B [1]. A [2]. B again [1].");
  EXPECT_EQ(answer["citations"][1]["index"], 2);
}

TEST_F(AskCommand, FollowUpIsRewrittenBeforeRetrieval) {
  const std::string id = thread();
  {
    // The braces matter: the mutex must be released before llm_ask takes it, or the call would
    // wait for a lock this test holds.
    auto conn = app_.state().db.lock();
    ASSERT_TRUE(repo::append_chat_message(*conn, id, "user", "Tell me about plants", {}).ok());
    ASSERT_TRUE(repo::append_chat_message(*conn, id, "assistant", "They make sugar [1].", {}).ok());
  }
  // Served in order: the rewrite request gets the first reply, the answer request the second. The
  // rewrite comes back in quotation marks and must still work as a search.
  server_.on_each(kChatPath, {streamed_answer({"\"Why does entropy rise?\""}, "stop"), streamed_answer({"Because [1]."})});

  const Json answer = app_.ok("llm_ask", ask("q2", id, "and the heat one?"));
  EXPECT_EQ(answer["content"], "Because [1].");
  // None of the words of "and the heat one?" is in the text of chunks_[2], so finding it shows
  // that the rewrite was searched.
  EXPECT_EQ(answer["citations"][0]["chunkId"], chunks_[2]) << "retrieved with the rewritten question";

  const std::vector<Json> bodies = chat_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["max_tokens"], 96);
  EXPECT_EQ(bodies[0]["temperature"], 0.0);
  EXPECT_EQ(bodies[0]["messages"][0]["content"], commands::kRewriteInstruction);
  // The earlier answer's [1] is cut out, leaving the space before the full stop. It numbered a
  // passage of that answer, not one of this question.
  EXPECT_EQ(bodies[0]["messages"][1]["content"],
            "Conversation so far:\n\nReader: Tell me about plants\nAssistant: They make sugar .\n\n"
            "Follow-up: and the heat one?");
  // The answer prompt shows the earlier exchange and the reader's own words.
  const Json& prompt = bodies[1]["messages"];
  // Instruction, earlier question, earlier answer, then the new question with its passages.
  ASSERT_EQ(prompt.size(), 4u);
  EXPECT_EQ(prompt[2]["content"], "They make sugar .");
  EXPECT_TRUE(prompt[3]["content"].get<std::string>().ends_with("Question: and the heat one?"));
}

// Every rewrite here must be turned down. The two-line and the cut one mention entropy, so
// accepting either would lead to chunks_[2], while the reader's own words lead to chunks_[0].
TEST_F(AskCommand, AFailedOrRefusedRewriteSearchesWithTheQuestionItself) {
  struct Case {
    const char* name;
    CannedReply rewrite;
  } cases[] = {
      {"server error", CannedReply::json(500, R"({"error":{"message":"busy"}})")},
      {"two lines", streamed_answer({"Why does entropy\nrise?"})},
      {"cut by length", streamed_answer({"Why does entropy"}, "length")},
      {"empty", streamed_answer({})},
  };
  for (const Case& c : cases) {
    const std::string id = thread();
    {
      auto conn = app_.state().db.lock();
      ASSERT_TRUE(repo::append_chat_message(*conn, id, "user", "earlier", {}).ok());
      ASSERT_TRUE(repo::append_chat_message(*conn, id, "assistant", "answer", {}).ok());
    }
    server_.on_each(kChatPath, {c.rewrite, streamed_answer({"Plants [1]."})});
    const Json answer = app_.ok("llm_ask", ask("q", id, "light into sugar?"));
    ASSERT_EQ(answer["citations"].size(), 1u) << c.name;
    EXPECT_EQ(answer["citations"][0]["chunkId"], chunks_[0]) << c.name;
  }
}

TEST_F(AskCommand, EmbedsTheSearchQuestionOnceForHybridRetrieval) {
  // Spaces around the model name must not matter: the vectors below are stored under the plain
  // name.
  configure(true, " nomic ");
  testing::store_vector(app_.state(), chunks_[0], "nomic", {1, 0});
  testing::store_vector(app_.state(), chunks_[3], "nomic", {-1, 0});  // pointing away: never ranked
  // The cosine of [1, 0.1] with {1, 0} is about 0.995, and with {-1, 0} about -0.995.
  server_.on("/v1/embeddings", CannedReply::json(200, R"({"data":[{"embedding":[1,0.1]}]})"));
  server_.on(kChatPath, streamed_answer({"[1] [2]"}));
  const std::string id = thread();

  const Json answer = app_.ok("llm_ask", ask("q", id, "  entropy  "));
  std::vector<testing::RecordedRequest> embeds;
  for (const auto& request : server_.requests())
    if (request.path == "/v1/embeddings") embeds.push_back(request);
  ASSERT_EQ(embeds.size(), 1u);
  EXPECT_EQ(Json::parse(embeds[0].body)["input"], Json::array({"entropy"}));
  // Keyword first (chunk 2), then the one vector pointing the question's way
  // (chunk 0), each scoring 1/61.
  ASSERT_EQ(answer["citations"].size(), 2u);
  EXPECT_EQ(answer["citations"][0]["chunkId"], chunks_[2]);
  EXPECT_EQ(answer["citations"][1]["chunkId"], chunks_[0]);
}

TEST_F(AskCommand, ThreadScopeDecidesWhatIsSearched) {
  const std::string other = testing::insert_document(app_.state(), "Botany");
  testing::attach_document(app_.state(), notebook_, other);
  const auto other_chunks = testing::store_chunks(app_.state(), other, {{"Light feeds every leaf.", 9, 9}});
  // "light" occurs in chunks_[0] on page 1 and in the other document on page 9. The document limit
  // drops the second, the bare notebook keeps both, and pages 3 to 9 drop the first.
  struct Case {
    const char* name;
    Json chapter;
    bool with_document;
    std::vector<std::string> cited;
  } cases[] = {
      {"the thread's document only", nullptr, true, {chunks_[0]}},
      {"every document of the notebook", nullptr, false, {chunks_[0], other_chunks[0]}},
      {"the chapter's pages only", {{"title", "Ch"}, {"unitStart", 3}, {"unitEnd", 9}}, false, {other_chunks[0]}},
  };
  for (const Case& c : cases) {
    // Cites two numbers whatever was found. A number past the last passage yields no citation, so
    // the citations show exactly which passages were retrieved, up to two.
    server_.on(kChatPath, streamed_answer({"[1][2]"}));
    const Json answer = app_.ok("llm_ask", ask("q", thread(c.chapter, c.with_document), "light"));
    std::vector<std::string> cited;
    for (const Json& citation : answer["citations"]) cited.push_back(citation["chunkId"]);
    std::vector<std::string> expected = c.cited;
    std::sort(cited.begin(), cited.end());  // bm25 decides the order; the set is what scope decides
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cited, expected) << c.name;
  }

  // A notebook without documents still asks the model, with no passages.
  const std::string empty_notebook = testing::insert_notebook(app_.state(), "Empty");
  const std::string lone = app_.ok("create_chat_thread", {{"notebookId", empty_notebook}, {"documentId", document_}})["id"];
  testing::exec_sql(app_.state(), "UPDATE chat_threads SET document_id = NULL WHERE id = '" + lone + "'");
  server_.on(kChatPath, streamed_answer({"Nothing found."}));
  EXPECT_EQ(app_.ok("llm_ask", ask("q", lone, "light"))["citations"], Json::array());
  // back() picks this question's request; the server still lists those of the cases above.
  EXPECT_TRUE(chat_bodies().back()["messages"][1]["content"].get<std::string>().starts_with("No passages were found"));
}

TEST_F(AskCommand, CancelMidStreamStoresWhatArrived) {
  const std::string id = thread();
  // One piece, then silence with the stream left open, so that the cancel is what ends this
  // answer.
  server_.on(kChatPath, CannedReply::head_then_stall({testing::stream_delta("Entropy rises [1]")}));
  testing::EventLog deltas(app_.events(), llm::kLlmDeltaEvent);
  std::future<Reply> reply = std::async(std::launch::async, [&] { return app_.call("llm_ask", ask("c1", id, "entropy")); });
  // The first piece proves that the question is stored and the answer is streaming, so the cancel
  // below lands mid-stream.
  ASSERT_TRUE(deltas.wait_for(1));

  // The database is free while the answer streams.
  std::future<Json> listed = std::async(std::launch::async, [&] { return messages(id); });
  // A mutex held during the stream would show here as a timeout, since listing messages needs the
  // database too.
  ASSERT_EQ(listed.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(listed.get().size(), 1u) << "only the question so far";

  app_.llm().cancel("c1");
  const Reply done = reply.get();
  // A cancelled answer is a normal reply, not a rejection: what arrived goes through the same
  // citation and storing steps as a full answer.
  ASSERT_EQ(done.kind, Reply::Kind::Json) << testing::describe(done);
  EXPECT_EQ(done.value["content"], "Entropy rises [1]");
  ASSERT_EQ(done.value["citations"].size(), 1u);
  EXPECT_EQ(done.value["citations"][0]["chunkId"], chunks_[2]);
  EXPECT_EQ(messages(id).size(), 2u);
  EXPECT_FALSE(app_.llm().is_registered("c1"));
}

TEST_F(AskCommand, AThreadDeletedWhileItsAnswerStreamsKeepsNothingAndLeavesTheOthersWorking) {
  const std::string gone = thread();
  const std::string kept = thread();
  server_.on(kChatPath, CannedReply::head_then_stall({testing::stream_delta("Entropy rises [1]")}));
  testing::EventLog deltas(app_.events(), llm::kLlmDeltaEvent);
  std::future<Reply> reply = std::async(std::launch::async, [&] { return app_.call("llm_ask", ask("d1", gone, "entropy")); });
  ASSERT_TRUE(deltas.wait_for(1));

  // Order matters: the thread goes while the stream is stalled, and the cancel then lets llm_ask
  // run on to storing an answer for a thread that no longer exists.
  app_.ok("delete_chat_thread", {{"threadId", gone}});
  app_.llm().cancel("d1");
  const Reply done = reply.get();
  ASSERT_EQ(done.kind, Reply::Kind::Rejection) << testing::describe(done);
  EXPECT_EQ(done.rejection.rfind("database error: ", 0), 0u) << done.rejection;
  EXPECT_FALSE(app_.llm().is_registered("d1"));
  EXPECT_EQ(messages(gone).size(), 0u) << "no answer without its thread";

  // The failed write leaves the connection sound for the next answer.
  server_.on(kChatPath, streamed_answer({"Heat flows [1]"}));
  const Json answered = app_.ok("llm_ask", ask("d2", kept, "heat"));
  // Holds whether or not "heat" finds a passage, because a marker that names none stays in the
  // text.
  EXPECT_EQ(answered["content"], "Heat flows [1]");
  EXPECT_EQ(messages(kept).size(), 2u);
}

// Where llm_ask fails decides what remains. Settings and thread are checked before the question is
// stored, its emptiness and length after, and the model's failures come later still.
TEST_F(AskCommand, FailuresLeaveTheQuestionOnlyOnceItWasStored) {
  const std::string id = thread();
  const std::string off = "model error: the assistant is not configured \u2014 set a provider and model in Settings";

  configure(false);
  EXPECT_EQ(app_.rejected("llm_ask", ask("f", id, "entropy")), off);
  configure(true);
  EXPECT_EQ(app_.rejected("llm_ask", ask("f", "no-such-thread", "entropy")), "not found: chat thread no-such-thread");
  EXPECT_EQ(messages(id).size(), 0u);

  struct Case {
    const char* name;
    std::string question;
    CannedReply reply;
    // Empty means that the error is compared by its "model error: " prefix alone.
    std::string error;
    // The question is stored trimmed, so the blank one leaves an empty message.
    std::string stored_question;
  } cases[] = {
      {"blank question", " \n ", streamed_answer({"x"}), "invalid input: the question is empty", ""},
      {"question too long", std::string(2001, 'q'), streamed_answer({"x"}),
       "invalid input: the question exceeds 2000 characters", std::string(2001, 'q')},
      {"white space only answer", "entropy", streamed_answer({"  ", "\n"}, "stop"), "", "entropy"},
      {"refused by the provider", "entropy", CannedReply::json(400, R"({"error":{"message":"bad model"}})"), "",
       "entropy"},
  };
  for (const Case& c : cases) {
    const std::string fresh = thread();
    server_.on(kChatPath, c.reply);
    const std::string error = app_.rejected("llm_ask", ask("f", fresh, c.question));
    if (!c.error.empty()) {
      EXPECT_EQ(error, c.error) << c.name;
    } else {
      EXPECT_EQ(error.rfind("model error: ", 0), 0u) << c.name << ": " << error;
    }
    const Json stored = messages(fresh);
    ASSERT_EQ(stored.size(), 1u) << c.name;
    EXPECT_EQ(stored[0]["content"], c.stored_question) << c.name;
  }
  // Early returns release the registration just as the normal end does.
  EXPECT_FALSE(app_.llm().is_registered("f"));
}

}  // namespace
}  // namespace stackmere
