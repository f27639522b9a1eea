/*
 * Computes two statistics from zero-crossing counts kept in caller memory. Each Process call
 * counts the sign changes in one sub-frame of kSubFrame samples and stores the count in a ring of
 * kRing counts, carrying the sign state across calls. The median feature's GetValue returns the
 * average of sorted entries 63 and 64 divided by the mean count. The skew feature's GetValue
 * returns the third central moment divided by the second raised to the power 1.5. Either returns 0
 * when its denominator is zero.
 */
#include "ZeroCrossingFeatures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "CallerMemory.h"

namespace {

// Counts sign changes; zero samples never change the sign state, which carries over calls.
float CountCrossings(const float* x, int n, int& negative)
{
    int count = 0;
    int state = negative;
    for (int i = 0; i < n; ++i) {
        // Negative stays negative unless the sample is above 0; positive turns negative below 0.
        const int next = state ? !(x[i] > 0.0f) : (x[i] < 0.0f);
        // next ^ state is 1 only when the state flips: from a positive state, the samples 1, 0, -2
        // count one crossing.
        count += next ^ state;
        state = next;
    }
    negative = state;
    return static_cast<float>(count);
}

template <class Feature>
int PushCount(void* memory, const float* x, int n)
{
    // A sub-frame of the wrong length is rejected before the ring changes.
    if (n != Feature::kSubFrame) return -1;
    auto* state = InCallerMemory<Feature>(memory);
    state->mCounts[state->mPos] = CountCrossings(x, n, state->mNegative);
    // Once kRing sub-frames have been pushed, each new count overwrites the oldest.
    state->mPos = (state->mPos + 1) % Feature::kRing;
    return 0;
}

float MeanCount(const float* counts, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += counts[i];
    return sum * (1.0f / static_cast<float>(n));
}

} // namespace

// ---- ZeroCrossingMedianFeature ----

int ZeroCrossingMedianFeature::Process(void* memory, const float* x, int n)
{
    return PushCount<ZeroCrossingMedianFeature>(memory, x, n);
}

float ZeroCrossingMedianFeature::GetValue(void* memory)
{
    auto* state = InCallerMemory<ZeroCrossingMedianFeature>(memory);
    // The sort works on a copy so that mCounts keeps its ring order.
    std::copy(state->mCounts, state->mCounts + kRing, state->mSorted);
    std::sort(state->mSorted, state->mSorted + kRing, std::greater<float>());
    const float median = (state->mSorted[63] + state->mSorted[64]) * 0.5f;
    const float mean = MeanCount(state->mCounts, kRing);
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
    // A NaN variance fails the test m2 > 0, so it also returns 0.
    if (m3 == 0.0f || !(m2 > 0.0f)) return 0.0f;
    return m3 / (m2 * std::sqrt(m2));
}
