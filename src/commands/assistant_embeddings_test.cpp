// Embedding and retrieval commands through the dispatcher, against the fake
// model endpoint: batches and progress events in order, cancellation after a
// stored batch and resuming, cancellation of a batch never answered, coverage per model, retrieval with and without
// the question's vector, and the error texts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "testing/chunk_rows.h"
#include "testing/fake_model_server.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

using testing::CannedReply;
using testing::FakeModelServer;
using testing::TestApp;

// An embeddings answer of `count` two-component vectors.
CannedReply vectors_reply(size_t count, const std::string& vector = "[1,0]") {
  // The comma goes before each entry but the first, so two vectors give
  // {"data":[{"embedding":[1,0]},{"embedding":[1,0]}]}. The vector text is pasted in as raw JSON,
  // which lets a test send a component that is not a number.
  std::string body = R"({"data":[)";
  for (size_t i = 0; i < count; ++i) body += (i ? "," : "") + std::string(R"({"embedding":)") + vector + "}";
  return CannedReply::json(200, body + "]}");
}

// GoogleTest builds a new fixture for each test, so rows, recorded events and canned replies never
// carry over from one test to the next.
class EmbeddingCommands : public ::testing::Test {
 protected:
  // The model name is padded with spaces on purpose: the tests then look for "nomic" in requests
  // and rows, which holds only if the name is trimmed on the way.
  void SetUp() override {
    use_settings(true, "  nomic  ");
    app_.events().subscribe([this](const Event& event) {
      if (event.name != "llm-embed-progress") return;
      std::function<void()> hook;
      {
        // The hook is copied under the lock but run after it is released. A std::mutex cannot be
        // locked twice by one thread, so a hook that called events() or on_event() would otherwise
        // deadlock.
        std::lock_guard lock(mutex_);
        events_.push_back(event.payload.dump());
        hook = on_event_;
      }
      // Tests rely on the hook finishing before the run asks for its next batch: that is how they
      // swap the canned reply or cancel between two batches.
      if (hook) hook();
    });
  }

  // The commands load their settings from the data directory on each call, so a change counts from
  // the next call on. The temporary stream is closed at the end of its statement, so the file is
  // complete when this returns.
  void use_settings(bool enabled, const std::string& model) {
    Json settings = {{"enabled", enabled}, {"baseUrl", server_.url("/v1")}, {"embeddingModel", model}};
    std::ofstream(app_.data_dir() / "llm.json", std::ios::binary) << settings.dump();
  }

  // Chunks are "chunk 0", "chunk 1" and so on. Only the first has a heading, padded with spaces,
  // so one document covers the embedded text both with and without a heading.
  std::string book_with_chunks(int count, const std::string& title = "Book") {
    const std::string doc = testing::insert_document(app_.state(), title);
    std::vector<testing::ChunkRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back({"chunk " + std::to_string(i)});
    if (!rows.empty()) rows[0].heading = "  Intro  ";
    testing::store_chunks(app_.state(), doc, rows);
    return doc;
  }

  // Returns a copy made under the lock, since the run's thread may still be appending.
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Replaces the earlier hook; nullptr leaves none, and events are then only recorded.
  void on_event(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_event_ = std::move(hook);
  }
  // Reads the table itself, across all documents, so it also sees rows of a model that the
  // settings no longer name.
  int64_t stored(const std::string& model) {
    return testing::query_int(app_.state(), "SELECT count(*) FROM chunk_embeddings WHERE model = '" + model + "'");
  }

  // Members are destroyed in reverse order, so app_ stays last: it goes first, while the mutex,
  // the event list and the server that its subscriber and requests use still exist.
  FakeModelServer server_;
  std::mutex mutex_;  // guards events_ and on_event_, which the run's thread reaches
  std::vector<std::string> events_;
  std::function<void()> on_event_;
  TestApp app_;
};

// Seventeen chunks are the smallest number that needs two batches, 16 and then 1.
TEST_F(EmbeddingCommands, BatchesOfSixteenWithAnEventPerStoredBatch) {
  const std::string doc = book_with_chunks(17);
  server_.on("/v1/embeddings", vectors_reply(16));
  // The number of vectors must equal the number of texts sent, or the run fails, so the reply
  // shrinks to one vector as soon as the first batch is reported.
  on_event([this] { server_.on("/v1/embeddings", vectors_reply(1)); });

  const Json args = {{"requestId", "r1"}, {"documentIds", Json::array({doc})}};
  EXPECT_EQ(app_.ok("embed_documents", args).dump(), R"({"chunks":17,"embedded":17})");
  // Coverage counts the whole request, not the batch: 16 of 17 after the first batch, 17 of 17
  // after the second.
  EXPECT_EQ(events(), (std::vector<std::string>{R"({"requestId":"r1","coverage":{"chunks":17,"embedded":16}})",
                                                R"({"requestId":"r1","coverage":{"chunks":17,"embedded":17}})"}));
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  const Json first = Json::parse(requests[0].body);
  EXPECT_EQ(first["model"], "nomic");
  ASSERT_EQ(first["input"].size(), 16u);
  // The title and the trimmed heading are joined by a dash and set apart from the text by a blank
  // line; without a heading the title stands alone.
  EXPECT_EQ(first["input"][0], "Book \u2014 Intro\n\nchunk 0");
  EXPECT_EQ(first["input"][1], "Book\n\nchunk 1");
  EXPECT_EQ(Json::parse(requests[1].body)["input"], Json::array({"Book\n\nchunk 16"}));
  EXPECT_EQ(stored("nomic"), 17);
  EXPECT_FALSE(app_.llm().is_registered("r1"));

  // Nothing left: no request, no event, the same coverage.
  EXPECT_EQ(app_.ok("embed_documents", args).dump(), R"({"chunks":17,"embedded":17})");
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(events().size(), 2u);

  // Coverage counts the current model only; other models' rows stay.
  struct Case {
    bool enabled;
    const char* model;
    int64_t embedded;
  };
  // With the assistant off the current model is empty, so nothing counts as embedded although the
  // rows remain. The last case returns to "nomic" and finds all 17 again.
  const Case cases[] = {{true, " nomic ", 17}, {true, "other", 0}, {false, "nomic", 0}, {true, "nomic", 17}};
  for (const Case& c : cases) {
    use_settings(c.enabled, c.model);
    // The document is listed twice beside an unknown id, yet the count stays 17: duplicates are
    // not added up and unknown ids add nothing.
    EXPECT_EQ(app_.ok("embedding_coverage", {{"documentIds", Json::array({doc, "ghost", doc})}}),
              Json({{"chunks", 17}, {"embedded", c.embedded}}))
        << c.model;
  }
}

TEST_F(EmbeddingCommands, CancelStopsAfterTheStoredBatchAndALaterRunResumes) {
  const std::string doc = book_with_chunks(17);
  server_.on("/v1/embeddings", vectors_reply(16));
  // The cancel arrives after the first batch is stored and before the second is sent. The run
  // still succeeds and answers the coverage reached, 16 of 17.
  on_event([this] { app_.llm().cancel("r2"); });
  EXPECT_EQ(app_.ok("embed_documents", {{"requestId", "r2"}, {"documentIds", Json::array({doc})}}),
            Json({{"chunks", 17}, {"embedded", 16}}));
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(events().size(), 1u);
  EXPECT_FALSE(app_.llm().is_registered("r2"));

  on_event(nullptr);
  server_.on("/v1/embeddings", vectors_reply(1));
  EXPECT_EQ(app_.ok("embed_documents", {{"requestId", "r3"}, {"documentIds", Json::array({doc})}}),
            Json({{"chunks", 17}, {"embedded", 17}}));
  // Only the chunk without a vector is sent; the 16 stored before the cancel are not asked for
  // again.
  EXPECT_EQ(Json::parse(server_.requests().back().body)["input"].size(), 1u);
}

// The bound is a guard for a loaded machine, far below the request's own
// 120 s time-out, which is what a cancel waited for before.
TEST_F(EmbeddingCommands, CancelEndsABatchThatASilentEndpointNeverAnswers) {
  const std::string doc = book_with_chunks(17);
  server_.on("/v1/embeddings", CannedReply::silent());
  // The call blocks until it is cancelled, so it needs a thread of its own while this one waits
  // and cancels.
  auto reply = std::async(std::launch::async, [&] {
    return app_.call("embed_documents", {{"requestId", "quiet"}, {"documentIds", Json::array({doc})}});
  });
  while (server_.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The server has received a request by now, so the id is registered and the cancel meets a batch
  // in flight, not a run that has yet to start.
  app_.llm().cancel("quiet");
  // If this fails, the future from std::async still waits in its destructor for the call to
  // return, so the failure shows only after that.
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // A batch cut short stores nothing and reports no event, but the call ends as a success with
  // zero embedded.
  EXPECT_EQ(testing::describe(reply.get()), R"(JSON {"chunks":17,"embedded":0})");
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(app_.llm().is_registered("quiet"));
}

// Vectors are kept per model: a switch makes the chunks count as not embedded, and switching back
// needs no new run.
TEST_F(EmbeddingCommands, AnotherModelEmbedsAgainAndLeavesTheFirstModelsVectors) {
  const std::string doc = book_with_chunks(2);
  server_.on("/v1/embeddings", vectors_reply(2));
  const Json args = {{"requestId", "m"}, {"documentIds", Json::array({doc})}};
  const Json all = {{"chunks", 2}, {"embedded", 2}};
  EXPECT_EQ(app_.ok("embed_documents", args), all);

  use_settings(true, "multilingual-e5-small");
  EXPECT_EQ(app_.ok("embedding_coverage", {{"documentIds", Json::array({doc})}}), Json({{"chunks", 2}, {"embedded", 0}}));
  EXPECT_EQ(app_.ok("embed_documents", args), all);
  // Chunks go out as passages, so this model family gets its prefix.
  EXPECT_EQ(Json::parse(server_.requests().back().body)["input"][1], "passage: Book\n\nchunk 1");
  EXPECT_EQ(stored("nomic"), 2);
  EXPECT_EQ(stored("multilingual-e5-small"), 2);

  use_settings(true, "nomic");
  EXPECT_EQ(app_.ok("embedding_coverage", {{"documentIds", Json::array({doc})}}), all);
}

TEST_F(EmbeddingCommands, ErrorsLeaveNothingHalfStored) {
  const std::string doc = book_with_chunks(2);
  const std::string no_model = "model error: no embedding model is selected \u2014 choose one in Settings";
  struct Case {
    const char* name;
    bool enabled;
    const char* model;
    // Without a reply the case must end before any request is sent; with one, exactly one request
    // is expected.
    std::optional<CannedReply> reply;
    Json document_ids;
    std::string error;  // empty: succeeds with {0, 0}
  };
  // The model is checked before the documents, so an empty list is still refused when no model is
  // selected, and succeeds with zero counts when one is.
  const Case cases[] = {
      {"assistant off", false, "nomic", std::nullopt, Json::array({doc}), no_model},
      {"blank model", true, " \t", std::nullopt, Json::array({doc}), no_model},
      {"no model, no documents", false, "", std::nullopt, Json::array(), no_model},
      {"no documents", true, "nomic", std::nullopt, Json::array(), ""},
      {"wrong count", true, "nomic", vectors_reply(1), Json::array({doc}),
       "model error: asked for 2 embeddings and received 1"},
      {"non-number", true, "nomic", vectors_reply(2, "[1,null]"), Json::array({doc}),
       "model error: an embedding contained a non-number"},
  };
  for (const Case& c : cases) {
    use_settings(c.enabled, c.model);
    if (c.reply) server_.on("/v1/embeddings", *c.reply);
    const size_t requests_before = server_.requests().size();
    const Json args = {{"requestId", "bad"}, {"documentIds", c.document_ids}};
    if (c.error.empty()) {
      EXPECT_EQ(app_.ok("embed_documents", args), Json({{"chunks", 0}, {"embedded", 0}})) << c.name;
    } else {
      EXPECT_EQ(app_.rejected("embed_documents", args), c.error) << c.name;
    }
    EXPECT_EQ(server_.requests().size(), requests_before + (c.reply ? 1 : 0)) << c.name;
    EXPECT_FALSE(app_.llm().is_registered("bad")) << c.name;
  }
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(stored("nomic"), 0);

  // A refused request is reported with the provider client's text.
  use_settings(true, "nomic");
  server_.on("/v1/embeddings", CannedReply::json(500, R"({"error":{"message":"overloaded"}})"));
  const std::string refused = app_.rejected("embed_documents", {{"requestId", "bad"}, {"documentIds", Json::array({doc})}});
  // Only the prefix is compared, so the wording after it may change without breaking this test.
  EXPECT_EQ(refused.rfind("model error: ", 0), 0u) << refused;
  EXPECT_EQ(stored("nomic"), 0);
}

TEST_F(EmbeddingCommands, RetrievalFusesTheQuestionVectorWhenOneIsMade) {
  const std::string doc = testing::insert_document(app_.state(), "Fruit");
  const auto ids = testing::store_chunks(app_.state(), doc, {{"apples grow", 4, 5, "Orchard"}, {"filler"}, {"cherries"}});
  // The question's vector will be [1,0], equal to that of "cherries" and at right angles to that
  // of "apples grow", while only the latter holds the question's word. So ids[2] in a result
  // proves that vectors took part, and ids[0] proves the keyword match.
  testing::store_vector(app_.state(), ids[0], "nomic", {0, 1});
  testing::store_vector(app_.state(), ids[2], "nomic", {1, 0});
  testing::store_vector(app_.state(), ids[2], "other", {1, 0});
  server_.on("/v1/embeddings", vectors_reply(1));

  struct Case {
    const char* name;
    bool enabled;
    const char* model;
    Json extra;
    Json document_ids;
    bool embeds;
    std::vector<std::string> chunks;
  };
  // A null keywordOnly counts as not given. For "other2" the question is embedded, but no stored
  // row has that model, so only the keyword match remains.
  const Case cases[] = {
      {"keyword and vector", true, " nomic ", Json::object(), Json::array({doc}), true, {ids[0], ids[2]}},
      {"keyword only asked", true, "nomic", {{"keywordOnly", true}}, Json::array({doc}), false, {ids[0]}},
      {"assistant off", false, "nomic", {{"keywordOnly", nullptr}}, Json::array({doc}), false, {ids[0]}},
      {"vectors of another model are never read", true, "other2", Json::object(), Json::array({doc}), true, {ids[0]}},
      {"limit", true, "nomic", {{"limit", 1}}, Json::array({doc}), true, {ids[0]}},
      {"no documents still embeds", true, "nomic", {{"limit", 0}}, Json::array(), true, {}},
  };
  for (const Case& c : cases) {
    use_settings(c.enabled, c.model);
    const size_t before = server_.requests().size();
    Json args = {{"question", "apples?"}, {"documentIds", c.document_ids}};
    args.update(c.extra);
    const Json passages = app_.ok("retrieve_passages", args);
    std::vector<std::string> chunks;
    for (const Json& p : passages) chunks.push_back(p["chunkId"].get<std::string>());
    EXPECT_EQ(chunks, c.chunks) << c.name;
    // This stops the test on a mismatch, because the check below takes the last request to be the
    // one this call made.
    ASSERT_EQ(server_.requests().size(), before + (c.embeds ? 1 : 0)) << c.name;
    if (c.embeds) {
      EXPECT_EQ(Json::parse(server_.requests().back().body)["input"], Json::array({"apples?"})) << c.name;
    }
  }

  use_settings(true, "nomic");
  const Json first = app_.ok("retrieve_passages", {{"question", "apples"}, {"documentIds", Json::array({doc})}})[0];
  // The whole object is compared, so a field added to or dropped from a passage's JSON fails here.
  EXPECT_EQ(first, Json({{"chunkId", ids[0]}, {"documentId", doc}, {"title", "Fruit"}, {"heading", "Orchard"},
                         {"pageStart", 4}, {"pageEnd", 5}, {"text", "apples grow"}, {"ord", 0}}));
  // A bad embedding answer fails the call; it does not fall back to the keyword matches, which
  // would look complete.
  server_.on("/v1/embeddings", vectors_reply(2));
  EXPECT_EQ(app_.rejected("retrieve_passages", {{"question", "apples"}, {"documentIds", Json::array({doc})}}),
            "model error: asked for 1 embeddings and received 2");
}

}  // namespace
}  // namespace stackmere
