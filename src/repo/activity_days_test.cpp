// Day numbers by floor division and day windows, including the 64-bit edges.
#include "repo/activity_days.h"

#include <gtest/gtest.h>

#include <limits>

namespace stackmere::repo {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kHour = 3'600'000;

TEST(ActivityDays, DayNumbersRoundTowardMinusInfinity) {
  struct Case {
    int64_t t, offset, day;
  };
  const Case cases[] = {
      {0, 0, 0},
      {kDayMs - 1, 0, 0},
      {kDayMs, 0, 1},
      {-1, 0, -1},  // truncation would say 0
      {-kDayMs, 0, -1},
      {-kDayMs - 1, 0, -2},
      // Two hours east of UTC, days from 04:00 local: day 0 runs 02:00..02:00 UTC.
      {2 * kHour, -2 * kHour, 0},
      {2 * kHour - 1, -2 * kHour, -1},
      // UTC with the four-hour shift: 03:59 local is the previous day.
      {kDayMs + 4 * kHour - 60'000, -4 * kHour, 0},
      {kDayMs + 4 * kHour, -4 * kHour, 1},
      {kMax, kMax, static_cast<int64_t>((static_cast<__int128>(kMax) * 2) / kDayMs)},
      {kMin, kMin, static_cast<int64_t>((static_cast<__int128>(kMin) * 2) / kDayMs) - 1},
      {kMax, kMin, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(activity_day(c.t, c.offset), c.day) << c.t << " + " << c.offset;
}

TEST(ActivityDays, WindowsCoverTheirDaysAndClampAtTheEdges) {
  struct Case {
    int64_t from, to, offset;
    std::optional<std::pair<int64_t, int64_t>> range;
  };
  const Case cases[] = {
      {0, 0, 0, {{0, kDayMs - 1}}},
      {-1, 1, 0, {{-kDayMs, 2 * kDayMs - 1}}},
      {3, 3, -2 * kHour, {{3 * kDayMs + 2 * kHour, 4 * kDayMs + 2 * kHour - 1}}},
      {5, 4, 0, std::nullopt},
      {kMin, kMax, 0, {{kMin, kMax}}},
      {kMax, kMax, 0, std::nullopt},  // wholly after the last 64-bit time
      {kMin, kMin, 0, std::nullopt},  // wholly before the first
      {kMin, kMax, kMin, {{kMin, kMax}}},
      {0, 0, kMax, {{-kMax, -kMax + kDayMs - 1}}},
      {0, 0, kMin, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<TimeRange> got = activity_window(c.from, c.to, c.offset);
    ASSERT_EQ(got.has_value(), c.range.has_value()) << c.from << ".." << c.to << " @" << c.offset;
    if (got) {
      EXPECT_EQ(got->first, c.range->first) << c.from;
      EXPECT_EQ(got->last, c.range->second) << c.from;
      // Every time in the window falls on a day of the range.
      EXPECT_GE(activity_day(got->first, c.offset), c.from);
      EXPECT_LE(activity_day(got->last, c.offset), c.to);
    }
  }
}

}  // namespace
}  // namespace stackmere::repo
