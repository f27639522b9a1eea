#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

// Four-lane helpers for the speech detector's per-frame loops. Sums run in four lanes and are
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

inline float Sum(const float* x, int n)
{
  Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  int i = 0;
  for (; i + 4 <= n; i += 4) sum += LoadFloat4(x + i);
  float total = HorizontalSum(sum);
  for (; i < n; ++i) total += x[i];
  return total;
}

// Sum of n values, n a multiple of 16, in sixteen lanes added up in a fixed tree: the four chains
// of additions do not wait on each other.
inline float SumInSixteenLanes(const float* x, int n)
{
  Float4 sum[4] = {};
  for (int i = 0; i < n; i += 16)
    for (int j = 0; j < 4; ++j) sum[j] += LoadFloat4(x + i + 4 * j);
  return HorizontalSum((sum[0] + sum[1]) + (sum[2] + sum[3]));
}

inline float SumOfSquares(const float* x, int n)
{
  Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Float4 v = LoadFloat4(x + i);
    sum += v * v;
  }
  float total = HorizontalSum(sum);
  for (; i < n; ++i) total += x[i] * x[i];
  return total;
}

// Sum of (x[i] - mean)^2.
inline float SumOfSquaredDeviations(const float* x, int n, float mean)
{
  Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Float4 d = LoadFloat4(x + i) - mean;
    sum += d * d;
  }
  float total = HorizontalSum(sum);
  for (; i < n; ++i) total += (x[i] - mean) * (x[i] - mean);
  return total;
}

// The largest |x[i]|, at least floor; NaNs are passed over as std::max would.
inline float LargestMagnitude(const float* x, int n, float floor)
{
  Float4 largest = {floor, floor, floor, floor};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Float4 v = Magnitude(LoadFloat4(x + i));
    largest = largest < v ? v : largest;
  }
  float result = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
  for (; i < n; ++i) result = std::max(result, std::fabs(x[i]));
  return result;
}
