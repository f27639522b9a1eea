/*
 * Counts sign changes in each sub-frame, carrying the sign across calls in each module's
 * mNegative, and keeps the counts in each module's ring. ProcessZeroCrossingFeatures serves both
 * modules from one count while their carried signs agree. GetValue then gives either the ratio of
 * the ring's median to its mean, or the ring's skewness.
 */
#include "engine/dialog/ZeroCrossingFeatures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/FloatVector.h"

namespace {

// Counts sign changes; zero samples never change the sign state, which carries over calls.
float CountCrossingsOneByOne(const float* x, int n, int& negative)
{
  int count = 0;
  int state = negative;
  for (int i = 0; i < n; ++i) {
    // Negative stays negative unless the sample is above 0; positive turns negative below 0.
    const int next = state ? !(x[i] > 0.0f) : (x[i] < 0.0f);
    count += next ^ state;
    state = next;
  }
  negative = state;
  return static_cast<float>(count);
}

// The same, four neighbour pairs at a time, when no sample is zero (or NaN): then every sample
// sets the state to its own sign and a crossing is a sign change between neighbours.
float CountCrossings(const float* x, int n, int& negative)
{
  typedef int Int4 __attribute__((vector_size(16)));
  Int4 unsigned4 = {0, 0, 0, 0};
  for (int i = 0; i + 4 <= n; i += 4) {
    const Float4 v = LoadFloat4(x + i);
    // Vector comparisons give -1 in true lanes, so any zero or NaN lane leaves a nonzero bit.
    unsigned4 |= !(v < 0.0f || v > 0.0f);
  }
  bool unsignedSample = (unsigned4[0] | unsigned4[1] | unsigned4[2] | unsigned4[3]) != 0;
  // This handles the last n % 4 samples, which the vector pass leaves out.
  for (int i = n & ~3; i < n; ++i) unsignedSample |= !(x[i] < 0.0f || x[i] > 0.0f);
  // With n < 1, the one-by-one count returns 0 and keeps the carried state.
  if (n < 1 || unsignedSample) return CountCrossingsOneByOne(x, n, negative);

  // The first sample is compared with the carried sign; the others are compared with their
  // neighbour.
  int count = (x[0] < 0.0f) != (negative != 0);
  Int4 changes = {0, 0, 0, 0};
  int i = 1;
  // The XOR of two masks is -1 where the signs differ, so subtracting it adds 1 per change in each
  // lane.
  for (; i + 4 <= n; i += 4) changes -= (LoadFloat4(x + i) < 0.0f) ^ (LoadFloat4(x + i - 1) < 0.0f);
  count += changes[0] + changes[1] + changes[2] + changes[3];
  for (; i < n; ++i) count += (x[i] < 0.0f) != (x[i - 1] < 0.0f);
  negative = x[n - 1] < 0.0f ? 1 : 0;
  return static_cast<float>(count);
}

template <class Feature>
int PushCount(void* memory, const float* x, int n)
{
  if (n != Feature::kSubFrame) return -1;
  auto* state = InCallerMemory<Feature>(memory);
  state->mCounts[state->mPos] = CountCrossings(x, n, state->mNegative);
  state->mPos = (state->mPos + 1) % Feature::kRing;
  return 0;
}

float MeanCount(const float* counts, int n)
{
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += counts[i];
  return sum * (1.0f / static_cast<float>(n));
}

}  // namespace

int ProcessZeroCrossingFeatures(void* median, void* skew, const float* x, int n)
{
  auto* medianState = InCallerMemory<ZeroCrossingMedianFeature>(median);
  auto* skewState = InCallerMemory<ZeroCrossingSkewFeature>(skew);
  if (n != ZeroCrossingMedianFeature::kSubFrame || n != ZeroCrossingSkewFeature::kSubFrame) return -1;
  // When the carried signs differ, each module counts with its own sign, and the second result is
  // returned.
  if (medianState->mNegative != skewState->mNegative) {
    PushCount<ZeroCrossingMedianFeature>(median, x, n);
    return PushCount<ZeroCrossingSkewFeature>(skew, x, n);
  }
  // One count serves both rings, and both carried signs then take the sign it leaves.
  const float count = CountCrossings(x, n, medianState->mNegative);
  skewState->mNegative = medianState->mNegative;
  medianState->mCounts[medianState->mPos] = count;
  medianState->mPos = (medianState->mPos + 1) % ZeroCrossingMedianFeature::kRing;
  skewState->mCounts[skewState->mPos] = count;
  skewState->mPos = (skewState->mPos + 1) % ZeroCrossingSkewFeature::kRing;
  return 0;
}

// ---- ZeroCrossingMedianFeature ----

int ZeroCrossingMedianFeature::Process(void* memory, const float* x, int n)
{
  return PushCount<ZeroCrossingMedianFeature>(memory, x, n);
}

float ZeroCrossingMedianFeature::GetValue(void* memory)
{
  auto* state = InCallerMemory<ZeroCrossingMedianFeature>(memory);
  // The sort works on a copy so the ring keeps its write order.
  std::copy(state->mCounts, state->mCounts + kRing, state->mSorted);
  std::sort(state->mSorted, state->mSorted + kRing, std::greater<float>());
  const float median = (state->mSorted[63] + state->mSorted[64]) * 0.5f;
  const float mean = MeanCount(state->mCounts, kRing);
  // A ring with no crossings at all has mean 0 and gives 0.
  return mean != 0.0f ? median / mean : 0.0f;
}

// ---- ZeroCrossingSkewFeature ----

int ZeroCrossingSkewFeature::Process(void* memory, const float* x, int n)
{
  return PushCount<ZeroCrossingSkewFeature>(memory, x, n);
}

float ZeroCrossingSkewFeature::GetValue(void* memory)
{
  const auto* state = InCallerMemory<ZeroCrossingSkewFeature>(memory);
  const float mean = MeanCount(state->mCounts, kRing);
  float squares = 0.0f;
  float cubes = 0.0f;
  for (float count : state->mCounts) {
    const float d = count - mean;
    squares += d * d;
    cubes += d * d * d;
  }
  const float m2 = squares * (1.0f / kRing);
  const float m3 = cubes * (1.0f / kRing);
  // Equal counts, for example all 10, give m2 = m3 = 0 and so return 0; otherwise the result is m3
  // / m2^1.5.
  if (m3 == 0.0f || !(m2 > 0.0f)) return 0.0f;
  return m3 / (m2 * std::sqrt(m2));
}
