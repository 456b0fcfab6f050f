// Retrieval over the resident vectors against the stored-vector ranking read
// through SQL: the same ranking and ties on a generated library, still after
// every kind of write that adds, replaces or removes vectors (an embedding
// batch, a document indexed again, a document removed, a model change, a
// commit of another connection); and page commands answered while a scan is
// under way.
#include "commands/resident_retrieval.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <random>

#include "repo/chunk_embeddings.h"
#include "testing/chunk_rows.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::commands {
namespace {

using testing::TestApp;

constexpr size_t kDims = 24;

class ResidentRetrieval : public ::testing::Test {
 protected:
  ResidentRetrieval() : rng_(7) {
    for (int d = 0; d < 4; ++d) {
      docs_.push_back(testing::insert_document(app_.state(), "Book " + std::to_string(d)));
      index_again(d, 150);
    }
  }

  std::vector<float> random_vector() {
    std::normal_distribution<float> normal;
    std::vector<float> v(kDims);
    for (float& x : v) x = normal(rng_);
    return v;
  }

  // Stores `count` new chunks for document `d` (the old ones and their
  // vectors go) and a vector under "m" for each; every tenth repeats one
  // vector, so equal scores are common.
  void index_again(int d, int count) {
    std::vector<testing::ChunkRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back({"chunk " + std::to_string(i), i / 10 + 1, i / 10 + 1});
    const std::vector<std::string> ids = testing::store_chunks(app_.state(), docs_[d], rows);
    std::vector<std::pair<std::string, std::vector<float>>> vectors;
    for (size_t i = 0; i < ids.size(); ++i) vectors.emplace_back(ids[i], i % 10 == 3 ? repeated_ : random_vector());
    auto conn = app_.state().db.lock();
    ASSERT_TRUE(repo::upsert_chunk_embeddings(*conn, "m", vectors).ok());
  }

  repo::RankedChunks reference(const std::vector<std::string>& docs, const std::optional<repo::PageRange>& range,
                               const std::vector<float>& query, const std::string& model = "m") {
    auto conn = app_.state().db.lock();
    Result<repo::RankedChunks> ranked = repo::stored_vector_ranking(*conn, docs, range, query, model);
    EXPECT_TRUE(ranked.ok());
    return ranked.ok() ? ranked.value() : repo::RankedChunks{};
  }

  repo::RankedChunks resident(const std::vector<std::string>& docs, const std::optional<repo::PageRange>& range,
                              const std::vector<float>& query, const std::string& model = "m") {
    Result<repo::RankedChunks> ranked = resident_vector_ranking(app_.state(), docs, range, query, model);
    EXPECT_TRUE(ranked.ok()) << ranked.error().message();
    return ranked.ok() ? ranked.value() : repo::RankedChunks{};
  }

  // Both rankings over a few questions, all documents and a chapter of two.
  void expect_same(const char* after, const std::string& model = "m") {
    for (int q = 0; q < 4; ++q) {
      const std::vector<float> query = q == 0 ? repeated_ : random_vector();
      const repo::RankedChunks expected = reference(docs_, std::nullopt, query, model);
      EXPECT_EQ(resident(docs_, std::nullopt, query, model), expected) << after;
      const std::vector<std::string> two{docs_[1], docs_[3]};
      EXPECT_EQ(resident(two, repo::PageRange{3, 9}, query, model), reference(two, repo::PageRange{3, 9}, query, model))
          << after;
    }
  }

  std::vector<std::string> chunk_ids_of(int d) {
    std::vector<std::string> ids;
    auto conn = app_.state().db.lock();
    auto stmt = conn->prepare("SELECT id FROM document_chunks WHERE document_id = ?1");
    stmt->bind(1, docs_[d]);
    while (stmt->step().value()) ids.push_back(stmt->get_text(0));
    return ids;
  }

  TestApp app_;
  std::mt19937 rng_;
  std::vector<float> repeated_ = std::vector<float>(kDims, 0.5f);
  std::vector<std::string> docs_;
};

TEST_F(ResidentRetrieval, SameRankingAsTheStoredVectorsAfterEveryWrite) {
  expect_same("first load");
  ASSERT_TRUE(app_.state().resident_vectors.identity().has_value());

  // Vectors replaced in place, as a second run over the same chunks does.
  const std::vector<std::string> first = chunk_ids_of(0);
  for (size_t i = 0; i < first.size(); i += 4) testing::store_vector(app_.state(), first[i], "m", random_vector());
  expect_same("vectors replaced");

  // A document indexed again: its chunks and their vectors go (a cascade)
  // and new ones come.
  const std::vector<std::string> before = chunk_ids_of(2);
  index_again(2, 60);
  expect_same("document indexed again");
  const std::vector<float> old_vector = random_vector();
  for (const auto& [id, score] : resident(docs_, std::nullopt, old_vector))
    EXPECT_EQ(std::count(before.begin(), before.end(), id), 0) << "a vector of a chunk gone answered";

  // A document removed.
  testing::exec_sql(app_.state(), "DELETE FROM documents WHERE id = '" + docs_[1] + "'");
  expect_same("document removed");

  // Another model, with vectors for one document only; then the first again.
  for (const std::string& id : chunk_ids_of(3)) testing::store_vector(app_.state(), id, "n", random_vector());
  expect_same("model changed", "n");
  expect_same("model changed back", "m");

  // Another connection's commit (another process, a tool) is not seen by the
  // change log; the data version makes the block load again.
  {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((app_.data_dir() / "stackmere.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA foreign_keys = ON; DELETE FROM document_chunks WHERE ord % 2 = 0", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
  }
  expect_same("another connection committed");

  // Turning the assistant off lets the block go.
  app_.state().resident_vectors.let_go_unless("");
  EXPECT_FALSE(app_.state().resident_vectors.identity().has_value());
  expect_same("loaded again");
}

TEST_F(ResidentRetrieval, HybridRetrievalAnswersAsTheSqlOne) {
  const std::vector<float> query = random_vector();
  for (const char* question : {"chunk", "? !", "nothing matches zebra"}) {
    std::vector<repo::Passage> expected;
    {
      auto conn = app_.state().db.lock();
      expected = repo::hybrid_passage_search(*conn, docs_, std::nullopt, question, query, "m", 12).value();
    }
    EXPECT_EQ(retrieve_hybrid_passages(app_.state(), docs_, std::nullopt, question, query, "m", 12).value(), expected)
        << question;
  }
}

TEST_F(ResidentRetrieval, PageCommandsAnsweredWhileAScanRuns) {
  expect_same("first load");
  // A scan holds the block's shared lock and nothing else; this one stays in
  // it until the commands below were answered.
  std::promise<void> scanning, release;
  std::future<void> released = release.get_future();
  std::future<void> scan = std::async(std::launch::async, [&] {
    app_.state().resident_vectors.read([&](const vectors::VectorBlock* block) {
      EXPECT_NE(block, nullptr);
      scanning.set_value();
      released.wait();
      return 0;
    });
  });
  scanning.get_future().wait();
  std::future<Json> listed = std::async(std::launch::async, [&] { return app_.ok("list_documents"); });
  ASSERT_EQ(listed.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(listed.get().size(), docs_.size());
  // A second question is not held up by the first one's scan either.
  std::future<repo::RankedChunks> second =
      std::async(std::launch::async, [&] { return resident(docs_, std::nullopt, repeated_); });
  ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(second.get().empty());
  release.set_value();
  scan.get();
}

}  // namespace
}  // namespace stackmere::commands
