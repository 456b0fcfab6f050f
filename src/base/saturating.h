// Sums that stop at the ends of int64_t instead of wrapping, and sums of
// finite doubles that stop at the largest finite double instead of becoming
// infinite (JSON has no infinity: it would reach the page as null), for
// totals and times built from stored or page-given numbers; and stored
// infinities held at the largest finite double before they are summed.
//
// Threading: pure functions, any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace stackmere {

inline int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// A non-finite input is passed through as it is; only an overflow of two
// finite numbers is held at the end it ran past.
inline double saturating_add(double a, double b) {
  const double sum = a + b;
  if (std::isinf(sum) && std::isfinite(a) && std::isfinite(b))
    return sum > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
  return sum;
}

// A stored number as a finite one: an infinity (no command stores one, but a
// database written elsewhere may hold it) is held at the end it points to.
// SQLite keeps no NaN (it stores NULL instead), so none reaches here.
inline double held_finite(double value) {
  if (std::isinf(value)) return value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
  return value;
}

}  // namespace stackmere
