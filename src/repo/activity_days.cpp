// Implementation of the day arithmetic; see activity_days.h. 128-bit
// intermediates keep every product and sum exact.
#include "repo/activity_days.h"

#include <limits>

namespace stackmere::repo {

namespace {
using Wide = __int128;
constexpr Wide kMin = std::numeric_limits<int64_t>::min();
constexpr Wide kMax = std::numeric_limits<int64_t>::max();

Wide wide_floor_div(Wide a, Wide b) {
  Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
}  // namespace

int64_t activity_day(int64_t t, int64_t day_offset_ms) {
  return static_cast<int64_t>(wide_floor_div(static_cast<Wide>(t) + day_offset_ms, kDayMs));
}

std::optional<TimeRange> activity_window(int64_t from_day, int64_t to_day, int64_t day_offset_ms) {
  // |day × D| < 2^63 × 2^27, far inside 128 bits.
  const Wide start = static_cast<Wide>(from_day) * kDayMs - day_offset_ms;
  const Wide end_exclusive = static_cast<Wide>(to_day) * kDayMs - day_offset_ms + kDayMs;
  const Wide first = start < kMin ? kMin : start;
  const Wide last = end_exclusive - 1 > kMax ? kMax : end_exclusive - 1;
  if (first > last || first > kMax || last < kMin) return std::nullopt;
  return TimeRange{static_cast<int64_t>(first), static_cast<int64_t>(last)};
}

}  // namespace stackmere::repo
