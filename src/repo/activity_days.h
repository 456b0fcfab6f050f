// Day arithmetic of the reading activity figures: a time t belongs to day
// floor((t + dayOffsetMs) / 86,400,000), rounding toward minus infinity so
// times before the epoch land on the right day, and a range of days maps back
// to a window of times. Every step is exact for all 64-bit inputs: nothing
// overflows, however extreme the page's day numbers or offset.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace stackmere::repo {

inline constexpr int64_t kDayMs = 86'400'000;

// floor(a / b) for b > 0.
constexpr int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The day number of time `t` for the page's `day_offset_ms`. Exact for every
// input (the sum is formed in 128 bits; the quotient always fits).
int64_t activity_day(int64_t t, int64_t day_offset_ms);

// The times of days from_day..to_day: the window
// [from_day × D − offset, to_day × D − offset + D), as the inclusive range of
// 64-bit times it contains. None when no 64-bit time lies in it (from_day
// after to_day, or a window wholly outside the 64-bit range).
struct TimeRange {
  int64_t first;  // inclusive
  int64_t last;   // inclusive
};
std::optional<TimeRange> activity_window(int64_t from_day, int64_t to_day, int64_t day_offset_ms);

}  // namespace stackmere::repo
