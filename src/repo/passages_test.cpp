// Passages: folding adjacent chunks, hybrid retrieval over a small table of
// chunks and vectors laid out by hand, the page-range reading with its cut at
// the chapter title, and the passage's JSON forms.
#include "repo/passages.h"

#include <gtest/gtest.h>

#include "repo/chunk_embeddings.h"
#include "repo/chunks.h"
#include "testing/chunk_rows.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

using testing::TestApp;

// Checks passage folding, hybrid search, page-range reading and the JSON forms, the database parts
// against a TestApp filled by hand. Folding cases are built by this helper: ord n gives chunk id
// "cn" and pages n+1 to n+2, so neighbours share a page and merged bounds are easy to predict. The
// search tests share a fixture whose chunks and vectors are chosen so that each ranking can be
// worked out on paper.
Passage passage(const std::string& doc, int64_t ord, std::string text, std::optional<std::string> heading = {}) {
  return Passage{"c" + std::to_string(ord), doc, "T", std::move(heading), ord + 1, ord + 2, std::move(text), ord};
}

TEST(MergeAdjacentPassages, FoldsNeighboursOfOneDocument) {
  struct Case {
    const char* name;
    std::vector<Passage> input;
    std::vector<Passage> expected;
  };
  // In the first two cases ord 7 covers pages 8 to 9 and ord 8 covers 9 to 10, so the fold spans 8
  // to 10 whichever arrives first.
  const Case cases[] = {
      {"shared overlap kept once",
       {passage("d", 7, "One two. Three four.", "H7"), passage("d", 8, "Three four. Five.", "H8")},
       {{"c7", "d", "T", "H7", 8, 10, "One two. Three four. Five.", 7}}},
      {"later arrives first: smaller ord's id and heading win, else the other's heading",
       {passage("d", 8, "Three four. Five.", "H8"), passage("d", 7, "One two. Three four.")},
       {{"c7", "d", "T", "H8", 8, 10, "One two. Three four. Five.", 7}}},
      {"no common overlap joined with one space", {passage("d", 1, "Alpha.  "), passage("d", 2, "\n Beta.")},
       {{"c1", "d", "T", std::nullopt, 2, 4, "Alpha. Beta.", 1}}},
      {"later wholly inside the earlier's tail", {passage("d", 1, "Alpha beta gamma"), passage("d", 2, "gamma")},
       {{"c1", "d", "T", std::nullopt, 2, 4, "Alpha beta gamma", 1}}},
      {"other documents never fold", {passage("d", 1, "x"), passage("e", 2, "y")},
       {passage("d", 1, "x"), passage("e", 2, "y")}},
      {"runs fold in pairs", {passage("d", 5, "a"), passage("d", 6, "b"), passage("d", 7, "c")},
       {{"c5", "d", "T", std::nullopt, 6, 8, "a b", 5}, passage("d", 7, "c")}},
      {"first position kept", {passage("d", 3, "x"), passage("d", 9, "y"), passage("d", 4, "z")},
       {{"c3", "d", "T", std::nullopt, 4, 6, "x z", 3}, passage("d", 9, "y")}},
  };
  // The cases are const and the function takes its list by value, so each call works on a copy.
  for (const Case& c : cases) EXPECT_EQ(merge_adjacent_passages(c.input), c.expected) << c.name;
  // Overlap counts characters, not bytes.
  EXPECT_EQ(join_overlapping("über straße", "straße weiter"), "über straße weiter");
}

TEST(PassageJson, KeysInOrderAndReadBack) {
  const Passage p{"c1", "d1", "Book", std::nullopt, 3, 4, "text", 2};
  const Json json = passage_to_json(p);
  EXPECT_EQ(json.dump(),
            R"({"chunkId":"c1","documentId":"d1","title":"Book","heading":null,"pageStart":3,"pageEnd":4,"text":"text","ord":2})");
  EXPECT_EQ(passage_from_json(json).value(), p);
  Json without_heading = json;
  // An absent heading must read the same as a null one, and an unknown key must not matter.
  without_heading.erase("heading");
  without_heading["extra"] = 1;
  EXPECT_EQ(passage_from_json(without_heading).value(), p);
  Json no_text = json;
  no_text.erase("text");
  // The "invalid input: " prefix does not come from passage_from_json, which supplies only the
  // part after it.
  EXPECT_EQ(passage_from_json(no_text).error().message(), "invalid input: missing field `text`");
  Json bad_ord = json;
  // A number in quotes is not converted.
  bad_ord["ord"] = "2";
  EXPECT_EQ(passage_from_json(bad_ord).error().message(), "invalid input: invalid type of field `ord`");
}

// Each test gets a newly built fixture, so rows stored by one are not seen by another.
class HybridSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = testing::insert_document(app_.state(), "Fruit");
    other_ = testing::insert_document(app_.state(), "Other");
    // Chunk i lies on page i + 1; odd chunks are fillers so the ranked ones
    // are never neighbours.
    ids_ = testing::store_chunks(app_.state(), doc_,
                                 {{"apples grow on trees", 1, 1}, {"zebra stripes", 2, 2}, {"bananas are yellow", 3, 3},
                                  {"filler", 4, 4}, {"cherries are red", 5, 5}, {"filler", 6, 6},
                                  {"dates are sweet", 7, 7}, {"filler", 8, 8}, {"figs", 9, 9}});
    other_ids_ = testing::store_chunks(app_.state(), other_, {{"apples elsewhere", 1, 1}});
    // Against the query {1, 0} this chunk scores 1 and the next one 0.6, which fixes their order
    // in the vector ranking.
    testing::store_vector(app_.state(), ids_[0], "m", {1, 0});
    testing::store_vector(app_.state(), ids_[4], "m", {0.6f, 0.8f});
    testing::store_vector(app_.state(), ids_[2], "m", {0, 1});      // orthogonal: dropped
    testing::store_vector(app_.state(), ids_[6], "m", {-1, 0});     // opposite: dropped
    testing::store_vector(app_.state(), ids_[8], "m", {1, 0, 0});   // other length: dropped
    testing::store_vector(app_.state(), ids_[6], "x", {1, 0});      // another model: never read
    // This would score a full 1 as well, so it would show up in the results if the document filter
    // failed.
    testing::store_vector(app_.state(), other_ids_[0], "m", {1, 0});
  }

  std::vector<std::string> search(const std::string& question, std::optional<std::vector<float>> query,
                                  size_t limit = 12, std::optional<PageRange> range = std::nullopt,
                                  std::vector<std::string> docs = {}) {
    // An empty list stands for the default document, so this helper cannot be used to test a
    // search without ids.
    if (docs.empty()) docs = {doc_};
    // The search needs the database mutex held by its caller; the lock lasts until this helper
    // returns.
    auto conn = app_.state().db.lock();
    Result<std::vector<Passage>> found = hybrid_passage_search(*conn, docs, range, question, query, "m", limit);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The check on ok() below keeps a failed result from being read.
    EXPECT_TRUE(found.ok()) << found.error().message();
    std::vector<std::string> ids;
    if (found.ok())
      for (const Passage& p : found.value()) ids.push_back(p.chunk_id);
    return ids;
  }

  TestApp app_;
  std::string doc_, other_;
  std::vector<std::string> ids_, other_ids_;
};

TEST_F(HybridSearch, FusesKeywordAndVectorRankings) {
  struct Case {
    const char* name;
    std::string question;
    std::optional<std::vector<float>> query;
    size_t limit;
    std::optional<PageRange> range;
    std::vector<int> chunks;  // expected, as indexes into ids_
  };
  // With "dates" and {0.6, 0.8}, the vector scores are 1 for chunk 4, 0.8 for chunk 2 and 0.6 for
  // chunk 0, while chunk 6 leads the keyword ranking. Chunks 6 and 4 are each first in one list
  // and tie, giving 6, 4, 2, 0. Pages 3 to 5 hold chunks 2 to 4, which shuts out "apples" on page
  // 1.
  const Case cases[] = {
      {"first in both before first in one", "apples", std::vector<float>{1, 0}, 12, std::nullopt, {0, 4}},
      {"keyword only", "apples", std::nullopt, 12, std::nullopt, {0}},
      {"vector only", "? !", std::vector<float>{1, 0}, 12, std::nullopt, {0, 4}},
      // "dates" scores negative against this query, so it ranks by keyword only.
      {"equal fused scores: keyword first", "dates", std::vector<float>{0.6f, 0.8f}, 12, std::nullopt, {6, 4, 2, 0}},
      {"cut to the limit", "dates", std::vector<float>{0.6f, 0.8f}, 2, std::nullopt, {6, 4}},
      {"page range filters both rankings", "apples bananas", std::vector<float>{1, 0}, 12, PageRange{3, 5}, {2, 4}},
      {"nothing ranked", "? !", std::nullopt, 12, std::nullopt, {}},
      {"limit 0", "apples", std::vector<float>{1, 0}, 0, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (int i : c.chunks) expected.push_back(ids_[static_cast<size_t>(i)]);
    EXPECT_EQ(search(c.question, c.query, c.limit, c.range), expected) << c.name;
  }
  // An unknown document id is no error; it just matches no chunk.
  EXPECT_TRUE(search("apples", std::vector<float>{1, 0}, 12, std::nullopt, {"ghost"}).empty());
  EXPECT_EQ(search("apples", std::nullopt, 12, std::nullopt, {other_}), (std::vector<std::string>{other_ids_[0]}));
}

// Chunks 0 and 1 each contain only one of the two words, so this also shows that a chunk need not
// hold every term. The fold goes by ord, so the expected passage is the same whichever chunk ranks
// higher.
TEST_F(HybridSearch, AdjacentHitsBecomeOnePassage) {
  auto conn = app_.state().db.lock();
  Result<std::vector<Passage>> found = hybrid_passage_search(*conn, {doc_}, std::nullopt, "apples zebra", std::nullopt, "m", 12);
  ASSERT_TRUE(found.ok()) << found.error().message();
  ASSERT_EQ(found.value().size(), 1u);
  EXPECT_EQ(found.value()[0], (Passage{ids_[0], doc_, "Fruit", std::nullopt, 1, 2, "apples grow on trees zebra stripes", 0}));
}

// SQLite refuses a statement with more than 32,766 parameters; every id list
// travels as one parameter, so a library of any size can be searched at once.
TEST_F(HybridSearch, FortyThousandIdsInOneCall) {
  std::vector<std::string> docs;
  // With the real document added last the list has 40,000 ids, well past the parameter limit, and
  // only that one has any chunks.
  for (int i = 0; i < 39'999; ++i) docs.push_back("ghost-" + std::to_string(i));
  docs.push_back(doc_);
  auto conn = app_.state().db.lock();

  // Passing both a range and a vector sends the long list through the keyword query and the vector
  // query. Pages 1 to 9 cover the whole document, so chunks 0 and 4 are found as before.
  Result<std::vector<Passage>> found = hybrid_passage_search(*conn, docs, PageRange{1, 9}, "apples", std::vector<float>{1, 0}, "m", 12);
  ASSERT_TRUE(found.ok()) << found.error().message();
  ASSERT_EQ(found.value().size(), 2u);
  EXPECT_EQ(found.value()[0].chunk_id, ids_[0]);

  // The cap of 16 is above the expected 4, so the count is not the result of a cut. Chunks 1, 3, 5
  // and 7 are the ones left.
  Result<std::vector<PendingChunk>> pending = pending_embedding_chunks(*conn, docs, "m", 16);
  ASSERT_TRUE(pending.ok()) << pending.error().message();
  EXPECT_EQ(pending.value().size(), 4u);  // the nine chunks less the five with an "m" vector

  Result<EmbeddingCoverage> coverage = embedding_counts(*conn, docs, "m");
  ASSERT_TRUE(coverage.ok()) << coverage.error().message();
  // Nine chunks, five of them with a vector under "m"; the extra vector that chunk 6 has under "x"
  // does not count.
  EXPECT_EQ(coverage.value(), (EmbeddingCoverage{9, 5}));

  Result<std::vector<SourceIndexState>> states = document_index_states(*conn, docs, "m");
  ASSERT_TRUE(states.ok()) << states.error().message();
  // The ids without a document add no entries, so one state remains.
  ASSERT_EQ(states.value().size(), 1u);
  EXPECT_EQ(states.value()[0].embedded, 5);
}

TEST(ChunksInPageRange, CutsTheFirstPassageAtTheChapterTitle) {
  TestApp app;
  const std::string doc = testing::insert_document(app.state(), "Book");
  // Reading pages 3 to 5 leaves out the first chunk, which ends on page 1, and the last, on page
  // 6. The second starts on page 2 but reaches 3, so it is included and brings the end of the
  // previous chapter with it.
  const auto ids = testing::store_chunks(
      app.state(), doc,
      {{"Before.", 1, 1}, {"End of one.  Chapter Two begins", 2, 3, "One"}, {"here.", 3, 4}, {"More.", 4, 5}, {"Later.", 6, 6}});
  struct Case {
    std::optional<std::string> title;
    std::string first_text;
    int64_t first_page_start;
  };
  // The first title differs from the text in case and in its white space, yet both reduce to
  // "chaptertwo". It is found at byte 13, the cut drops "End of one." and the start moves from
  // page 2 to 3. The other three leave text and page alone: a title that is not there, none at
  // all, and a blank one.
  const Case cases[] = {
      {"CHAPTER\ttwo", "Chapter Two begins here.", 3},
      {"Chapter Three", "End of one.  Chapter Two begins here.", 2},
      {std::nullopt, "End of one.  Chapter Two begins here.", 2},
      {" ", "End of one.  Chapter Two begins here.", 2},
  };
  for (const Case& c : cases) {
    auto conn = app.state().db.lock();
    Result<std::vector<Passage>> found = chunks_in_page_range(*conn, doc, 3, 5, c.title);
    ASSERT_TRUE(found.ok()) << found.error().message();
    // Three chunks are read but fold in pairs: ords 1 and 2 become one passage that keeps ord 1,
    // so ord 3 stays on its own.
    ASSERT_EQ(found.value().size(), 2u);
    const Passage& first = found.value()[0];
    EXPECT_EQ(first.chunk_id, ids[1]);
    // The heading stays "One" even in the case where the text is cut to begin at Chapter Two.
    EXPECT_EQ(first.heading, "One");
    EXPECT_EQ(first.text, c.first_text);
    EXPECT_EQ(first.page_start, c.first_page_start);
    EXPECT_EQ(first.page_end, 4);
    EXPECT_EQ(found.value()[1].chunk_id, ids[3]);
  }
}

}  // namespace
}  // namespace stackmere::repo
