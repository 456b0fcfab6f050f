// `summarize_chapter` through the dispatcher against the fake model
// endpoint: a short chapter in one streamed request, a long one summarised
// in parts and then joined, the summary's language, cancelling the final
// stream, and the refusals that store nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "llm/chat_completion.h"
#include "llm/settings.h"
#include "commands/summary_prompt.h"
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

// Summarises a chapter through the command and checks the reply, the requests the model endpoint
// recorded and the messages left in the thread. The fixture creates the notebook, document and
// thread and writes working settings; a test stores its chunks and queues its model replies before
// issuing the command, which uses them as it runs. Tests that interrupt a summary issue the
// command on a second thread, because the call blocks until the model finishes or is cancelled.
class SummaryCommand : public ::testing::Test {
 protected:
  SummaryCommand() {
    notebook_ = testing::insert_notebook(app_.state(), "Physics");
    document_ = testing::insert_document(app_.state(), "Mechanics");
    testing::attach_document(app_.state(), notebook_, document_);
    thread_ = app_.ok("create_chat_thread", {{"notebookId", notebook_}, {"documentId", document_}})["id"];
    configure();
  }

  // Rewrites the settings file, so a test can call it again to replace what the constructor set
  // up, as the German and switched-off cases do.
  void configure(bool enabled = true, const std::string& answer_language = "") {
    llm::LlmSettings settings;
    settings.enabled = enabled;
    settings.base_url = server_.url("/v1");
    settings.chat_model = "llama3";
    settings.answer_language = answer_language;
    ASSERT_TRUE(llm::write_llm_settings(app_.data_dir(), settings, false).ok());
  }

  // Chunks on pages 1, 2, … each made of one repeated letter, so no two share
  // an overlap and each pair folds into "<first> <second>".
  std::vector<std::string> chunks_of(const std::vector<size_t>& sizes) {
    std::vector<testing::ChunkRow> rows;
    // Sizes {10, 20} give ten 'a' on page 1 and twenty 'b' on page 2. The returned ids keep this
    // order, so ids[i] is the chunk on page i + 1.
    for (size_t i = 0; i < sizes.size(); ++i)
      rows.push_back({std::string(sizes[i], static_cast<char>('a' + i)), int64_t(i + 1), int64_t(i + 1)});
    return testing::store_chunks(app_.state(), document_, rows);
  }

  Json request(const std::string& request_id, const std::string& chapter, int64_t from, int64_t to,
               const Json& language = nullptr) {
    Json r = {{"requestId", request_id}, {"threadId", thread_},  {"documentId", document_},
              {"chapter", chapter},      {"unitStart", from},    {"unitEnd", to}};
    // Leaves the key out instead of sending null, so the tests cover a request without a language
    // as well as one with a blank language.
    if (!language.is_null()) r["language"] = language;
    return {{"request", r}};
  }

  // Can be called while a command is still running, which is how the interruption tests learn that
  // a second part has been requested.
  std::vector<Json> chat_bodies() {
    std::vector<Json> bodies;
    for (const auto& r : server_.requests())
      if (r.path == kChatPath) bodies.push_back(Json::parse(r.body));
    return bodies;
  }

  Json messages() { return app_.ok("list_chat_messages", {{"threadId", thread_}}); }

  testing::TestApp app_;
  testing::FakeModelServer server_;
  std::string notebook_, document_, thread_;
};

TEST_F(SummaryCommand, ShortChapterIsOneStreamedRequest) {
  configure(true, "German");
  // The first two chunks fold into passage 1 and the third stays alone as passage 2, so three
  // chunks give only two numbers that can be cited.
  const auto ids = chunks_of({10, 20, 30});
  server_.on(kChatPath, streamed_answer({"It opens [3]", " and ends [1]."}));
  testing::EventLog deltas(app_.events(), llm::kLlmDeltaEvent);

  const Json answer = app_.ok("summarize_chapter", request("s1", " Forces ", 1, 3));
  EXPECT_EQ(answer["content"], "It opens [3] and ends [1].") << "[3] names no passage: two pairs were folded";
  ASSERT_EQ(answer["citations"].size(), 1u);
  // A folded passage is cited by its first chunk: [1] covers ids[0] and ids[1], and the citation
  // carries ids[0].
  EXPECT_EQ(answer["citations"][0]["chunkId"], ids[0]);
  EXPECT_EQ(deltas.payloads().size(), 2u);

  const std::vector<Json> bodies = chat_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_FALSE(bodies[0].contains("max_tokens"));
  // The request names no language, so the one in the settings applies. The expected ending
  // includes its trailing space.
  EXPECT_TRUE(bodies[0]["messages"][0]["content"].get<std::string>().ends_with(
      "Write the summary in German, whatever language the book is written in. "));
  EXPECT_EQ(bodies[0]["messages"][1]["content"],
            "Book: Mechanics\nChapter:  Forces \n\nPassages, in reading order:\n\n"
            "[1] pp. 1\u20132\n" + std::string(10, 'a') + " " + std::string(20, 'b') + "\n\n"
            "[2] p. 3\n" + std::string(30, 'c') + "\n\nSummarise this chapter.");

  const Json stored = messages();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["role"], "user");
  EXPECT_EQ(stored[0]["content"], "Summarise \u201c Forces \u201d");
  EXPECT_EQ(stored[1], answer);
  EXPECT_EQ(app_.ok("list_chat_threads", {{"notebookId", notebook_}})[0]["title"], "Summarise \u201c Forces \u201d");
}

TEST_F(SummaryCommand, LongChapterIsSummarisedInPartsThenJoined) {
  // Six chunks of 10,000 characters fold into three passages of 20,001:
  // each passes the budget with any other, so each is a part of its own.
  const auto ids = chunks_of({10000, 10000, 10000, 10000, 10000, 10000});
  // Replies are handed out one per request: three parts, then the join. The blanks around part two
  // must be gone from the join prompt checked below.
  server_.on_each(kChatPath, {streamed_answer({"Part one [1]."}), streamed_answer({" Part two [2]. "}),
                          streamed_answer({"Part three [3]."}), streamed_answer({"Joined [3] then [1]."})});
  testing::EventLog deltas(app_.events(), llm::kLlmDeltaEvent);

  const Json answer = app_.ok("summarize_chapter", request("s2", "Forces", 1, 6, " "));
  // Markers are renumbered by first appearance: [3] becomes [1] and [1] becomes [2]. Passage 3
  // folds the fifth and sixth chunks, so its citation is ids[4], while passage 1 starts at ids[0].
  EXPECT_EQ(answer["content"], "Joined [1] then [2].");
  ASSERT_EQ(answer["citations"].size(), 2u);
  EXPECT_EQ(answer["citations"][0]["chunkId"], ids[4]);
  EXPECT_EQ(answer["citations"][1]["chunkId"], ids[0]);
  EXPECT_EQ(deltas.payloads().size(), 1u) << "only the join streams to the page";

  const std::vector<Json> bodies = chat_bodies();
  ASSERT_EQ(bodies.size(), 4u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(bodies[k]["max_tokens"], 1400) << k;
    EXPECT_EQ(bodies[k]["temperature"], 0.0) << k;
    const std::string user = bodies[k]["messages"][1]["content"];
    // Each part keeps its chapter-wide passage numbers, so [2] in the second part's text still
    // means passage 2 when the join reads it.
    EXPECT_NE(user.find("\n\n[" + std::to_string(k + 1) + "] pp. "), std::string::npos) << "numbered in the chapter";
    EXPECT_TRUE(bodies[k]["messages"][0]["content"].get<std::string>().ends_with(
        "Write the summary in the language the book is written in. "))
        << "a blank request language does not fall back";
  }
  EXPECT_FALSE(bodies[3].contains("max_tokens"));
  EXPECT_TRUE(bodies[3]["messages"][0]["content"].get<std::string>().starts_with(commands::kJoinInstruction));
  EXPECT_EQ(bodies[3]["messages"][1]["content"],
            "Book: Mechanics\nChapter: Forces\n\nPart 1:\nPart one [1].\n\nPart 2:\nPart two [2].\n\n"
            "Part 3:\nPart three [3].\n\nGive the chapter's summary.");
  EXPECT_EQ(messages().size(), 2u);
}

TEST_F(SummaryCommand, ABlankPartFailsBeforeTheJoinAndStoresNothing) {
  chunks_of({10000, 10000, 10000, 10000, 10000, 10000});
  server_.on_each(kChatPath, {streamed_answer({"Part one."}), streamed_answer({"  "}, "length"),
                          streamed_answer({"never asked"})});
  EXPECT_EQ(app_.rejected("summarize_chapter", request("s3", "Forces", 1, 6)),
            "model error: part 2 of this chapter came back empty \u2014 " +
                llm::empty_answer_message({"", "length", false}));
  // Two requests mean that neither part three nor the join was sent. The user's request is not
  // stored either when a part fails.
  EXPECT_EQ(chat_bodies().size(), 2u);
  EXPECT_EQ(messages().size(), 0u);
}

TEST_F(SummaryCommand, CancelDuringTheFinalStreamStoresWhatArrived) {
  const auto ids = chunks_of({10, 10});
  // The server sends one delta and then holds the connection open, so the stream does not finish
  // by itself and the cancel has to end it.
  server_.on(kChatPath, CannedReply::head_then_stall({testing::stream_delta("So far [1]")}));
  testing::EventLog deltas(app_.events(), llm::kLlmDeltaEvent);
  std::future<Reply> reply =
      std::async(std::launch::async, [&] { return app_.call("summarize_chapter", request("s4", "Forces", 1, 2)); });
  // Waiting for the first delta makes sure there is partial text to keep when the cancel lands.
  ASSERT_TRUE(deltas.wait_for(1));
  app_.llm().cancel("s4");
  const Reply done = reply.get();
  ASSERT_EQ(done.kind, Reply::Kind::Json) << testing::describe(done);
  EXPECT_EQ(done.value["content"], "So far [1]");
  // Citations are resolved on partial text too, since the marker arrived before the cancel.
  EXPECT_EQ(done.value["citations"][0]["chunkId"], ids[0]);
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_FALSE(app_.llm().is_registered("s4"));
}

// The program ending while a long chapter's parts are being collected stops
// the part in flight and asks for no more, and stores nothing.
TEST_F(SummaryCommand, TheProgramEndingStopsThePartsAndStoresNothing) {
  chunks_of({10000, 10000, 10000, 10000, 10000, 10000});
  server_.on_each(kChatPath, {streamed_answer({"Part one."}), CannedReply::head_then_stall({testing::stream_delta("Part tw")}),
                          streamed_answer({"never asked"})});
  // The second recorded request shows that part one is done and part two has been asked for, which
  // is when the cancel must come. Delta events cannot signal this, because parts do not stream to
  // the page.
  std::future<Reply> reply =
      std::async(std::launch::async, [&] { return app_.call("summarize_chapter", request("s5", "Forces", 1, 6)); });
  while (chat_bodies().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  app_.llm().cancel_all();
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "still waiting for the stalled part";
  // Ending the program turns the call into a rejection, whereas cancelling by request id, as the
  // Stop test does, gives a normal reply.
  EXPECT_EQ(reply.get().rejection, "model error: the program is ending");
  EXPECT_EQ(chat_bodies().size(), 2u);
  EXPECT_EQ(messages().size(), 0u);
}

TEST_F(SummaryCommand, RefusalsStoreNothingAndSendNothing) {
  chunks_of({10});
  const std::string no_text =
      "invalid input: there is no extracted text for this chapter \u2014 open the book once, and if it is"
      "              a scan it needs OCR first";
  // size() counts bytes, and the dash takes three in UTF-8. The text up to "it is" has 80, the run
  // of spaces 14 and the rest 25, which makes 119 and pins the spaces as part of the message.
  EXPECT_EQ(no_text.size(), std::string("invalid input: ").size() + 119);
  // The only chunk is on page 1, so pages 5 to 9 select no text.
  EXPECT_EQ(app_.rejected("summarize_chapter", request("r", "Later", 5, 9)), no_text);
  configure(false);
  EXPECT_EQ(app_.rejected("summarize_chapter", request("r", "Forces", 1, 1)),
            "model error: the assistant is not configured \u2014 set a provider and model in Settings");
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(messages().size(), 0u);
}

// A Stop while a long chapter's parts are being collected stops the part in
// flight, asks for no more and no join, and ends the summary as one stopped
// before its first piece: an empty answer stored after its request.
TEST_F(SummaryCommand, StopDuringThePartsEndsTheSummaryWithoutTheJoin) {
  chunks_of({10000, 10000, 10000, 10000, 10000, 10000});
  server_.on_each(kChatPath, {streamed_answer({"Part one."}), CannedReply::head_then_stall({testing::stream_delta("Part tw")}),
                          streamed_answer({"never asked"})});
  std::future<Reply> reply =
      std::async(std::launch::async, [&] { return app_.call("summarize_chapter", request("s6", "Forces", 1, 6)); });
  while (chat_bodies().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  app_.llm().cancel("s6");
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "still waiting for the stalled part";
  const Reply done = reply.get();
  ASSERT_EQ(done.kind, Reply::Kind::Json) << testing::describe(done);
  // Part one had finished, yet its text is dropped along with the fragment of part two, so the
  // stored answer is empty.
  EXPECT_EQ(done.value["content"], "");
  EXPECT_EQ(done.value["citations"], Json::array());
  EXPECT_EQ(chat_bodies().size(), 2u);
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_FALSE(app_.llm().is_registered("s6"));
}

}  // namespace
}  // namespace stackmere
