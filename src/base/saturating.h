// Sums that stop at the ends of int64_t instead of wrapping, for totals and
// times built from stored or page-given numbers.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstdint>
#include <limits>

namespace stackmere {

inline int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace stackmere
