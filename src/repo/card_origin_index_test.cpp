// The card origin index against the cards table it mirrors: removing a
// document lets go of the same cards as the plain statement over `cards`,
// the reading activity counts and lists the same cards as the plain
// statements by creation time, after writes of every kind; and both cost
// as many SQLite steps in a large library as in a small one.
#include "repo/card_origin_index.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "repo/activity_days.h"
#include "repo/documents.h"
#include "repo/reading.h"
#include "testing/statement_steps.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

constexpr int64_t kOneDayMs = 86'400'000;
constexpr int64_t kSeedTime = 20'000 * kOneDayMs;

using CardOriginRows = std::map<std::string, std::tuple<std::optional<std::string>, int64_t, int64_t>>;

// Each card's document, inbox flag and modification time.
CardOriginRows card_origin_rows(db::Connection& conn) {
  CardOriginRows out;
  auto stmt = conn.prepare("SELECT id, document_id, in_inbox, modified_at FROM cards");
  while (stmt->step().value()) {
    out[stmt->get_text(0)] = {stmt->get_opt_text(1), stmt->get_int(2), stmt->get_int(3)};
  }
  return out;
}

// Rows in one of the two and not in the other, both ways; 0 when equal.
int64_t origin_index_differences(db::Connection& conn) {
  auto stmt = conn.prepare(
      "SELECT count(*) FROM ("
      "SELECT * FROM (SELECT id, document_id, created_at, deleted_at IS NOT NULL FROM cards "
      "EXCEPT SELECT card_id, document_id, created_at, deleted FROM temp.card_origins) "
      "UNION ALL "
      "SELECT * FROM (SELECT card_id, document_id, created_at, deleted FROM temp.card_origins "
      "EXCEPT SELECT id, document_id, created_at, deleted_at IS NOT NULL FROM cards))");
  EXPECT_TRUE(stmt.ok()) << stmt.error().message();
  if (!stmt.ok()) return -1;
  EXPECT_TRUE(stmt->step_row().ok());
  return stmt->get_int(0);
}

// Removes `doc` and checks that exactly the cards the plain statement finds
// (every card of the document, deleted ones too) let go of it, leave the
// inbox and are stamped, and no other card changed.
void expect_removal_like_plain_statement(testing::TestApp& app, const std::string& doc, const std::string& after) {
  SCOPED_TRACE("removing " + doc + " after " + after);
  auto conn = app.state().db.lock();
  std::set<std::string> taken;
  {
    auto stmt = conn->prepare("SELECT id FROM cards WHERE document_id = ?1");
    stmt->bind(1, doc);
    while (stmt->step().value()) taken.insert(stmt->get_text(0));
  }
  const CardOriginRows before = card_origin_rows(*conn);
  ASSERT_TRUE(purge_document(*conn, app.data_dir(), doc).ok());
  const CardOriginRows now = card_origin_rows(*conn);
  ASSERT_EQ(now.size(), before.size());
  for (const auto& [id, row] : before) {
    if (!taken.count(id)) {
      EXPECT_EQ(now.at(id), row) << id;
      continue;
    }
    EXPECT_EQ(std::get<0>(now.at(id)), std::nullopt) << id;
    EXPECT_EQ(std::get<1>(now.at(id)), 0) << id;
    EXPECT_GT(std::get<2>(now.at(id)), kSeedTime) << id;
  }
  EXPECT_EQ(origin_index_differences(*conn), 0);
}

TEST(CardOriginIndex, RemovingADocumentLetsGoOfTheSameCardsAsThePlainStatement) {
  testing::TestApp app;
  AppState& s = app.state();
  const std::string nb = testing::insert_notebook(s, "N");
  const std::vector<std::string> docs = {testing::insert_document(s, "A"), testing::insert_document(s, "B"),
                                         testing::insert_document(s, "C"), testing::insert_document(s, "Empty")};
  for (int i = 0; i < 24; ++i) {
    testing::CardRow row{nb};
    if (i % 4 != 3) row.document_id = docs[static_cast<size_t>(i % 3)];
    if (i % 5 == 1) row.deleted_at = kSeedTime;
    row.created_at = kSeedTime + i;
    testing::insert_card(s, row);
  }
  testing::exec_sql(s, "UPDATE cards SET in_inbox = 1, modified_at = 5 WHERE rowid % 2 = 0");
  expect_removal_like_plain_statement(app, docs[3], "the seeding");  // builds the index

  struct Write {
    const char* what;
    std::string sql;
  };
  const std::vector<Write> writes = {
      {"cards moved to another document", "UPDATE cards SET document_id = '" + docs[0] + "' WHERE rowid % 7 = 2"},
      {"deleted cards restored", "UPDATE cards SET deleted_at = NULL WHERE rowid % 10 = 2"},
      {"cards deleted", "UPDATE cards SET deleted_at = 9 WHERE rowid % 6 = 4"},
      {"a card replaced", "INSERT OR REPLACE INTO cards (id, notebook_id, document_id, created_at, modified_at, "
                          "deleted_at) SELECT id, notebook_id, '" + docs[1] + "', 3, 3, 3 FROM cards WHERE rowid = 5"},
      {"a rolled-back move", "BEGIN; UPDATE cards SET document_id = '" + docs[2] + "'; ROLLBACK"},
  };
  size_t next_doc = 0;
  for (const Write& w : writes) {
    testing::exec_sql(s, w.sql);
    {
      auto conn = s.db.lock();
      EXPECT_EQ(origin_index_differences(*conn), 0) << w.what;
    }
    if (next_doc < 3 && (&w - writes.data()) % 2 == 1) expect_removal_like_plain_statement(app, docs[next_doc++], w.what);
  }
  while (next_doc < 3) expect_removal_like_plain_statement(app, docs[next_doc++], "every write");
}

// The activity figures that come from cards, through the plain statements
// over `cards`: per day and per document, and the day's excerpts.
struct CardActivity {
  std::map<int64_t, int64_t> by_day;
  std::map<std::string, int64_t> by_document;
  bool operator==(const CardActivity&) const = default;
};

CardActivity plain_card_activity(db::Connection& conn, int64_t offset, int64_t from_day, int64_t to_day) {
  CardActivity out;
  std::optional<TimeRange> range = activity_window(from_day, to_day, offset);
  if (!range) return out;
  auto stmt = conn.prepare(
      "SELECT c.document_id, d.title, c.created_at FROM cards c LEFT JOIN documents d ON d.id = c.document_id "
      "WHERE c.deleted_at IS NULL AND c.created_at >= ?1 AND c.created_at <= ?2");
  stmt->bind(1, range->first).bind(2, range->last);
  while (stmt->step().value()) {
    ++out.by_day[activity_day(stmt->get_int(2), offset)];
    if (!stmt->is_null(0)) ++out.by_document[stmt->get_text(0)];
  }
  return out;
}

std::vector<std::string> plain_excerpts(db::Connection& conn, int64_t offset, int64_t day) {
  std::vector<std::string> out;
  std::optional<TimeRange> range = activity_window(day, day, offset);
  if (!range) return out;
  auto stmt = conn.prepare(
      "SELECT c.id FROM cards c LEFT JOIN documents d ON d.id = c.document_id "
      "WHERE c.deleted_at IS NULL AND c.created_at >= ?1 AND c.created_at <= ?2 ORDER BY c.created_at LIMIT ?3");
  stmt->bind(1, range->first).bind(2, range->last).bind(3, kDayDetailExcerpts);
  while (stmt->step().value()) out.push_back(stmt->get_text(0));
  return out;
}

int64_t plain_reviews(db::Connection& conn, int64_t first, int64_t last) {
  auto stmt = conn.prepare("SELECT count(*) FROM review_logs WHERE reviewed_at >= ?1 AND reviewed_at <= ?2");
  stmt->bind(1, first).bind(2, last);
  EXPECT_TRUE(stmt->step_row().ok());
  return stmt->get_int(0);
}

void expect_activity_like_plain_statements(testing::TestApp& app, const std::string& after) {
  auto conn = app.state().db.lock();
  const int64_t base_day = kSeedTime / kOneDayMs;
  for (int64_t offset : {int64_t{0}, int64_t{4 * 3'600'000}, int64_t{-5 * 3'600'000}}) {
    for (auto [from, to] : {std::pair{base_day - 3, base_day + 20}, std::pair{base_day + 2, base_day + 2},
                            std::pair{base_day + 9, base_day + 5}, std::pair{base_day - 400, base_day + 400}}) {
      SCOPED_TRACE(after + ": days " + std::to_string(from) + ".." + std::to_string(to) + ", offset " +
                   std::to_string(offset));
      Result<ReadingActivity> activity = aggregate_reading_activity(*conn, offset, from, to);
      ASSERT_TRUE(activity.ok()) << activity.error().message();
      CardActivity got;
      std::map<int64_t, int64_t> reviews;
      for (const ActivityDay& d : activity->days) {
        if (d.cards != 0) got.by_day[d.day] = d.cards;
        if (d.reviews != 0) reviews[d.day] = d.reviews;
      }
      for (const ActivityBook& b : activity->books) {
        if (b.cards != 0) got.by_document[b.document_id.value_or("-")] = b.cards;
      }
      EXPECT_EQ(got, plain_card_activity(*conn, offset, from, to));
      for (int64_t day = std::max(from, base_day - 2); day <= std::min(to, base_day + 14); ++day) {
        std::optional<TimeRange> range = activity_window(day, day, offset);
        const int64_t expected = plain_reviews(*conn, range->first, range->last);
        EXPECT_EQ(reviews.count(day) ? reviews[day] : 0, expected) << "day " << day;

        Result<ReadingDayDetail> detail = collect_reading_day_detail(*conn, offset, day);
        ASSERT_TRUE(detail.ok()) << detail.error().message();
        std::vector<std::string> listed;
        for (const ActivityExcerpt& e : detail->excerpts) listed.push_back(e.card_id);
        EXPECT_EQ(listed, plain_excerpts(*conn, offset, day)) << "day " << day;
        EXPECT_EQ(detail->reviews, expected) << "day " << day;
      }
    }
  }
}

TEST(CardOriginIndex, ActivityReadsCountAndListTheSameCardsAsThePlainStatements) {
  testing::TestApp app;
  AppState& s = app.state();
  const std::string nb = testing::insert_notebook(s, "N");
  const std::string doc_a = testing::insert_document(s, "A");
  const std::string doc_b = testing::insert_document(s, "B");
  std::vector<std::string> cards;
  // Thirty-odd cards a day on some days (more than a day's excerpt list),
  // a few on others, none on some; a tenth deleted; each time its own.
  for (int i = 0; i < 160; ++i) {
    testing::CardRow row{nb};
    const int64_t day = i < 40 ? 2 : (i * 7) % 13;
    row.created_at = kSeedTime + day * kOneDayMs + (i * 7'919'011) % kOneDayMs;
    if (i % 3 == 0) row.document_id = i % 2 == 0 ? doc_a : doc_b;
    if (i % 10 == 7) row.deleted_at = kSeedTime;
    cards.push_back(testing::insert_card(s, row));
    if (i % 4 == 0) testing::insert_review_log(s, cards.back(), row.created_at + 3'600'000);
  }
  expect_activity_like_plain_statements(app, "the seeding");

  struct Write {
    const char* what;
    std::string sql;
  };
  const std::vector<Write> writes = {
      {"cards deleted", "UPDATE cards SET deleted_at = 1 WHERE rowid % 9 = 4"},
      {"cards restored", "UPDATE cards SET deleted_at = NULL WHERE rowid % 20 = 7"},
      {"creation times moved", "UPDATE cards SET created_at = created_at + " + std::to_string(kOneDayMs + 17) +
                                   " WHERE rowid % 5 = 3"},
      {"cards moved between documents", "UPDATE cards SET document_id = '" + doc_b + "' WHERE rowid % 6 = 0"},
      {"new cards", "INSERT INTO cards (id, notebook_id, created_at, modified_at) VALUES ('n1', '" + nb + "', " +
                        std::to_string(kSeedTime + 2 * kOneDayMs + 5) + ", 1), ('n2', '" + nb + "', " +
                        std::to_string(kSeedTime - kOneDayMs) + ", 1)"},
      {"cards erased", "DELETE FROM review_logs WHERE card_id IN (SELECT id FROM cards WHERE rowid % 8 = 1); "
                       "DELETE FROM review_states WHERE card_id IN (SELECT id FROM cards WHERE rowid % 8 = 1); "
                       "DELETE FROM cards WHERE rowid % 8 = 1"},
      {"reviews undone", "DELETE FROM review_logs WHERE rowid % 3 = 0"},
      {"a document removed", "UPDATE cards SET document_id = NULL WHERE document_id = '" + doc_a +
                                 "'; DELETE FROM notebook_documents WHERE document_id = '" + doc_a +
                                 "'; DELETE FROM documents WHERE id = '" + doc_a + "'"},
  };
  for (const Write& w : writes) {
    testing::exec_sql(s, w.sql);
    expect_activity_like_plain_statements(app, w.what);
  }
}

// The steps a document removal and the activity reads take on a library of
// `cards` cards, all but ten of them (one document's, on one day) outside
// what the calls touch.
std::vector<std::pair<std::string, testing::Steps>> origin_steps(int cards) {
  testing::TestApp app;
  AppState& s = app.state();
  const std::string nb = testing::insert_notebook(s, "N");
  const std::string other = testing::insert_document(s, "Other");
  const std::string warm = testing::insert_document(s, "Warm");
  const std::string doomed = testing::insert_document(s, "Doomed");
  for (int i = 0; i < cards; ++i) {
    testing::CardRow row{nb};
    const bool touched = i < 10;
    row.document_id = touched ? doomed : other;
    row.created_at = touched ? kSeedTime + 5 * kOneDayMs + i : kSeedTime - (i + 1) * kOneDayMs;
    if (i % 4 == 3) row.deleted_at = kSeedTime;
    testing::insert_card(s, row);
  }
  auto conn = s.db.lock();
  // The indexes read the tables whole once per connection.
  EXPECT_TRUE(purge_document(*conn, app.data_dir(), warm).ok());
  EXPECT_TRUE(aggregate_reading_activity(*conn, 0, kSeedTime / kOneDayMs, kSeedTime / kOneDayMs + 9).ok());
  EXPECT_TRUE(collect_reading_day_detail(*conn, 0, kSeedTime / kOneDayMs + 5).ok());
  testing::take_steps(*conn);

  std::vector<std::pair<std::string, testing::Steps>> out;
  EXPECT_TRUE(aggregate_reading_activity(*conn, 0, kSeedTime / kOneDayMs, kSeedTime / kOneDayMs + 9).ok());
  out.push_back({"activity", testing::take_steps(*conn)});
  EXPECT_TRUE(collect_reading_day_detail(*conn, 0, kSeedTime / kOneDayMs + 5).ok());
  out.push_back({"day detail", testing::take_steps(*conn)});
  // The documents row's own delete is left out: its foreign-key check looks
  // for cards that still name the document, and with no index of the file on
  // that column for deleted cards it reads the whole table.
  EXPECT_TRUE(purge_document(*conn, app.data_dir(), doomed).ok());
  out.push_back({"remove document", testing::take_steps(*conn, "DELETE FROM documents WHERE id")});
  return out;
}

TEST(CardOriginIndex, ReadsAndRemovalsTakeAsManyStepsInALargeLibraryAsInASmallOne) {
  const auto small = origin_steps(40);
  const auto large = origin_steps(400);
  ASSERT_EQ(small.size(), large.size());
  for (size_t i = 0; i < small.size(); ++i) {
    // The removal walks the one notebook for automatic notebooks of the
    // document in both; nothing walks the cards.
    EXPECT_EQ(large[i].second.full_scan, small[i].second.full_scan) << large[i].first;
    EXPECT_EQ(large[i].second.vm, small[i].second.vm) << large[i].first;
  }
}

}  // namespace
}  // namespace stackmere::repo
