// The embedding run with a stand-in embedder: batches of 16, the coverage
// after each stored batch, cancellation before and during a batch (its
// request answered, or ended by the cancel), and failures that keep the
// batches stored before them.
#include "commands/document_embedding.h"

#include <gtest/gtest.h>

#include "testing/chunk_rows.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::commands {
namespace {

using repo::EmbeddingCoverage;
using testing::TestApp;

// Sizes are noted when the embedder is called, coverages when a batch has been stored, so a batch
// that was requested but not kept leaves a size without a matching coverage.
struct Recorder {
  std::vector<size_t> batch_sizes;
  std::vector<EmbeddingCoverage> stored;
};

TEST(DocumentEmbeddingRun, BatchesCancellationAndFailures) {
  enum class Fault { None, CancelBeforeStart, CancelDuringFirstBatch, RequestEndedByCancel, FailSecondBatch, ShortAnswer };
  // `batch_sizes` holds the requests made and `stored` the coverages the callback was given. A
  // case fills either `result` or `error`. `rows_after` is compared with the table itself, so a
  // coverage that was reported wrongly cannot hide missing or surplus rows.
  struct Case {
    const char* name;
    Fault fault;
    std::vector<size_t> batch_sizes;
    std::vector<EmbeddingCoverage> stored;
    std::optional<EmbeddingCoverage> result;  // none: the run fails
    const char* error;
    int64_t rows_after;
  };
  // Seventeen chunks make one full batch and a rest of one: sizes {16, 1}, coverages 16 of 17 and
  // then 17 of 17. A run that ends within its first batch shows sizes {16} and no second request.
  const Case cases[] = {
      {"runs to the end", Fault::None, {16, 1}, {{17, 16}, {17, 17}}, EmbeddingCoverage{17, 17}, "", 17},
      {"cancelled before the first batch", Fault::CancelBeforeStart, {}, {}, EmbeddingCoverage{17, 0}, "", 0},
      {"cancelled while a batch is under way", Fault::CancelDuringFirstBatch, {16}, {{17, 16}},
       EmbeddingCoverage{17, 16}, "", 16},
      {"a request ended by the cancel stores nothing and is no failure", Fault::RequestEndedByCancel, {16}, {},
       EmbeddingCoverage{17, 0}, "", 0},
      {"a failing batch keeps the earlier ones", Fault::FailSecondBatch, {16, 1}, {{17, 16}}, std::nullopt,
       "model error: endpoint down", 16},
      {"too few vectors store nothing", Fault::ShortAnswer, {16}, {}, std::nullopt,
       "model error: asked for 16 embeddings and received 15", 0},
  };
  for (const Case& c : cases) {
    TestApp app;
    const std::string doc = testing::insert_document(app.state(), "Book");
    std::vector<testing::ChunkRow> rows;
    for (int i = 0; i < 17; ++i) rows.push_back({"chunk " + std::to_string(i)});
    testing::store_chunks(app.state(), doc, rows);

    // A flag set before the call is met by the check ahead of the first batch, so the embedder is
    // not called and the run succeeds with {17, 0}.
    std::atomic<bool> cancelled{c.fault == Fault::CancelBeforeStart};
    Recorder seen;
    // The size is recorded before any outcome is chosen, so requests that end in an error or a
    // short answer are counted too.
    const BatchEmbedder embed = [&](const std::vector<std::string>& texts) -> Result<std::vector<std::vector<float>>> {
      seen.batch_sizes.push_back(texts.size());
      // The flag rises but the answer still comes back whole, so these 16 vectors are stored. The
      // check before the next batch then ends the run, leaving the seventeenth chunk pending.
      if (c.fault == Fault::CancelDuringFirstBatch) cancelled = true;
      // Here the flag is up and the embedder fails as well. The error must be taken as the end of
      // a cancelled run, not reported: the result is a success with nothing stored.
      if (c.fault == Fault::RequestEndedByCancel) {
        cancelled = true;
        return AppError::model("the embedding request was stopped");
      }
      // The current call is already in the list, so a size of 2 means the request for the one
      // remaining chunk. By then the first sixteen vectors are stored and have to stay.
      if (c.fault == Fault::FailSecondBatch && seen.batch_sizes.size() == 2) return AppError::model("endpoint down");
      // For the first batch a short answer is 15 vectors for 16 texts, the two numbers the
      // expected error text names.
      const size_t count = c.fault == Fault::ShortAnswer ? texts.size() - 1 : texts.size();
      return std::vector<std::vector<float>>(count, std::vector<float>{1, 2});
    };
    const BatchStored on_batch = [&](const EmbeddingCoverage& coverage) { seen.stored.push_back(coverage); };
    // No document has the id "ghost". The expected totals stay at 17, so an unknown id adds
    // nothing to the coverage and does not fail the run.
    Result<EmbeddingCoverage> result = run_document_embedding(app.state(), cancelled, {doc, "ghost"}, "m", embed, on_batch);

    EXPECT_EQ(seen.batch_sizes, c.batch_sizes) << c.name;
    EXPECT_EQ(seen.stored, c.stored) << c.name;
    if (c.result) {
      ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message();
      EXPECT_EQ(result.value(), *c.result) << c.name;
    } else {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.error().message(), c.error) << c.name;
    }
    EXPECT_EQ(testing::query_int(app.state(), "SELECT count(*) FROM chunk_embeddings WHERE model = 'm'"), c.rows_after)
        << c.name;
  }
}

TEST(DocumentEmbeddingRun, NothingPendingSendsNothing) {
  TestApp app;
  const std::string doc = testing::insert_document(app.state(), "Book");
  const auto ids = testing::store_chunks(app.state(), doc, {{"only"}});
  // The document's one chunk already has a vector for the model, so the pending query has nothing
  // to return.
  testing::store_vector(app.state(), ids[0], "m", {1});
  std::atomic<bool> cancelled{false};
  int calls = 0;
  const BatchEmbedder embed = [&](const std::vector<std::string>&) -> Result<std::vector<std::vector<float>>> {
    ++calls;
    return std::vector<std::vector<float>>{};
  };
  // Two ways to have nothing to do: a fully embedded document, answered with {1, 1}, and an empty
  // document list, answered with {0, 0}. Neither may reach the embedder.
  for (const std::vector<std::string>& docs : {std::vector<std::string>{doc}, std::vector<std::string>{}}) {
    Result<EmbeddingCoverage> result = run_document_embedding(app.state(), cancelled, docs, "m", embed, nullptr);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result.value(), (EmbeddingCoverage{docs.empty() ? 0 : 1, docs.empty() ? 0 : 1}));
  }
  EXPECT_EQ(calls, 0);
}

// A run resumed after an earlier one stopped: the coverage it reports starts
// from what is already stored and grows by each batch, as a recount would.
TEST(DocumentEmbeddingRun, ResumedRunCountsFromWhatIsStored) {
  TestApp app;
  const std::string doc = testing::insert_document(app.state(), "Book");
  std::vector<testing::ChunkRow> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({"chunk " + std::to_string(i)});
  const auto ids = testing::store_chunks(app.state(), doc, rows);
  // Vectors for "m" go to chunks 0, 7, 14, 21 and 28, so the gaps are scattered and the run cannot
  // simply continue after the last stored one. The vector for "other" on chunk 1 must not make
  // that chunk count as done for "m".
  for (int i = 0; i < 5; ++i) testing::store_vector(app.state(), ids[i * 7], "m", {1});
  testing::store_vector(app.state(), ids[1], "other", {1});
  std::atomic<bool> cancelled{false};
  std::vector<EmbeddingCoverage> stored;
  const BatchEmbedder embed = [&](const std::vector<std::string>& texts) -> Result<std::vector<std::vector<float>>> {
    return std::vector<std::vector<float>>(texts.size(), std::vector<float>{1});
  };
  const BatchStored on_batch = [&](const EmbeddingCoverage& coverage) { stored.push_back(coverage); };
  Result<EmbeddingCoverage> result = run_document_embedding(app.state(), cancelled, {doc}, "m", embed, on_batch);
  ASSERT_TRUE(result.ok()) << result.error().message();
  // Five of 40 are stored at the start and 35 are pending, sent as 16, 16 and 3: 5 + 16 = 21, then
  // 37, then 40.
  EXPECT_EQ(stored, (std::vector<EmbeddingCoverage>{{40, 21}, {40, 37}, {40, 40}}));
  EXPECT_EQ(result.value(), (EmbeddingCoverage{40, 40}));
}

}  // namespace
}  // namespace stackmere::commands

namespace stackmere::commands {
namespace {

// The run walks forward through the documents; chunks that appear behind it
// meanwhile (a document indexed again while its later pages are embedded)
// must still get vectors before the run ends.
TEST(DocumentEmbeddingRun, ChunksStoredBehindTheWalkAreStillEmbedded) {
  TestApp app;
  const std::string first = testing::insert_document(app.state(), "First");
  const std::string second = testing::insert_document(app.state(), "Second");
  std::vector<testing::ChunkRow> rows;
  for (int i = 0; i < 20; ++i) rows.push_back({"chunk " + std::to_string(i)});
  testing::store_chunks(app.state(), first, rows);
  testing::store_chunks(app.state(), second, rows);
  std::atomic<bool> cancelled{false};
  std::vector<size_t> batches;
  // The chunks are replaced from inside the embedder, which the run calls without holding the
  // database mutex.
  const BatchEmbedder embed = [&](const std::vector<std::string>& texts) -> Result<std::vector<std::vector<float>>> {
    batches.push_back(texts.size());
    // New chunk ids for the first document, once the run is past it.
    if (batches.size() == 3) testing::store_chunks(app.state(), first, {{"again 0"}, {"again 1"}, {"again 2"}});
    return std::vector<std::vector<float>>(texts.size(), std::vector<float>{1});
  };
  // The callback is empty although batches are stored, so the run has to test it before calling:
  // invoking an empty std::function throws.
  Result<EmbeddingCoverage> result = run_document_embedding(app.state(), cancelled, {second, first}, "m", embed, nullptr);
  ASSERT_TRUE(result.ok()) << result.error().message();
  // The first document's 20 chunks give way to 3, so the total falls from 40 to 23 during the run.
  // The 40 old chunks went out as 16, 16 and 8, and the last batch of 3 holds the new ones.
  EXPECT_EQ(result.value(), (EmbeddingCoverage{23, 23}));
  EXPECT_EQ(batches, (std::vector<size_t>{16, 16, 8, 3}));
}

}  // namespace
}  // namespace stackmere::commands
