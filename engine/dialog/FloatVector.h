#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

// Four-lane helpers for the speech detector's per-frame loops. Sums run in sixteen lanes and are
// added up at the end, so they round differently from a sequential sum; maxima are exact.

typedef float Float4 __attribute__((vector_size(16)));

inline Float4 LoadFloat4(const float* p)
{
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StoreFloat4(float* p, Float4 v)
{
  std::memcpy(p, &v, sizeof v);
}

inline float HorizontalSum(Float4 v)
{
  return (v[0] + v[1]) + (v[2] + v[3]);
}

inline Float4 Magnitude(Float4 v)
{
  return v < 0.0f ? -v : v;
}

// Sums over n values: sixteen lanes (four vectors, whose chains of additions do not wait on each
// other) while whole groups of sixteen remain, then four, then one at a time; the lanes are added
// up in a fixed tree. term(v) gives what a vector of values adds.
template <class Term>
inline float SumOf(const float* x, int n, Term term)
{
  Float4 sum[4] = {};
  int i = 0;
  for (; i + 16 <= n; i += 16)
    for (int j = 0; j < 4; ++j) sum[j] += term(LoadFloat4(x + i + 4 * j));
  for (; i + 4 <= n; i += 4) sum[0] += term(LoadFloat4(x + i));
  float total = HorizontalSum((sum[0] + sum[1]) + (sum[2] + sum[3]));
  for (; i < n; ++i) {
    Float4 v = {};
    v[0] = x[i];
    total += term(v)[0];
  }
  return total;
}

inline float Sum(const float* x, int n)
{
  return SumOf(x, n, [](Float4 v) { return v; });
}

inline float SumOfSquares(const float* x, int n)
{
  return SumOf(x, n, [](Float4 v) { return v * v; });
}

// Sum of (x[i] - mean)^2.
inline float SumOfSquaredDeviations(const float* x, int n, float mean)
{
  return SumOf(x, n, [mean](Float4 v) {
    const Float4 d = v - mean;
    return d * d;
  });
}

// The largest |x[i]|, at least floor; NaNs are passed over as std::max would.
// Four vectors run side by side, so that the comparisons do not wait on each other; a maximum does
// not depend on the order.
inline float LargestMagnitude(const float* x, int n, float floor)
{
  Float4 largest[4] = {{floor, floor, floor, floor},
                       {floor, floor, floor, floor},
                       {floor, floor, floor, floor},
                       {floor, floor, floor, floor}};
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    for (int j = 0; j < 4; ++j) {
      const Float4 v = Magnitude(LoadFloat4(x + i + 4 * j));
      largest[j] = largest[j] < v ? v : largest[j];
    }
  }
  for (; i + 4 <= n; i += 4) {
    const Float4 v = Magnitude(LoadFloat4(x + i));
    largest[0] = largest[0] < v ? v : largest[0];
  }
  for (int j = 1; j < 4; ++j) largest[0] = largest[0] < largest[j] ? largest[j] : largest[0];
  float result = std::max(std::max(largest[0][0], largest[0][1]), std::max(largest[0][2], largest[0][3]));
  for (; i < n; ++i) result = std::max(result, std::fabs(x[i]));
  return result;
}
