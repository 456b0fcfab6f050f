// The two ways this program compares an embedding with a question's:
// `cosine_score`, the reference, summed one component after another in
// single precision (its rounding is what every ranking is judged by), and
// `fast_dot`, the same dot product summed in eight independent lanes so the
// compiler turns it into vector instructions. The two differ only in
// rounding, by at most `dot_rounding_margin` once divided by both norms.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <span>

namespace stackmere::vectors {

// Cosine similarity in single precision, summed in index order: 0 when the
// query is empty, the lengths differ, or either vector is all zeros.
float cosine_score(std::span<const float> query, std::span<const float> stored);

// The squared length summed in index order, as cosine_score sums it.
float sum_of_squares(std::span<const float> v);

// Σ a[i]·b[i] over n components, in any order the hardware likes.
float fast_dot(const float* a, const float* b, size_t n);

// A bound on |fast_dot − sequential dot| / (|a|·|b|) for vectors of n
// components whose squared lengths are normal floats: each sum is within
// n·u·Σ|a_i·b_i| of the exact value (u = 2⁻²⁴), Σ|a_i·b_i| ≤ |a|·|b|, and
// the division adds a few units of rounding. Doubled for headroom.
double dot_rounding_margin(size_t n);

}  // namespace stackmere::vectors
