// The review statistics, the tag decks, the due lists and the notebook list's
// counts against plain statements that read the tables directly, on a library of
// varied cards (deleted, suspended, untagged and many-tagged, in several
// notebooks, with reviews over many days either side of the epoch), after
// each of a run of writes: whatever the reads keep beside the tables must
// follow every write.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "repo/cards.h"
#include "repo/notebooks.h"
#include "repo/reading.h"
#include "repo/review.h"
#include "testing/commit_elsewhere.h"
#include "testing/plain_due_list.h"
#include "testing/statement_steps.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

// A day's length in the unit of the stored times. Test times are built as a day number times this,
// so day 20'000 starts at 1,728,000,000,000 ms and a small addend stays within that day.
constexpr int64_t kOneDay = 86'400'000;

// Reads a plain statement into JSON values, so that rows of different shapes compare with one `==`
// and print on a mismatch. A failed prepare or step is recorded as a test failure and ends the
// read with the rows gathered so far, so a caller that takes `[0][0]` needs a query that gives a
// row, such as a bare count(*).
std::vector<std::vector<Json>> rows_of(db::Connection& conn, const std::string& sql, int64_t now) {
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  std::vector<std::vector<Json>> rows;
  if (!stmt.ok()) return rows;
  // SQLite refuses to bind a parameter the statement does not have. The query for the review days
  // has none, so its caller passes 0 for `now` and nothing is bound.
  if (sql.find("?1") != std::string::npos) stmt->bind(1, now);
  while (true) {
    Result<bool> row = stmt->step();
    EXPECT_TRUE(row.ok()) << sql;
    // A failed step leaves the loop just as the end of the rows does; otherwise a statement that
    // keeps failing would be stepped forever.
    if (!row.ok() || !*row) break;
    std::vector<Json> values;
    for (int i = 0; i < stmt->column_count(); ++i) {
      // NULL is tested first so that it stays apart from 0 and from empty text. Integers keep
      // their type because the expected counts are compared with, or assigned to, 64-bit fields.
      if (stmt->is_null(i)) values.emplace_back(nullptr);
      else if (sqlite3_column_type(stmt->raw(), i) == SQLITE_INTEGER) values.emplace_back(stmt->get_int(i));
      else values.emplace_back(stmt->get_text(i));
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

// Works the statistics out again from the base tables, touching none of the temporary ones. The
// streak rule comes from the repository's own streak_days, so the comparison of streaks rests on
// which days are fed to it.
ReviewStats expected_stats(db::Connection& conn, int64_t now) {
  ReviewStats stats;
  stats.due_now = rows_of(conn,
                          "SELECT count(*) FROM review_states rs JOIN cards c ON c.id = rs.card_id "
                          "AND c.deleted_at IS NULL WHERE rs.suspended = 0 AND rs.due <= ?1",
                          now)[0][0];
  // Floors to the start of the UTC day for times before the epoch too, where C++'s `%` gives a
  // negative remainder. For now = -43,200,000 the remainder becomes +43,200,000 and the day starts
  // at -86,400,000, which is day -1; plain truncation would give 0.
  const int64_t day_start = now - (((now % kOneDay) + kOneDay) % kOneDay);
  // Bounded below only, so a log later than today counts as well: the review written for tomorrow
  // counts at a clock that stands on today.
  stats.reviewed_today = rows_of(conn, "SELECT count(*) FROM review_logs WHERE reviewed_at >= ?1", day_start)[0][0];
  std::vector<int64_t> days;
  // SQLite's integer division truncates towards zero, so negative times are shifted by one to
  // floor them: -1 and -86,400,000 both give day -1, and -86,400,001 gives day -2. Adding before
  // dividing also keeps the earliest 64-bit time from overflowing. DISTINCT and the descending
  // order are what streak_days requires of its input.
  for (const auto& row : rows_of(conn,
                                 "SELECT DISTINCT CASE WHEN reviewed_at < 0 THEN (reviewed_at + 1) / 86400000 - 1 "
                                 "ELSE reviewed_at / 86400000 END FROM review_logs ORDER BY 1 DESC",
                                 0))
    days.push_back(row[0]);
  // `day_start` is a whole multiple of a day, so this division is exact before the epoch too.
  stats.streak_days = streak_days(days, day_start / kOneDay);
  // The window ends where the seventh day does, and that end is excluded, so the highest bucket a
  // row can reach is 6. There is no lower bound, because overdue cards belong to the forecast.
  for (const auto& row : rows_of(conn,
                                 "SELECT rs.due FROM review_states rs JOIN cards c ON c.id = rs.card_id "
                                 "AND c.deleted_at IS NULL WHERE rs.suspended = 0 AND rs.due < ?1",
                                 day_start + kForecastDays * kOneDay)) {
    // A card due two and a half days after the day's start gives bucket 2; one overdue by three
    // days gives -3, which the clamp below moves into bucket 0, today.
    int64_t bucket = (row[0].get<int64_t>() - day_start) / kOneDay;
    ++stats.forecast[static_cast<size_t>(std::clamp<int64_t>(bucket, 0, kForecastDays - 1))];
  }
  return stats;
}

// The inner joins drop a tag without a due card, so the tag named "unused" must be absent rather
// than listed with 0. The tags here have different names, so ordering by count and then name
// leaves no ties.
std::vector<std::vector<Json>> expected_decks(db::Connection& conn, int64_t now) {
  return rows_of(conn,
                 "SELECT t.id, t.name, count(*) FROM card_tags ct JOIN tags t ON t.id = ct.tag_id "
                 "JOIN cards c ON c.id = ct.card_id AND c.deleted_at IS NULL "
                 "JOIN review_states rs ON rs.card_id = c.id WHERE rs.suspended = 0 AND rs.due <= ?1 "
                 "GROUP BY t.id, t.name ORDER BY count(*) DESC, t.name",
                 now);
}

// Gives id, live cards, due cards and documents, in the order the caller builds its own rows. The
// WHERE clause uses the `card_count` alias, which SQLite allows: an automatic notebook is listed
// only with at least one live card, one without an automatic document even when empty.
std::vector<std::vector<Json>> expected_notebooks(db::Connection& conn, int64_t now) {
  return rows_of(conn,
                 "SELECT n.id, (SELECT count(*) FROM cards c WHERE c.notebook_id = n.id AND c.deleted_at IS NULL) "
                 "AS card_count, (SELECT count(*) FROM cards c JOIN review_states rs ON rs.card_id = c.id "
                 "WHERE c.notebook_id = n.id AND c.deleted_at IS NULL AND rs.suspended = 0 AND rs.due <= ?1), "
                 "(SELECT count(*) FROM notebook_documents nd WHERE nd.notebook_id = n.id) FROM notebooks n "
                 "WHERE n.auto_document_id IS NULL OR card_count > 0 ORDER BY n.modified_at DESC",
                 now);
}

// The due list through the plain join, as it was read before the due index
// served it.
Json expected_due_list(db::Connection& conn, const std::optional<std::string>& notebook_id,
                       const std::optional<std::string>& tag_id, int64_t now) {
  auto stmt = conn.prepare(testing::kPlainDueListSql);
  EXPECT_TRUE(stmt.ok());
  Json out = Json::array();
  if (!stmt.ok()) return out;
  stmt->bind(1, now).bind(2, notebook_id).bind(3, tag_id);
  while (stmt->step().value()) {
    // The card's columns come first, so the state is read from column kCardColumnCount on. Both
    // sides go through due_card_to_json, so the comparison covers the fields it writes and,
    // through the array, the order of the cards.
    out.push_back(due_card_to_json({card_from_row(*stmt).value(), review_state_from_row(*stmt, kCardColumnCount).value()}));
  }
  return out;
}

// Every filter of the due list: none, each notebook, each tag, and a tag
// within a notebook.
void expect_due_lists_match(testing::TestApp& app, int64_t now, const std::vector<std::string>& notebooks,
                            const std::vector<std::string>& tags) {
  // Each pair is a notebook and a tag, with nullopt for a filter not given. The last two added are
  // both filters at once and an id that matches nothing, for which the list must be empty and not
  // an error.
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> filters = {{std::nullopt, std::nullopt}};
  for (const std::string& nb : notebooks) filters.push_back({nb, std::nullopt});
  for (const std::string& tag : tags) filters.push_back({std::nullopt, tag});
  filters.push_back({notebooks.front(), tags.front()});
  filters.push_back({"no such notebook", std::nullopt});
  // The lock is held over both reads of every filter, so no write through this connection can fall
  // between the list and the one it is compared with.
  auto conn = app.state().db.lock();
  for (const auto& [notebook_id, tag_id] : filters) {
    Result<std::vector<DueCard>> due = list_due_card_rows(*conn, notebook_id, tag_id, now);
    ASSERT_TRUE(due.ok()) << due.error().message();
    Json got = Json::array();
    for (const DueCard& entry : *due) got.push_back(due_card_to_json(entry));
    EXPECT_EQ(got, expected_due_list(*conn, notebook_id, tag_id, now))
        << "notebook " << notebook_id.value_or("-") << ", tag " << tag_id.value_or("-");
  }
}

// Compares the reads at one clock with the plain queries. The order counts: the statistics and
// decks come first, so that the notebook list below finds the due index built on this connection.
void expect_reads_match(testing::TestApp& app, int64_t now, const std::string& after) {
  SCOPED_TRACE("after " + after + ", now " + std::to_string(now));
  auto conn = app.state().db.lock();
  Result<ReviewStats> stats = compute_review_stats(*conn, now);
  ASSERT_TRUE(stats.ok()) << stats.error().message();
  ReviewStats expected = expected_stats(*conn, now);
  EXPECT_EQ(stats->due_now, expected.due_now);
  EXPECT_EQ(stats->reviewed_today, expected.reviewed_today);
  EXPECT_EQ(stats->streak_days, expected.streak_days);
  EXPECT_EQ(stats->forecast, expected.forecast);

  Result<std::vector<TagDeck>> decks = count_due_by_tag(*conn, now);
  ASSERT_TRUE(decks.ok()) << decks.error().message();
  std::vector<std::vector<Json>> got_decks;
  for (const TagDeck& d : *decks) got_decks.push_back({d.tag_id, d.name, d.due_count});
  EXPECT_EQ(got_decks, expected_decks(*conn, now));

  // The notebook list counts through the review's due index once this
  // connection has it (the reads above built it); on a fresh connection the
  // first list counts plainly and the second builds the index.
  Result<db::Connection> fresh = db::open_connection(app.data_dir() / "stackmere.db");
  ASSERT_TRUE(fresh.ok()) << fresh.error().message();
  int fresh_lists = 0;
  // The fresh connection appears twice on purpose, for its first and its second list. The expected
  // rows are read through `conn` each time, so the readers must agree with the same tables.
  for (db::Connection* reader : {&*conn, &*fresh, &*fresh}) {
    SCOPED_TRACE(reader == &*conn ? "through the due index"
                                  : "list " + std::to_string(++fresh_lists) + " on a fresh connection");
    Result<std::vector<Notebook>> notebooks = notebook_summaries(*reader, app.data_dir(), now);
    ASSERT_TRUE(notebooks.ok()) << notebooks.error().message();
    std::vector<std::vector<Json>> got_notebooks;
    for (const Notebook& n : *notebooks) got_notebooks.push_back({n.id, n.card_count, n.due_count, n.document_count});
    EXPECT_EQ(got_notebooks, expected_notebooks(*conn, now));
  }
}

// Seeds a library, compares every read, then repeats the comparison after each write. The writes
// pile up in one library, so a row missed after one of them can still show after a later one.
TEST(ReviewReads, MatchTheTablesOverVariedDataAndWrites) {
  testing::TestApp app;
  AppState& s = app.state();
  const int64_t base = 20'000 * kOneDay;
  const std::string nb_a = testing::insert_notebook(s, "A");
  const std::string nb_b = testing::insert_notebook(s, "B");
  // Never given a card by the seeding and made automatic below, so it must stay out of the
  // notebook list.
  const std::string nb_empty_auto = testing::insert_notebook(s, "Empty");
  const std::string doc = testing::insert_document(s, "Doc");
  testing::attach_document(s, nb_b, doc);
  // Automatic notebooks: listed only while they hold a live card.
  testing::exec_sql(s, "UPDATE notebooks SET auto_document_id = '" + doc + "' WHERE id IN ('" + nb_empty_auto +
                           "', '" + nb_a + "')");
  const std::string tag_x = testing::insert_tag(s, "x");
  const std::string tag_y = testing::insert_tag(s, "y");
  const std::string tag_z = testing::insert_tag(s, "z");
  testing::insert_tag(s, "unused");
  std::vector<std::string> cards;
  // Cards are spread by remainders so that the properties overlap: a third go to notebook B,
  // numbers 3, 10, 17 and 24 are suspended, 4, 9, 14, 19, 24 and 29 are deleted, and 24 is both.
  for (int i = 0; i < 30; ++i) {
    testing::CardRow row{i % 3 == 0 ? nb_b : nb_a};
    // Due times run in half-day steps from six days before `base` (i = 0) to eight and a half days
    // after it (i = 29), so cards fall before, inside and beyond the forecast. The added `i`
    // milliseconds put them slightly off the day and half-day limits.
    row.due = base + (i - 12) * kOneDay / 2 + i;
    row.suspended = i % 7 == 3;
    if (i % 5 == 4) row.deleted_at = base;
    cards.push_back(testing::insert_card(s, row));
    // Even cards get x, every fourth y and every sixth z, so cards 0, 12 and 24 carry all three
    // and the odd ones none.
    if (i % 2 == 0) testing::tag_card(s, cards.back(), tag_x);
    if (i % 4 == 0) testing::tag_card(s, cards.back(), tag_y);
    if (i % 6 == 0) testing::tag_card(s, cards.back(), tag_z);
  }
  // Reviews on runs of days with gaps, some before the epoch, two on one day.
  for (int64_t day : {-3, -2, -1, 0, 1, 19'990, 19'996, 19'997, 19'998, 19'999, 20'000}) {
    // Adding 40 keeps the index from going negative for the days before the epoch: day -3 gives 37
    // % 30 = 7. This log lies just after its day's start and the next one on its last millisecond,
    // so a wrong rounding moves one of them to another day.
    testing::insert_review_log(s, cards[static_cast<size_t>((day + 40) % 30)], day * kOneDay + 5);
    testing::insert_review_log(s, cards[3], day * kOneDay + kOneDay - 1);
  }

  // The clocks stand inside a day, exactly on its start and on its last millisecond, past the
  // reviews, and on both sides of the epoch. With the seeded logs the first has a streak of 5
  // (days 19,996 to 20,000), the second also 5, ending yesterday, and the fourth 0.
  const std::vector<int64_t> clocks = {base + 3'600'000, base + kOneDay, base + 2 * kOneDay - 1, base + 9 * kOneDay,
                                       -kOneDay / 2,        1,           base - 7 * kOneDay};
  auto check = [&](const std::string& after) {
    for (int64_t now : clocks) {
      expect_reads_match(app, now, after);
      SCOPED_TRACE("after " + after + ", now " + std::to_string(now));
      expect_due_lists_match(app, now, {nb_a, nb_b}, {tag_x, tag_y, tag_z});
    }
  };
  // Comparing before the first write also builds the temporary tables, so the writes below meet
  // them already in place.
  check("the seeding");

  struct Write {
    const char* what;
    std::string sql;
  };
  // The order matters: later writes work on rows of earlier ones, as log l2 is moved and then
  // renamed to l3, and card c1's state is replaced and then handed to c2. Changes to ids test that
  // the old row goes as well as the new one coming; the rolled-back write must change nothing; the
  // two extreme log times test the day arithmetic at the ends of the 64-bit range.
  const std::vector<Write> writes = {
      {"a review today", "INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES ('l1', '" + cards[1] +
                             "', 3, " + std::to_string(base + 7) + ")"},
      {"a review tomorrow", "INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES ('l2', '" + cards[2] +
                                "', 3, " + std::to_string(base + kOneDay + 9) + ")"},
      {"a review moved", "UPDATE review_logs SET reviewed_at = " + std::to_string(base - 2 * kOneDay) +
                             " WHERE id = 'l2'"},
      {"a review undone", "DELETE FROM review_logs WHERE id = 'l1'"},
      {"a log renamed", "UPDATE review_logs SET id = 'l3' WHERE id = 'l2'"},
      {"a new card and its state", "INSERT INTO cards (id, notebook_id, created_at, modified_at) VALUES ('c1', '" +
                                       nb_a + "', 1, 1); INSERT INTO review_states (card_id, due) VALUES ('c1', " +
                                       std::to_string(base) + ")"},
      {"a state replaced", "INSERT OR REPLACE INTO review_states (card_id, due) VALUES ('c1', " +
                               std::to_string(base + 4 * kOneDay) + ")"},
      {"a state handed to another card", "INSERT INTO cards (id, notebook_id, created_at, modified_at) VALUES ('c2', '" +
                                             nb_b + "', 1, 1); UPDATE review_states SET card_id = 'c2' WHERE card_id = 'c1'"},
      {"cards deleted", "UPDATE cards SET deleted_at = 7 WHERE rowid % 4 = 1"},
      {"cards restored", "UPDATE cards SET deleted_at = NULL WHERE rowid % 8 = 1"},
      {"cards moved", "UPDATE cards SET notebook_id = '" + nb_b + "' WHERE rowid % 5 = 2"},
      {"states rescheduled", "UPDATE review_states SET due = due + " + std::to_string(3 * kOneDay) +
                                 " WHERE rowid % 3 = 0"},
      {"states suspended", "UPDATE review_states SET suspended = 1 - suspended WHERE rowid % 4 = 2"},
      {"tags added", "INSERT INTO card_tags (card_id, tag_id) SELECT id, '" + tag_z +
                         "' FROM cards WHERE rowid % 3 = 1 AND id NOT IN (SELECT card_id FROM card_tags "
                         "WHERE tag_id = '" + tag_z + "')"},
      {"a tag handed over", "UPDATE card_tags SET tag_id = '" + tag_y + "' WHERE tag_id = '" + tag_x +
                                "' AND card_id NOT IN (SELECT card_id FROM card_tags WHERE tag_id = '" + tag_y + "')"},
      {"a tag dropped", "DELETE FROM card_tags WHERE tag_id = '" + tag_z + "'"},
      {"cards erased", "DELETE FROM card_tags WHERE card_id IN (SELECT id FROM cards WHERE rowid % 6 = 5); "
                       "DELETE FROM review_logs WHERE card_id IN (SELECT id FROM cards WHERE rowid % 6 = 5); "
                       "DELETE FROM review_states WHERE card_id IN (SELECT id FROM cards WHERE rowid % 6 = 5); "
                       "DELETE FROM cards WHERE rowid % 6 = 5"},
      {"logs at both ends of time", "INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES ('l4', '" +
                                        cards[0] + "', 3, -9223372036854775808), ('l5', '" + cards[5] +
                                        "', 3, 9223372036854775807)"},
      {"the far future undone", "DELETE FROM review_logs WHERE id = 'l5'"},
      {"a rolled-back write", "BEGIN; DELETE FROM review_logs; UPDATE cards SET deleted_at = 1; ROLLBACK"},
      {"every tag gone", "DELETE FROM card_tags"},
      {"every log gone", "DELETE FROM review_logs"},
  };
  for (const Write& w : writes) {
    testing::exec_sql(s, w.sql);
    check(w.what);
  }
}

// The due lists of a notebook and of a tag with 5 due cards each, on a
// library of `cards` other due cards, with the steps each took.
std::vector<std::pair<std::string, testing::Steps>> due_list_steps(int cards) {
  testing::TestApp app;
  AppState& s = app.state();
  const int64_t now = 20'000 * kOneDay;
  const std::string big = testing::insert_notebook(s, "Big");
  const std::string small = testing::insert_notebook(s, "Small");
  const std::string tag = testing::insert_tag(s, "t");
  // The first five cards are alone in the small notebook, the next five carry the tag, and the
  // remaining `cards` have neither.
  for (int i = 0; i < cards + 10; ++i) {
    testing::CardRow row{i < 5 ? small : big};
    // Every card is due, and later cards are due earlier, so the ten wanted ones come last in due
    // order. A list that walked all due cards and filtered them would have to pass every other
    // card first, and its steps would grow with the library.
    row.due = now - 1'000 - i;
    const std::string id = testing::insert_card(s, row);
    if (i >= 5 && i < 10) testing::tag_card(s, id, tag);
  }
  auto conn = s.db.lock();
  EXPECT_TRUE(list_due_card_rows(*conn, small, std::nullopt, now).ok());  // builds the due index
  EXPECT_TRUE(list_due_card_rows(*conn, std::nullopt, tag, now).ok());
  // Drops the steps counted so far, which include building the index; that cost does grow with the
  // library.
  testing::take_steps(*conn);
  std::vector<std::pair<std::string, testing::Steps>> out;
  // The size shows that the filter found exactly its five cards, so the steps measured are those
  // of a complete answer.
  EXPECT_EQ(list_due_card_rows(*conn, small, std::nullopt, now)->size(), 5u);
  out.push_back({"by notebook", testing::take_steps(*conn)});
  EXPECT_EQ(list_due_card_rows(*conn, std::nullopt, tag, now)->size(), 5u);
  out.push_back({"by tag", testing::take_steps(*conn)});
  return out;
}

// The steps must be equal, not merely close, with 40 and with 400 other due cards. The larger
// number is also above kDueListLimit, so the limit alone could not hide a walk over the whole
// library.
TEST(ReviewReads, FilteredDueListsTakeAsManyStepsInALargeLibraryAsInASmallOne) {
  const auto small = due_list_steps(40);
  const auto large = due_list_steps(400);
  ASSERT_EQ(small.size(), large.size());
  for (size_t i = 0; i < small.size(); ++i) EXPECT_EQ(large[i].second, small[i].second) << large[i].first;
}

// A review time that is not an integer (a hand-edited file): compared with
// today's start as SQLite compares mixed types, so text and blobs count as
// today's; one the streak walk meets is an error; once it is gone the
// statistics count as usual. The activity counts such times alike whether it
// reads the log time index or the logs.
TEST(ReviewReads, ReviewTimesThatAreNotIntegersCountAsSqliteComparesThem) {
  // `value` is an SQL literal pasted into the insert, which is how text, a blob and a real reach a
  // column declared for integers.
  struct Case {
    const char* kind;
    std::string value;
    int64_t reviewed_today;  // -1: the statistics fail
  };
  const int64_t now = 20'000 * kOneDay + 3'600'000;
  const int64_t day_start = 20'000 * kOneDay;
  // SQLite orders text and blobs after every number, so both pass "at or after today's start" and
  // make 2 with the ordinary log of today. The real keeps its fraction, since it has no exact
  // integer form, and lies within today, where the streak walk reads it.
  const std::vector<Case> cases = {
      {"text", "'soon'", 2},
      {"blob", "x'00'", 2},
      {"a real the walk meets", std::to_string(day_start + 9) + ".5", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    testing::TestApp app;
    AppState& s = app.state();
    const std::string card = testing::insert_card(s, testing::CardRow{testing::insert_notebook(s, "A")});
    // One log today and one yesterday: without the odd row the answers are 1 review today and a
    // streak of 2.
    testing::insert_review_log(s, card, day_start + 5);
    testing::insert_review_log(s, card, day_start - kOneDay + 5);
    {
      auto conn = s.db.lock();
      ASSERT_TRUE(compute_review_stats(*conn, now).ok());  // the connection's reads are built
    }
    testing::exec_sql(s, "INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES ('odd', '" + card +
                             "', 3, " + c.value + ")");
    auto conn = s.db.lock();
    Result<ReviewStats> stats = compute_review_stats(*conn, now);
    // The statistics took the log times here; the activity reads them too,
    // and answers as it does from the logs themselves on a fresh connection.
    Result<db::Connection> fresh = db::open_connection(app.data_dir() / "stackmere.db");
    ASSERT_TRUE(fresh.ok()) << fresh.error().message();
    // The second offset, minus four hours, moves the limits of the days, so the same logs are also
    // grouped across a different midnight.
    for (const int64_t offset : {int64_t{0}, int64_t{-4 * 3'600'000}}) {
      // An error becomes its message, so the two connections must agree on failures too, not only
      // on answers.
      auto answer = [&](db::Connection& reader) {
        Result<ReadingActivity> activity = aggregate_reading_activity(reader, offset, 19'990, 20'010);
        Result<ReadingDayDetail> detail = collect_reading_day_detail(reader, offset, 20'000);
        if (!activity.ok()) return Json(activity.error().message());
        if (!detail.ok()) return Json(detail.error().message());
        return Json::array({reading_activity_to_json(*activity), reading_day_detail_to_json(*detail)});
      };
      EXPECT_EQ(answer(*conn), answer(*fresh)) << "offset " << offset;
    }
    if (c.reviewed_today < 0) {
      ASSERT_FALSE(stats.ok());
      EXPECT_NE(stats.error().message().find("Invalid column type Real"), std::string::npos)
          << stats.error().message();
    } else {
      ASSERT_TRUE(stats.ok()) << stats.error().message();
      EXPECT_EQ(stats->reviewed_today, c.reviewed_today);
      EXPECT_EQ(stats->streak_days, 2);
    }
    // Run on `conn` itself, whose lock this scope still holds. Removing the odd log must bring the
    // statistics back, even after a failed call on the same connection.
    ASSERT_TRUE(conn->exec("DELETE FROM review_logs WHERE id = 'odd'").ok());
    stats = compute_review_stats(*conn, now);
    ASSERT_TRUE(stats.ok()) << stats.error().message();
    EXPECT_EQ(stats->reviewed_today, 1);
    EXPECT_EQ(stats->streak_days, 2);
  }
}

// A commit through another connection just as a read begins: the read
// answers for the file as it was before the commit or after it, never for
// the tables after it and the due index before it.
TEST(ReviewReads, ACommitElsewhereAsAReadBeginsGivesTheFileBeforeOrAfterIt) {
  testing::TestApp app;
  AppState& s = app.state();
  const int64_t now = 20'000 * kOneDay;
  testing::CardRow row{testing::insert_notebook(s, "A")};
  row.due = now - 5;
  testing::insert_card(s, row);
  // Adds a notebook together with a live, due card, so the commit changes both the tables and the
  // due index. An answer that mixed the two moments, such as notebook B with one card but none
  // due, would equal neither expected list.
  const std::string elsewhere =
      "INSERT INTO notebooks (id, title, created_at, modified_at) VALUES ('B', 'B', 9, 9); "
      "INSERT INTO cards (id, notebook_id, created_at, modified_at) VALUES ('b1', 'B', 1, 1); "
      "INSERT INTO review_states (card_id, due) VALUES ('b1', " + std::to_string(now - 7) + ")";
  auto conn = s.db.lock();
  ASSERT_TRUE(list_due_card_rows(*conn, std::nullopt, std::nullopt, now).ok());  // builds the due index
  const auto before = expected_notebooks(*conn, now);
  std::vector<std::vector<Json>> got;
  {
    testing::CommitElsewhereAt other(*conn, app.data_dir() / "stackmere.db", "SELECT n.id", elsewhere);
    Result<std::vector<Notebook>> notebooks = notebook_summaries(*conn, app.data_dir(), now);
    ASSERT_TRUE(notebooks.ok()) << notebooks.error().message();
    // Proves that the other commit really took place during the read; without it the test could
    // pass with nothing having happened in between.
    ASSERT_TRUE(other.committed());
    for (const Notebook& n : *notebooks) got.push_back({n.id, n.card_count, n.due_count, n.document_count});
  }
  const auto after = expected_notebooks(*conn, now);
  // The two lists must differ, or matching one of them would prove nothing.
  ASSERT_NE(before, after);
  // Either list is right, since it depends on whether the read's view of the file was fixed before
  // or after the commit.
  EXPECT_TRUE(got == before || got == after) << Json(got).dump();
}

}  // namespace
}  // namespace stackmere::repo
