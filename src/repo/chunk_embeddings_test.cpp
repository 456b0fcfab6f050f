// The chunk vector store: the stored byte format, the text a chunk is
// embedded from, the pending query's order and limit, replacing a vector,
// and the coverage counts per model.
#include "repo/chunk_embeddings.h"

#include <gtest/gtest.h>

#include "testing/chunk_rows.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

using testing::TestApp;

// Pins down the vector format, the embedded text and the behaviour of the store against a real
// database. The first two tests call pure functions with literal values. The last one builds two
// documents with five chunks in all and queries them before and after vectors are stored, so its
// steps depend on their order.
TEST(ChunkVectorFormat, LittleEndianSinglesAndWholeGroupsOnly) {
  const std::vector<uint8_t> blob = encode_vector({1.0f, -2.5f, 0.0f});
  // The bytes are written out, not produced by a round trip, so a change made to encoder and
  // decoder alike still fails: -2.5f has the bits 0xc0200000 and is stored as 00 00 20 c0.
  EXPECT_EQ(blob, (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x20, 0xc0, 0x00, 0x00, 0x00, 0x00}));
  std::vector<uint8_t> with_tail = blob;
  with_tail.push_back(0x7f);  // a remainder shorter than 4 bytes is ignored
  EXPECT_EQ(decode_vector(with_tail.data(), with_tail.size()), (std::vector<float>{1.0f, -2.5f, 0.0f}));
  EXPECT_TRUE(decode_vector(blob.data(), 3).empty());
}

TEST(ChunkEmbeddingText, TitleHeadingAndText) {
  struct Case {
    std::optional<std::string> heading;
    std::string expected;
  };
  // Only the heading loses its outer white space. A heading of nothing but white space must give
  // the same text as none at all, without a dangling dash.
  const Case cases[] = {
      {"  Chapter 2 \n", " Book  \u2014 Chapter 2\n\n body "},  // the title is used untrimmed
      {std::nullopt, " Book \n\n body "},
      {" \t", " Book \n\n body "},
  };
  for (const Case& c : cases) EXPECT_EQ(chunk_embedding_text(" Book ", c.heading, " body "), c.expected);
}

TEST(ChunkEmbeddings, PendingUpsertAndCounts) {
  TestApp app;
  // Document ids are time-ordered, so `first` sorts before `second`.
  const std::string first = testing::insert_document(app.state(), "First");
  const std::string second = testing::insert_document(app.state(), "Second");
  const auto a = testing::store_chunks(app.state(), first, {{"a0"}, {"a1", 1, 1, "H"}, {"a2"}});
  const auto b = testing::store_chunks(app.state(), second, {{"b0"}, {"b1"}});
  // Out of order on purpose, with an unknown id and `first` twice: the expectations below hold
  // only if the query does the ordering and repeats add nothing.
  const std::vector<std::string> both{second, first, "ghost", first};

  {
  // The block ends the lock's life before the helpers further down, which are given app.state()
  // and not this connection.
  auto conn = app.state().db.lock();
  auto pending_ids = [&](const std::vector<std::string>& docs, size_t limit) {
    std::vector<std::string> ids;
    Result<std::vector<PendingChunk>> pending = pending_embedding_chunks(*conn, docs, "m", limit);
    EXPECT_TRUE(pending.ok()) << pending.error().message();
    if (pending.ok())
      for (const PendingChunk& p : pending.value()) ids.push_back(p.chunk_id);
    return ids;
  };
  EXPECT_EQ(pending_ids(both, 16), (std::vector<std::string>{a[0], a[1], a[2], b[0], b[1]}));
  EXPECT_EQ(pending_ids(both, 2), (std::vector<std::string>{a[0], a[1]}));
  EXPECT_TRUE(pending_ids(both, 0).empty());
  EXPECT_TRUE(pending_ids({}, 16).empty());
  // With a limit of 2, index 1 is a1, the one chunk stored with a heading.
  EXPECT_EQ(pending_embedding_chunks(*conn, {first}, "m", 2).value()[1].embedding_text, "First \u2014 H\n\na1");

  ASSERT_TRUE(upsert_chunk_embeddings(*conn, "m", {{a[0], {1, 2, 3}}, {a[1], {1}}}).ok());
  // A vector under another model must not count for "m": b[0] stays pending in the next check.
  ASSERT_TRUE(upsert_chunk_embeddings(*conn, "other", {{b[0], {1}}}).ok());
  EXPECT_EQ(pending_ids(both, 16), (std::vector<std::string>{a[2], b[0], b[1]}));

  struct Case {
    std::vector<std::string> docs;
    std::string model;
    EmbeddingCoverage expected;
  };
  // `both` must count 5 chunks; counting the repeated `first` twice would give 8. A model without
  // vectors still reports the full number of chunks.
  const Case cases[] = {
      {both, "m", {5, 2}},    {{first}, "m", {3, 2}}, {{second}, "m", {2, 0}},
      {both, "other", {5, 1}}, {both, "", {5, 0}},    {{}, "m", {0, 0}},
      {{"ghost"}, "m", {0, 0}},
  };
  for (const Case& c : cases) {
    Result<EmbeddingCoverage> counts = embedding_counts(*conn, c.docs, c.model);
    ASSERT_TRUE(counts.ok()) << counts.error().message();
    EXPECT_EQ(counts.value(), c.expected) << c.model << " " << c.docs.size();
  }
  EXPECT_EQ(embedding_coverage_to_json({5, 2}).dump(), R"({"chunks":5,"embedded":2})");

  }

  // A stored vector: dims is its length and the blob 4 bytes per component;
  // storing again for the same model replaces it.
  const std::string where = " FROM chunk_embeddings WHERE model = 'm' AND chunk_id = '" + a[0] + "'";
  EXPECT_EQ(testing::query_int(app.state(), "SELECT dims" + where), 3);
  EXPECT_EQ(testing::query_int(app.state(), "SELECT length(vec)" + where), 12);
  // The new vector is shorter, so dims has to fall from 3 to 2, and the row count of 1 rules out a
  // second row beside the old one.
  testing::store_vector(app.state(), a[0], "m", {4, 5});
  EXPECT_EQ(testing::query_int(app.state(), "SELECT dims" + where), 2);
  EXPECT_EQ(testing::query_int(app.state(), "SELECT count(*)" + where), 1);
}

}  // namespace
}  // namespace stackmere::repo
