// Review statistics at a fixed clock: the streak walk, UTC day boundaries,
// the seven-day forecast and times before the epoch.
#include "repo/review.h"

#include <gtest/gtest.h>

#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

// Checks the review statistics with timestamps in milliseconds placed on and around UTC day edges.
// The streak walk is tested alone on plain day numbers. The statistics tests insert cards and log
// entries, then go through stats_at, which holds the database lock for one computation only. The
// clock is passed in, so no result depends on when the tests run.
constexpr int64_t kDay = 86'400'000;

TEST(ReviewStreak, CountsBackFromTodayOrYesterday) {
  const int64_t today = 20'000;
  struct Case {
    std::vector<int64_t> days;
    int64_t streak;
  };
  // Days are listed newest first. With today and today - 2 the gap at today - 1 ends the walk at
  // 1; a list starting at today - 2 touches neither today nor yesterday and gives 0.
  const Case cases[] = {
      {{today, today - 1, today - 2}, 3},
      {{today - 1, today - 2}, 2},
      {{today, today - 2}, 1},
      {{today - 1}, 1},
      {{today - 2, today - 3, today - 4}, 0},
      {{today + 1, today, today - 1}, 0},  // a review dated after today (clock set back)
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(streak_days(c.days, today), c.streak) << ::testing::PrintToString(c.days);
}

Result<ReviewStats> stats_at(testing::TestApp& app, int64_t now) {
  auto conn = app.state().db.lock();
  return compute_review_stats(*conn, now);
}

TEST(ReviewStats, CountsAndForecastAtAFixedClock) {
  testing::TestApp app;
  const int64_t day_start = 20'000 * kDay;
  // Five hours into day 20,000, which leaves room for times earlier and later on the same day.
  const int64_t now = day_start + 5 * 3'600'000;
  std::string notebook = testing::insert_notebook(app.state(), "N");
  auto card = [&](int64_t due, bool suspended = false, bool deleted = false) {
    testing::CardRow row{notebook};
    row.due = due;
    row.suspended = suspended;
    if (deleted) row.deleted_at = 1;
    return testing::insert_card(app.state(), row);
  };
  std::string due_now = card(now);
  card(now + 1);                       // later today: not due, forecast 0
  card(day_start - 10 * kDay);         // overdue: due, forecast 0
  card(day_start + kDay);              // forecast 1
  card(day_start + 7 * kDay - 1);      // forecast 6
  card(day_start + 6 * kDay + 5);      // forecast 6
  card(day_start + 7 * kDay);          // outside the forecast
  card(now - 5, true);                 // suspended
  std::string deleted = card(now - 5, false, true);

  testing::insert_review_log(app.state(), due_now, day_start);
  testing::insert_review_log(app.state(), deleted, now - 1);  // counts though the card is deleted
  testing::insert_review_log(app.state(), due_now, day_start - 1);
  // One millisecond before day 19,999 begins, so this falls on day 19,998; with the entries on
  // 20,000 and 19,999 the streak is 3.
  testing::insert_review_log(app.state(), due_now, day_start - kDay - 1);

  Result<ReviewStats> stats = stats_at(app, now);
  ASSERT_TRUE(stats.ok()) << stats.error().message();
  // The card due exactly at now and the overdue one; the suspended and deleted cards are past due
  // but not counted.
  EXPECT_EQ(stats->due_now, 2);
  EXPECT_EQ(stats->reviewed_today, 2);
  EXPECT_EQ(stats->streak_days, 3);
  // Slot 0 holds the overdue card, the one due now and the one due a millisecond later.
  EXPECT_EQ(stats->forecast, (std::array<int64_t, 7>{3, 1, 0, 0, 0, 0, 2}));

  // The next day without reviews yet: the streak still counts to yesterday.
  stats = stats_at(app, now + kDay);
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->streak_days, 3);
  EXPECT_EQ(stats->reviewed_today, 0);
  // Day 20,002: the newest review is two days old, so the streak is gone.
  stats = stats_at(app, now + 2 * kDay);
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->streak_days, 0);
}

TEST(ReviewStats, DaysBeforeTheEpochUseFloorDivision) {
  testing::TestApp app;
  std::string notebook = testing::insert_notebook(app.state(), "N");
  std::string card = testing::insert_card(app.state(), {notebook});
  // Plain integer division would round -1 / kDay to 0; floor division gives -1.
  testing::insert_review_log(app.state(), card, -1);            // day -1
  testing::insert_review_log(app.state(), card, -kDay - 1);     // day -2
  Result<ReviewStats> stats = stats_at(app, -kDay / 2);         // during day -1
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->streak_days, 2);
  EXPECT_EQ(stats->reviewed_today, 1);
}

TEST(ReviewRows, UnreadableStoredValuesFailTheRead) {
  testing::TestApp app;
  std::string notebook = testing::insert_notebook(app.state(), "N");
  std::string card = testing::insert_card(app.state(), {notebook});
  // SQLite's own integer conversion would read this text as 0, so the load has to notice the
  // stored type and name the column.
  testing::exec_sql(app.state(), "UPDATE review_states SET reps = 'many'");
  auto conn = app.state().db.lock();
  Result<ReviewState> state = load_review_state(*conn, card);
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().kind(), ErrorKind::Database);
  EXPECT_NE(state.error().message().find("reps"), std::string::npos) << state.error().message();
}

}  // namespace
}  // namespace stackmere::repo
