// The reading family through the dispatcher: the reading position, indexing
// page text (with its chunks) and searching it, reading slices, and the
// activity figures across day boundaries and at the 64-bit edges.
#include "commands/reading.h"

#include <gtest/gtest.h>

#include <limits>

#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

using testing::CardRow;
using testing::TestApp;

// Times, offsets and durations in these tests are in milliseconds, so with offset 0 day n starts
// at n * kDay.
constexpr int64_t kDay = 86'400'000;
constexpr int64_t kHour = 3'600'000;

// Keeps three outcomes apart: a stored text comes back as it is, even an empty one, SQL NULL
// becomes "<null>", and a query that yields no value becomes "<failed>". The id is spliced into
// the SQL, so it must not hold a single quote.
std::string position_of(TestApp& app, const std::string& id) {
  return testing::query_text(app.state(), "SELECT coalesce(reading_position, '<null>') FROM documents WHERE id = '" +
                                              id + "'")
      .value_or("<failed>");
}

// Two notebooks hold the document and a third does not, so the test can tell "some notebook
// exists" from "this notebook holds the document". Every position is read back from the documents
// row itself, not from a command's answer.
TEST(ReadingPosition, StoredOnlyThroughAHoldingNotebookAndResetByDocument) {
  TestApp app;
  std::string doc = testing::insert_document(app.state(), "Book");
  std::string holder = testing::insert_notebook(app.state(), "Holder");
  std::string second = testing::insert_notebook(app.state(), "Second");
  std::string other = testing::insert_notebook(app.state(), "Other");
  testing::attach_document(app.state(), holder, doc);
  testing::attach_document(app.state(), second, doc);

  // Stored byte for byte, whatever the text; either holding notebook replaces it.
  for (const char* anchor : {R"({"kind":"pdf","page":3,"offset":0.5})", "", "not json at all"}) {
    EXPECT_EQ(app.ok("update_reading_position", {{"id", doc}, {"anchor", anchor}, {"notebookId", second}}), nullptr);
    EXPECT_EQ(position_of(app, doc), anchor);
  }
  // Written through the first holder after the loop wrote through the second. It is also the value
  // that the refused updates below must leave in place.
  app.ok("update_reading_position", {{"id", doc}, {"anchor", "kept"}, {"notebookId", holder}});

  struct Refused {
    std::string id, notebook;
  };
  // One case has a real document and a notebook that does not hold it, the other an unknown
  // document and a real notebook. Both get the same message, so an unknown document is not
  // reported as "not found" here, unlike in reset_reading_progress below.
  for (const Refused& r : {Refused{doc, other}, Refused{"no-such-doc", holder}}) {
    EXPECT_EQ(app.rejected("update_reading_position", {{"id", r.id}, {"anchor", "x"}, {"notebookId", r.notebook}}),
              "invalid input: document " + r.id + " is not attached to notebook " + r.notebook);
  }
  // The refused calls carried the anchor "x"; finding "kept" shows that they failed before writing
  // anything.
  EXPECT_EQ(position_of(app, doc), "kept");

  // The reset names no notebook. It stores NULL rather than an empty text, which the loop above
  // showed to be a position of its own.
  EXPECT_EQ(app.ok("reset_reading_progress", {{"id", doc}}), nullptr);
  EXPECT_EQ(position_of(app, doc), "<null>");
  EXPECT_EQ(app.ok("reset_reading_progress", {{"id", doc}}), nullptr);  // already none
  EXPECT_EQ(app.rejected("reset_reading_progress", {{"id", "ghost"}}), "not found: document ghost");
}

// Builds the object form of a page as index_document_content takes it. A heading left out is sent
// as an explicit null, not as a missing key.
Json page(int64_t number, const std::string& text, Json heading = nullptr, bool chapter_start = false) {
  return {{"page", number}, {"text", text}, {"heading", heading}, {"chapterStart", chapter_start}};
}

// Works for any table with a document_id column, the full-text ones included. It does not join
// documents, so it also counts rows whose document has been deleted.
int64_t count_rows(TestApp& app, const std::string& table, const std::string& doc) {
  return testing::query_int(app.state(), "SELECT count(*) FROM " + table + " WHERE document_id = '" + doc + "'");
}

// Two books are indexed so that counts for one can be checked while the other also has rows. The
// page texts are chosen so that the prefix "ab" hits a known set: three pages of the first book
// and one of the second.
TEST(ContentIndex, IndexesNonBlankPagesWithChunksAndSearchesThem) {
  TestApp app;
  std::string doc = testing::insert_document(app.state(), "Field Guide");
  std::string other = testing::insert_document(app.state(), "Other Book");
  // A document that exists but was not indexed answers false; an unknown one is an error, see
  // UnknownDocuments.
  EXPECT_EQ(app.ok("is_document_indexed", {{"documentId", doc}}), false);

  Json pages = Json::array({
      page(1, "The theory of abstraction. It explains much.", "Intro", true),
      page(2, " \t\u00a0\u3000\n"),                   // blank: no row
      page(3, "  surrounded by space  "),              // stored untrimmed
      page(3, "An abacus counts beads."),              // same number again: a second row
      Json::array({4, "Given as an array with abject words.", nullptr}),  // positional form
  });
  EXPECT_EQ(app.ok("index_document_content", {{"documentId", doc}, {"pages", pages}}), nullptr);
  app.ok("index_document_content",
         {{"documentId", other}, {"pages", Json::array({page(1, "Nothing about the prefix here.")})}});

  EXPECT_EQ(app.ok("is_document_indexed", {{"documentId", doc}}), true);
  // Five pages went in and four rows came out: pages 1, 3, 3 and 4. The blank page 2 includes a
  // no-break space and an ideographic space, so blankness covers more than ASCII whitespace.
  // Indexing the other book in between did not disturb these rows.
  EXPECT_EQ(count_rows(app, "document_pages_fts", doc), 4);
  EXPECT_EQ(testing::query_text(app.state(), "SELECT content FROM document_pages_fts WHERE content LIKE '%surrounded%'"),
            "  surrounded by space  ");
  // Each chunk needs its row in the full-text table, so the two counts must move together. How
  // many chunks this text makes is left open; the test needs just one or more.
  EXPECT_EQ(count_rows(app, "document_chunks", doc), count_rows(app, "document_chunks_fts", doc));
  EXPECT_GE(count_rows(app, "document_chunks", doc), 1);
  // The chunk with ord 0 starts with page 1 and takes that page's heading.
  EXPECT_EQ(testing::query_text(app.state(), "SELECT heading FROM document_chunks WHERE ord = 0 AND document_id = '" +
                                                 doc + "'"),
            "Intro");

  // "ab" matches every word it begins: abstraction, abacus and abject here,
  // "about" in the other book.
  Json hits = app.ok("search_document_content", {{"query", "ab"}});
  ASSERT_EQ(hits.size(), 4u);
  std::vector<int64_t> doc_pages;
  for (const Json& hit : hits) {
    EXPECT_EQ(hit.size(), 4u);
    EXPECT_EQ(hit.begin().key(), "documentId");
    EXPECT_NE(hit["snippet"].get<std::string>().find("[mark]"), std::string::npos) << hit.dump();
    EXPECT_NE(hit["snippet"].get<std::string>().find("[/mark]"), std::string::npos) << hit.dump();
    if (hit["documentId"] == doc) {
      EXPECT_EQ(hit["title"], "Field Guide");
      doc_pages.push_back(hit["page"].get<int64_t>());
    }
  }
  // Hits come in ranking order, which this test does not pin, so the pages are sorted before they
  // are compared.
  std::sort(doc_pages.begin(), doc_pages.end());
  // Page 3 appears once although two rows carry that number: "surrounded by space" has no word
  // beginning with "ab", while the abacus row does.
  EXPECT_EQ(doc_pages, (std::vector<int64_t>{1, 3, 4}));

  struct Query {
    Json args;
    size_t hits;
  };
  // Queries without a usable word, blank or made of quotes alone, answer with no hits instead of
  // an FTS5 syntax error. For the limit, 0 means none, while -1 and null both let all four hits
  // through.
  const Query queries[] = {
      {{{"query", "abacus beads"}}, 1},
      {{{"query", "   "}}, 0},
      {{{"query", "\"\" \""}}, 0},
      {{{"query", "ab"}, {"limit", 0}}, 0},
      {{{"query", "ab"}, {"limit", 2}}, 2},
      {{{"query", "ab"}, {"limit", -1}}, 4},
      {{{"query", "ab"}, {"limit", nullptr}}, 4},
      {{{"query", "bstraction"}}, 0},  // prefixes only
  };
  for (const Query& q : queries) EXPECT_EQ(app.ok("search_document_content", q.args).size(), q.hits) << q.args.dump();

  // A long page is cut with an ellipsis around the hit.
  std::string long_text;
  // Puts 120 words before the needle and 120 after it, far more than a snippet shows, so the text
  // has to be cut.
  for (int i = 0; i < 40; ++i) long_text += "filler words here ";
  long_text += "needle";
  for (int i = 0; i < 40; ++i) long_text += " more filler words";
  // Indexing the other book again replaces its earlier page, which no later check needs.
  app.ok("index_document_content", {{"documentId", other}, {"pages", Json::array({page(9, long_text)})}});
  Json cut = app.ok("search_document_content", {{"query", "needle"}});
  ASSERT_EQ(cut.size(), 1u);
  std::string snippet = cut[0]["snippet"].get<std::string>();
  EXPECT_NE(snippet.find("[mark]needle[/mark]"), std::string::npos) << snippet;
  EXPECT_NE(snippet.find("\u2026"), std::string::npos) << snippet;
}

// Pages left behind by a document row that is gone are never hits, even when
// they rank above every page of a present document, and never cut a limited
// answer short.
TEST(ContentIndex, SearchSkipsPagesOfDocumentsThatAreGone) {
  TestApp app;
  std::string gone = testing::insert_document(app.state(), "Gone Book");
  std::string kept = testing::insert_document(app.state(), "Kept Book");
  app.ok("index_document_content",
         {{"documentId", gone}, {"pages", Json::array({page(1, "needle needle needle."), page(2, "needle needle.")})}});
  app.ok("index_document_content",
         {{"documentId", kept},
          {"pages", Json::array({page(1, "A long page with one needle in a lot of other words to read."),
                                 page(2, "Another long page, one needle, and many more words around it.")})}});
  // Deletes the row directly in SQL. The page rows stay behind, which is the state this test is
  // about.
  testing::exec_sql(app.state(), "DELETE FROM documents WHERE id = '" + gone + "'");
  // Guards the setup: if the leftover pages vanished with the document, the cases below would pass
  // without testing anything.
  ASSERT_EQ(count_rows(app, "document_pages_fts", gone), 2);

  struct Case {
    Json limit;
    size_t hits;
  };
  // With limit 1, taking the best-ranked page first and dropping gone documents afterwards would
  // leave 0 hits. The limit therefore has to count hits of present documents. Limit 3 gives 2
  // because the kept book has just two matching pages.
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{nullptr, 2}}) {
    Json hits = app.ok("search_document_content", {{"query", "needle"}, {"limit", c.limit}});
    ASSERT_EQ(hits.size(), c.hits) << c.limit.dump();
    for (const Json& hit : hits) {
      EXPECT_EQ(hit["documentId"], kept) << hit.dump();
      EXPECT_EQ(hit["title"], "Kept Book");
    }
  }
}

// A page of a megabyte that repeats the word: its snippet is the window FTS5
// would show, in both ways of answering (a gone document among the ranked
// hits makes the second).
TEST(ContentIndex, AMegabytePageOfOneWordAnswersWithItsSnippet) {
  TestApp app;
  std::string book = testing::insert_document(app.state(), "Book");
  std::string gone = testing::insert_document(app.state(), "Gone Book");
  std::string repeated;
  // 200,000 times 7 bytes is 1.4 million bytes, every word of it a match.
  for (int i = 0; i < 200'000; ++i) repeated += "needle ";
  app.ok("index_document_content",
         {{"documentId", book}, {"pages", Json::array({page(1, repeated), page(2, "one needle here")})}});
  std::string expected;
  // Fourteen marked words joined by single spaces, then the ellipsis with no space before it.
  // There is no leading ellipsis because the window starts at the beginning of the page.
  for (int i = 0; i < 14; ++i) expected += (i ? " " : "") + std::string("[mark]needle[/mark]");
  expected += "\u2026";

  // The order matters: the round with the gone document adds its leftover page and nothing takes
  // it away again, so the plain round has to run first.
  for (bool with_gone : {false, true}) {
    if (with_gone) {
      app.ok("index_document_content", {{"documentId", gone}, {"pages", Json::array({page(1, repeated)})}});
      testing::exec_sql(app.state(), "DELETE FROM documents WHERE id = '" + gone + "'");
    }
    Json hits = app.ok("search_document_content", {{"query", "needle"}});
    // Still two hits in the second round: the gone book's page matches as well as page 1 does, yet
    // it neither appears nor pushes out one of the two.
    ASSERT_EQ(hits.size(), 2u) << with_gone;
    for (const Json& hit : hits) {
      EXPECT_EQ(hit["documentId"], book);
      EXPECT_EQ(hit["snippet"], hit["page"] == 1 ? expected : "one [mark]needle[/mark] here") << with_gone;
    }
  }
}

// Indexes twelve long pages, then two short ones, and checks each table that hangs off the
// document: pages, chunks, the chunks' full-text rows and their vectors. A row left from the first
// round would show in a count or in the search for "old".
TEST(ContentIndex, ReindexingReplacesPagesAndChunksWhole) {
  TestApp app;
  std::string doc = testing::insert_document(app.state(), "Book");
  std::string sentence(300, 'w');
  Json first = Json::array();
  // Each page is 317 bytes (16 + 300 + 1), about 3,800 in all, which is enough to make more than
  // one chunk.
  for (int i = 1; i <= 12; ++i) first.push_back(page(i, "Old page words. " + sentence + "."));
  app.ok("index_document_content", {{"documentId", doc}, {"pages", first}});
  const int64_t old_chunks = count_rows(app, "document_chunks", doc);
  ASSERT_GT(old_chunks, 1);
  // A vector of an old chunk goes with it.
  testing::exec_sql(app.state(),
                    "INSERT INTO chunk_embeddings (chunk_id, model, dims, vec) "
                    "SELECT id, 'm', 1, x'00000000' FROM document_chunks LIMIT 1");
  // Remembers the first round's chunk ids. The app holds a single document, so no filter is
  // needed.
  const std::string old_ids =
      testing::query_text(app.state(), "SELECT group_concat(id) FROM document_chunks").value_or("");

  app.ok("index_document_content",
         {{"documentId", doc}, {"pages", Json::array({page(1, "Fresh text only."), page(2, "More fresh text.")})}});
  EXPECT_EQ(count_rows(app, "document_pages_fts", doc), 2);
  // Both short pages fit into one chunk, so a count of 1 shows that all the earlier ones are gone.
  EXPECT_EQ(count_rows(app, "document_chunks", doc), 1);
  EXPECT_EQ(count_rows(app, "document_chunks_fts", doc), 1);
  EXPECT_EQ(testing::query_int(app.state(), "SELECT count(*) FROM chunk_embeddings"), 0);
  // The new chunk must have an id of its own: with a reused id, something still keyed by the old
  // chunk would silently attach to different text.
  EXPECT_EQ(old_ids.find(testing::query_text(app.state(), "SELECT id FROM document_chunks").value_or("?")),
            std::string::npos);
  EXPECT_EQ(app.ok("search_document_content", {{"query", "old"}}).size(), 0u);

  // No pages: everything goes, and the document still counts as indexed.
  testing::exec_sql(app.state(), "UPDATE documents SET content_indexed_at = NULL");
  // The mark was set to NULL just above, so the final "indexed" answer can come from this empty
  // call alone and not from the earlier ones.
  app.ok("index_document_content", {{"documentId", doc}, {"pages", Json::array()}});
  EXPECT_EQ(count_rows(app, "document_pages_fts", doc), 0);
  EXPECT_EQ(count_rows(app, "document_chunks", doc), 0);
  EXPECT_EQ(app.ok("is_document_indexed", {{"documentId", doc}}), true);
}

TEST(ContentIndex, UnknownDocuments) {
  TestApp app;
  EXPECT_EQ(app.rejected("is_document_indexed", {{"documentId", "ghost"}}), "database error: Query returned no rows");
  // The page has text and so makes a chunk, whose document_id has no documents row to refer to.
  EXPECT_EQ(app.rejected("index_document_content",
                         {{"documentId", "ghost"}, {"pages", Json::array({page(1, "Some text.")})}}),
            "database error: FOREIGN KEY constraint failed");
  // The refused call leaves no page rows behind, so pages and chunks are stored together or not at
  // all.
  EXPECT_EQ(testing::query_int(app.state(), "SELECT count(*) FROM document_pages_fts"), 0);
  // Without a chunk nothing trips the foreign key.
  EXPECT_EQ(app.ok("index_document_content", {{"documentId", "ghost"}, {"pages", Json::array({page(1, " ")})}}),
            nullptr);
}

// Each case lists what is sent, whether a row is stored, and the values that row must hold. An end
// before the start is raised to the start, and negative times and pages are raised to 0. A slice
// whose active time, listened time and pages are then all 0 is dropped, however long its span.
TEST(ReadingSessions, SlicesAreClampedAndEmptyOnesDropped) {
  TestApp app;
  std::string doc = testing::insert_document(app.state(), "Book");
  struct Case {
    int64_t started, ended, active, listened;
    double pages;
    bool stored;
    int64_t stored_ended, stored_active, stored_listened;
    double stored_pages;
  };
  // The fourth case runs from 5000 to 4000 with -30 active and 700 listened: it is stored ending
  // at 5000 with 0 active and 700 listened. Cases that are not stored leave out the last four
  // values, which then default to 0 and are not read.
  const Case cases[] = {
      {1000, 2000, 0, 0, 0, false},
      {1000, 2000, -5, -5, -1.5, false},
      {1000, 2000, 0, 0, 2, true, 2000, 0, 0, 2},
      {5000, 4000, -30, 700, 0, true, 5000, 0, 700, 0},
      {1000, 9000, 800, 0, -2, true, 9000, 800, 0, 0},
  };
  for (const Case& c : cases) {
    // Empties the table before each case, so the queries below, which have no WHERE, can read only
    // this case's row.
    testing::exec_sql(app.state(), "DELETE FROM reading_sessions");
    EXPECT_EQ(app.ok("record_reading_session", {{"documentId", doc},
                                                {"startedAt", c.started},
                                                {"endedAt", c.ended},
                                                {"activeMs", c.active},
                                                {"listenedMs", c.listened},
                                                {"pagesRead", c.pages}}),
              nullptr);
    ASSERT_EQ(testing::query_int(app.state(), "SELECT count(*) FROM reading_sessions"), c.stored ? 1 : 0);
    if (!c.stored) continue;
    EXPECT_EQ(testing::query_int(app.state(), "SELECT ended_at FROM reading_sessions"), c.stored_ended);
    EXPECT_EQ(testing::query_int(app.state(), "SELECT active_ms FROM reading_sessions"), c.stored_active);
    EXPECT_EQ(testing::query_int(app.state(), "SELECT listened_ms FROM reading_sessions"), c.stored_listened);
    // Scaled by ten so that one decimal place survives the integer query: 2 pages are compared as
    // 20.
    EXPECT_EQ(testing::query_int(app.state(), "SELECT pages_read * 10 FROM reading_sessions"),
              static_cast<int64_t>(c.stored_pages * 10));
  }
  // The active time of 3 keeps this slice from being dropped as empty, so it gets as far as the
  // foreign key.
  EXPECT_EQ(app.rejected("record_reading_session", {{"documentId", "ghost"},
                                                    {"startedAt", 1},
                                                    {"endedAt", 2},
                                                    {"activeMs", 3},
                                                    {"listenedMs", 0},
                                                    {"pagesRead", 0}}),
            "database error: FOREIGN KEY constraint failed");
}

// The offset is added to a time before it is divided into days: day = floor((time + offset) /
// kDay). Both fromDay and toDay are included in the range.
Json activity(TestApp& app, int64_t offset, int64_t from, int64_t to) {
  return app.ok("reading_activity", {{"dayOffsetMs", offset}, {"fromDay", from}, {"toDay", to}});
}

TEST(ReadingActivity, DaysFollowTheShiftedDayStartAndFloorDivision) {
  TestApp app;
  std::string doc = testing::insert_document(app.state(), "Book");
  const int64_t utc_page = -4 * kHour;  // a page on UTC: days start at 04:00
  const int64_t day = 100;
  // With the -4 hour offset this is one minute short of 100 * kDay and so belongs to day 99; the
  // next slice lands exactly on the boundary and belongs to day 100.
  testing::insert_session(app.state(), doc, day * kDay + 4 * kHour - 60'000, 1000);  // 03:59: day 99
  testing::insert_session(app.state(), doc, day * kDay + 4 * kHour, 2000);           // 04:00: day 100
  testing::insert_session(app.state(), doc, -1, 50);  // one millisecond before the epoch: day -1
  // Starts late on day 100 and ends on day 101: counts wholly on day 100.
  app.ok("record_reading_session", {{"documentId", doc},
                                    {"startedAt", (day + 1) * kDay + 3 * kHour},
                                    {"endedAt", (day + 1) * kDay + 6 * kHour},
                                    {"activeMs", 300},
                                    {"listenedMs", 40},
                                    {"pagesRead", 1.5}});

  Json days = activity(app, utc_page, 99, 101)["days"];
  // The range covers three days but lists two: a day without any figures is left out, and day 101
  // has none although a slice ended on it.
  ASSERT_EQ(days.size(), 2u) << days.dump();
  EXPECT_EQ(days[0], Json({{"day", 99}, {"activeMs", 1000}, {"listenedMs", 0}, {"pages", 0.0}, {"cards", 0},
                           {"reviews", 0}}));
  EXPECT_EQ(days[1]["day"], 100);
  // 2000 from the slice at 04:00 plus 300 from the late one, which started at 03:00 on the next
  // calendar day.
  EXPECT_EQ(days[1]["activeMs"], 2300);
  EXPECT_EQ(days[1]["listenedMs"], 40);
  EXPECT_EQ(days[1]["pages"], 1.5);

  // Floor division puts -1 ms on day -1. Division that truncates toward zero would give day 0,
  // which the check after this one requires to be empty.
  Json before_epoch = activity(app, 0, -1, -1)["days"];
  ASSERT_EQ(before_epoch.size(), 1u);
  EXPECT_EQ(before_epoch[0]["activeMs"], 50);
  EXPECT_EQ(activity(app, 0, 0, 0)["days"].size(), 0u);

  // Two hours east of UTC: day d runs from 02:00 UTC of d to 02:00 of d + 1.
  Json east = activity(app, -2 * kHour, 100, 100)["days"];
  ASSERT_EQ(east.size(), 1u);
  // With this offset the slices at 03:59 and 04:00 fall on the same day. The late slice started at
  // 03:00 on day 101, past the 02:00 boundary, so its 300 is not counted here.
  EXPECT_EQ(east[0]["activeMs"], 1000 + 2000);

  // A range that ends before it begins is an empty answer, not an error.
  Json reversed = activity(app, 0, 101, 99);
  EXPECT_EQ(reversed, Json({{"days", Json::array()}, {"books", Json::array()}}));
}

TEST(ReadingActivity, ExtremeDaysAndOffsetsNeitherOverflowNorLoseRows) {
  TestApp app;
  std::string doc = testing::insert_document(app.state(), "Book");
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // One slice at time 0 and one at each end of the 64-bit range, with different active times so
  // that they can be told apart.
  testing::insert_session(app.state(), doc, 0, 10);
  testing::insert_session(app.state(), doc, kMax, 20);
  testing::insert_session(app.state(), doc, kMin, 30);

  struct Case {
    int64_t offset, from, to;
    std::vector<int64_t> days;  // expected day numbers, ascending
  };
  const int64_t max_over_day = kMax / kDay;  // 106,751,991,167
  // Adding an offset can leave the 64-bit range: time kMax with offset kMax is 2 * kMax, on day 2
  // * max_over_day, while time kMin with offset kMax is -1, on day -1. In the last case that same
  // row misses day 0 by one millisecond, so the answer is empty.
  const Case cases[] = {
      {0, kMin, kMax, {-max_over_day - 1, 0, max_over_day}},
      {kMax, kMin, kMax, {-1, max_over_day, 2 * max_over_day}},
      {kMin, kMin, kMax, {-2 * max_over_day - 1, -max_over_day - 1, -1}},
      {0, kMax, kMax, {}},
      {0, kMin, kMin, {}},
      {kMax, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Json days = activity(app, c.offset, c.from, c.to)["days"];
    std::vector<int64_t> got;
    for (const Json& d : days) got.push_back(d["day"].get<int64_t>());
    EXPECT_EQ(got, c.days) << c.offset << " " << c.from << ".." << c.to;
  }
  // The start of this day lies far outside 64 bits, so no stored time can belong to it. With
  // offset kMax, the next query's day holds the slice at time 0 and its active time of 10.
  Json detail = app.ok("reading_day_detail", {{"dayOffsetMs", kMin}, {"day", kMax}});
  EXPECT_EQ(detail["books"].size(), 0u);
  detail = app.ok("reading_day_detail", {{"dayOffsetMs", kMax}, {"day", max_over_day}});
  ASSERT_EQ(detail["books"].size(), 1u);
  EXPECT_EQ(detail["books"][0]["activeMs"], 10);
}

TEST(ReadingActivity, CardsReviewsAndBooks) {
  TestApp app;
  std::string zeta = testing::insert_document(app.state(), "Zeta");
  std::string alpha = testing::insert_document(app.state(), "alpha");
  std::string busy = testing::insert_document(app.state(), "Busy");
  std::string removed = testing::insert_document(app.state(), "Gone soon");
  std::string notebook = testing::insert_notebook(app.state(), "N");
  const int64_t base = 10 * kDay;

  testing::insert_session(app.state(), zeta, base + 1, 100);
  testing::insert_session(app.state(), alpha, base + 2, 60, 40);
  testing::insert_session(app.state(), busy, base + 3, 500);
  testing::insert_session(app.state(), removed, base + 4, 7);
  // Cuts the slice loose from its document but keeps its time. Such slices are gathered in one
  // book entry with a null documentId and the title "Removed source".
  testing::exec_sql(app.state(), "UPDATE reading_sessions SET document_id = NULL WHERE document_id = '" + removed + "'");
  testing::insert_card(app.state(), {notebook, zeta, std::nullopt, "q", std::nullopt, base + 5});
  testing::insert_card(app.state(), {notebook, alpha, std::nullopt, "q", std::nullopt, base + 6});
  // A card without a document counts for its day but creates no entry among the books.
  testing::insert_card(app.state(), {notebook, std::nullopt, "map card", std::nullopt, std::nullopt, base + 7});
  CardRow deleted{notebook, zeta, std::nullopt, "gone", std::nullopt, base + 8};
  deleted.deleted_at = base + 9;
  testing::insert_card(app.state(), deleted);
  // Created at 1 ms, on day 0, so the card itself stays out of the queried range and only its
  // reviews count.
  std::string reviewed = testing::insert_card(app.state(), {notebook, std::nullopt, "r", std::nullopt, std::nullopt, 1});
  testing::insert_review_log(app.state(), reviewed, base + kDay + 5);  // a day with only a review
  testing::insert_review_log(app.state(), reviewed, base + 10);

  Json result = activity(app, 0, 10, 11);
  ASSERT_EQ(result["days"].size(), 2u);
  // The zeta, alpha and map cards; the deleted card is left out, both here and in Zeta's own count
  // below.
  EXPECT_EQ(result["days"][0]["cards"], 3);
  EXPECT_EQ(result["days"][0]["reviews"], 1);
  EXPECT_EQ(result["days"][1], Json({{"day", 11}, {"activeMs", 0}, {"listenedMs", 0}, {"pages", 0.0}, {"cards", 0},
                                     {"reviews", 1}}));

  // Most time first; equal time and cards by title bytes ("Zeta" < "alpha").
  Json books = result["books"];
  std::vector<std::string> titles;
  for (const Json& b : books) titles.push_back(b["title"].get<std::string>());
  // Zeta (100 active) and alpha (60 active plus 40 listened) tie at 100 with one card each, so the
  // title decides: "Z" is byte 0x5A and "a" is 0x61.
  EXPECT_EQ(titles, (std::vector<std::string>{"Busy", "Zeta", "alpha", "Removed source"}));
  // Pins the order in which keys are written: sorted by name, activeMs would come first.
  EXPECT_EQ(books[0].begin().key(), "documentId");
  EXPECT_EQ(books[1], Json({{"documentId", zeta}, {"title", "Zeta"}, {"activeMs", 100}, {"listenedMs", 0},
                            {"pages", 0.0}, {"cards", 1}}));
  EXPECT_EQ(books[3]["documentId"], nullptr);
  EXPECT_EQ(books[3]["activeMs"], 7);
}

TEST(ReadingActivity, PageSumsStopAtTheLargestNumberInsteadOfBecomingNull) {
  // Each slice is a number the page may send; their sum must still be one,
  // for JSON has no infinity and would carry null where the screens add pages.
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> slices;  // pages_read of the day's slices, as stored
    double pages;
  };
  // 1e308 + 1e308 exceeds the largest double, about 1.8e308, and would become infinity; the sum is
  // held at kMax instead. Negative sums stop at -kMax in the same way.
  const Case cases[] = {
      {{1.5, 2}, 3.5},
      {{1e308, 1e308}, kMax},
      {{kMax, kMax, 1}, kMax},
      {{-1e308, -1e308}, -kMax},  // rows stored before slices were raised to 0
      // Infinities no command stores, from a database written elsewhere.
      {{kInf}, kMax},
      {{kInf, 1}, kMax},
      {{-kInf, -1}, -kMax},
  };
  for (const Case& c : cases) {
    TestApp app;
    std::string doc = testing::insert_document(app.state(), "Book");
    // Inserts rows directly, because record_reading_session would raise the negative pages to 0.
    for (double pages : c.slices) testing::insert_session(app.state(), doc, 100 * kDay, 10, 0, pages);
    Json result = activity(app, 0, 100, 100);
    ASSERT_EQ(result["days"].size(), 1u);
    EXPECT_EQ(result["days"][0]["pages"], c.pages) << result.dump();
    // The same bound has to hold in each place that adds pages: the day's total, the book's total
    // and the day detail.
    EXPECT_EQ(result["books"][0]["pages"], c.pages) << result.dump();
    Json detail = app.ok("reading_day_detail", {{"dayOffsetMs", 0}, {"day", 100}});
    EXPECT_EQ(detail["books"][0]["pages"], c.pages) << detail.dump();
  }
}

TEST(ReadingActivity, AFigureStoredAsTextIsReadAsMissingAndTheRestStillShows) {
  // An old backup or a hand-edited file can hold what no command stores: a
  // text in the page or time columns, a real where an integer belongs.
  struct Case {
    const char* name;
    const char* active_ms;   // SQL literals, as stored
    const char* pages_read;
    int64_t active;          // what the screen shows for that slice
    double pages;
  };
  // A text or blob counts as 0, and a real time loses its fraction: 12.75 is read as 12. SQLite
  // columns that are not STRICT keep a value they cannot convert, so such rows can exist.
  const Case cases[] = {
      {"text pages", "10", "'many'", 10, 0.0},
      {"blob pages", "10", "x'00'", 10, 0.0},
      {"text time", "'soon'", "2", 0, 2.0},
      {"real time", "12.75", "2", 12, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    std::string doc = testing::insert_document(app.state(), "Book");
    // An ordinary slice of 5 ms and 1.5 pages on the same day: the totals must still contain it,
    // so one odd value may not blank out the sum.
    testing::insert_session(app.state(), doc, 100 * kDay, 5, 0, 1.5);
    testing::exec_sql(app.state(), std::string("INSERT INTO reading_sessions (id, document_id, started_at, ended_at, "
                                               "active_ms, listened_ms, pages_read) VALUES ('odd', '") +
                                       doc + "', " + std::to_string(100 * kDay + 1) + ", " +
                                       std::to_string(100 * kDay + 2) + ", " + c.active_ms + ", 0, " + c.pages_read + ")");
    Json result = activity(app, 0, 100, 100);
    ASSERT_EQ(result["days"].size(), 1u) << result.dump();
    EXPECT_EQ(result["days"][0]["activeMs"], 5 + c.active) << result.dump();
    EXPECT_EQ(result["days"][0]["pages"], 1.5 + c.pages) << result.dump();
    EXPECT_EQ(result["books"][0]["activeMs"], 5 + c.active) << result.dump();
    Json detail = app.ok("reading_day_detail", {{"dayOffsetMs", 0}, {"day", 100}});
    EXPECT_EQ(detail["books"][0]["pages"], 1.5 + c.pages) << detail.dump();
  }
}

// Five cards cover the choice of title: the trimmed title, else the quote, else the note, else
// "Untitled card", with a blank text counting as missing. Later cards then push the day past the
// limit of 24 excerpts.
TEST(ReadingDayDetail, ListsTheOldest24ExcerptsWithTheirTitles) {
  TestApp app;
  std::string doc = testing::insert_document(app.state(), "Source Book");
  std::string notebook = testing::insert_notebook(app.state(), "N");
  const int64_t offset = -2 * kHour;
  const int64_t start = 50 * kDay + 2 * kHour;  // day 50 begins here for this offset
  std::string long_excerpt;
  // 100 pairs of a one-byte and a two-byte character: 200 characters in 300 bytes. The expected
  // title keeps 80 pairs, which is 160 characters or 240 bytes, and ends on a whole character.
  for (int i = 0; i < 200; ++i) long_excerpt += (i % 2 != 0) ? "\u00e9" : "a";  // multi-byte characters

  struct TitleCase {
    CardRow row;
    std::string title;
    Json source;
  };
  const TitleCase titles[] = {
      {{notebook, doc, "   ", "Quote"}, "Quote", "Source Book"},
      {{notebook, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "Untitled card", nullptr},
      {{notebook, doc, std::nullopt, "  ", "  the note "}, "the note", "Source Book"},
      {{notebook, doc, " Title ", "Quote"}, "Title", "Source Book"},
      {{notebook, doc, std::nullopt, long_excerpt}, long_excerpt.substr(0, 80 * 3), "Source Book"},
  };
  int64_t t = start;
  std::vector<std::string> ids;
  for (const TitleCase& c : titles) {
    CardRow row = c.row;
    // Created one millisecond apart, so oldest first is the order of the titles array and excerpt
    // i can be matched to titles[i].
    row.created_at = t++;
    ids.push_back(testing::insert_card(app.state(), row));
  }
  // With the five above this makes 30 cards on the day, of which the 24 oldest are listed: the
  // five title cases and 19 of these. The card at start - 1 belongs to day 49.
  for (int i = 0; i < 25; ++i) testing::insert_card(app.state(), {notebook, doc, "later", {}, {}, start + 1000 + i});
  testing::insert_card(app.state(), {notebook, doc, "day before", {}, {}, start - 1});
  std::string reviewed = ids[0];
  testing::insert_review_log(app.state(), reviewed, start + 5);
  testing::insert_review_log(app.state(), reviewed, start + kDay);  // next day

  // The day's count is not cut to 24 as the excerpt list is.
  EXPECT_EQ(activity(app, offset, 50, 50)["days"][0]["cards"], 30);
  Json detail = app.ok("reading_day_detail", {{"dayOffsetMs", offset}, {"day", 50}});
  EXPECT_EQ(detail["reviews"], 1);
  ASSERT_EQ(detail["excerpts"].size(), 24u);
  for (size_t i = 0; i < std::size(titles); ++i) {
    const Json& e = detail["excerpts"][i];
    EXPECT_EQ(e["cardId"], ids[i]);
    EXPECT_EQ(e["notebookId"], notebook);
    EXPECT_EQ(e["title"], titles[i].title) << i;
    EXPECT_EQ(e["source"], titles[i].source) << i;
    EXPECT_EQ(e["createdAt"], start + static_cast<int64_t>(i));
  }
  ASSERT_EQ(detail["books"].size(), 1u);
  // One less than the day's 30, because the untitled card has no document and belongs to no book.
  EXPECT_EQ(detail["books"][0]["cards"], 29);
}

}  // namespace
}  // namespace stackmere
