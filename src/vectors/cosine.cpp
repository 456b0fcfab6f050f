// Implementation of the vector comparisons; see cosine.h.
#include "vectors/cosine.h"

#include <cmath>
#include <cstring>

namespace stackmere::vectors {

float cosine_score(std::span<const float> query, std::span<const float> stored) {
  if (query.empty() || query.size() != stored.size()) return 0.0f;
  float dot = 0.0f, qq = 0.0f, vv = 0.0f;
  for (size_t i = 0; i < query.size(); ++i) {
    dot += query[i] * stored[i];
    qq += query[i] * query[i];
    vv += stored[i] * stored[i];
  }
  if (qq == 0.0f || vv == 0.0f) return 0.0f;
  return dot / (std::sqrt(vv) * std::sqrt(qq));
}

float sum_of_squares(std::span<const float> v) {
  float sum = 0.0f;
  for (float x : v) sum += x * x;
  return sum;
}

namespace {

// Eight lanes: one AVX register, two SSE ones. GCC and Clang lower the
// generic vector type to whatever the clone's target has.
typedef float Lanes __attribute__((vector_size(32)));
constexpr size_t kLanes = 8;

}  // namespace

// One clone for processors with AVX2 and FMA, one for the x86-64 baseline;
// the loader picks once at start-up.
__attribute__((target_clones("arch=haswell", "default"))) float fast_dot(const float* a, const float* b, size_t n) {
  Lanes acc0 = {}, acc1 = {};
  size_t i = 0;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    Lanes a0, b0, a1, b1;
    std::memcpy(&a0, a + i, sizeof a0);
    std::memcpy(&b0, b + i, sizeof b0);
    std::memcpy(&a1, a + i + kLanes, sizeof a1);
    std::memcpy(&b1, b + i + kLanes, sizeof b1);
    acc0 += a0 * b0;
    acc1 += a1 * b1;
  }
  acc0 += acc1;
  float sum = 0.0f;
  for (size_t lane = 0; lane < kLanes; ++lane) sum += acc0[lane];
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

double dot_rounding_margin(size_t n) {
  const double u = std::ldexp(1.0, -24);
  return 2.0 * (2.0 * static_cast<double>(n + 8) * u + 8.0 * u);
}

}  // namespace stackmere::vectors
