#include "engine/dialog/SpectralFeatures.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/FFT.h"
#include "engine/dialog/FloatVector.h"
#include "engine/dialog/Logarithm.h"

namespace {

// Hamming window sampled at half-sample offsets, single precision.
template <int N>
const float* HammingTable()
{
  static float table[N];
  static const bool built = [] {
    for (int i = 0; i < N; ++i) table[i] = static_cast<float>(0.54 - 0.46 * std::cos(2.0 * M_PI * (i + 0.5) / N));
    return true;
  }();
  (void)built;
  return table;
}

// re[i]^2 + im[i]^2 for every i, into power (which may be re).
void StorePowers(const float* re, const float* im, int n, float* power)
{
  for (int i = 0; i < n; i += 4) {
    const Float4 r = LoadFloat4(re + i), m = LoadFloat4(im + i);
    StoreFloat4(power + i, r * r + m * m);
  }
}

// The square root of every lane: the one step here that the compiler's vectors have no operator for.
inline Float4 SquareRoots(Float4 v)
{
  return _mm_sqrt_ps(v);
}

float Mean(const float* values, int n)
{
  return Sum(values, n) * (1.0f / static_cast<float>(n));
}

}  // namespace

// ---- SpectralSlopeFeature ----

int SpectralSlopeFeature::Init(void* memory, int size)
{
  auto* state = CreateInCallerMemory<SpectralSlopeFeature>(memory, size);
  if (state == nullptr) return -1;
  std::fill(state->mPeaks, state->mPeaks + kPeaks, 32768.0f);
  HammingTable<kSubFrame>();
  return 0;
}

int SpectralSlopeFeature::Process(void* memory, const float* x, int n)
{
  if (n != kSubFrame) return -1;
  auto* state = InCallerMemory<SpectralSlopeFeature>(memory);
  float slope = 0.0f;

  // One pass for the sums of the magnitudes and of the samples, in sixteen lanes each, and the
  // largest magnitude.
  Float4 magnitudes[4] = {}, sums[4] = {};
  Float4 largest = {1.0f, 1.0f, 1.0f, 1.0f};
  for (int i = 0; i < kSubFrame; i += 16) {
    for (int j = 0; j < 4; ++j) {
      const Float4 v = LoadFloat4(x + i + 4 * j), magnitude = Magnitude(v);
      magnitudes[j] += magnitude;
      sums[j] += v;
      largest = largest < magnitude ? magnitude : largest;
    }
  }
  // Quiet sub-frames (mean magnitude below 10 in 16-bit units) count as flat.
  if (HorizontalSum((magnitudes[0] + magnitudes[1]) + (magnitudes[2] + magnitudes[3])) >= 5120.0f) {
    const float mean = HorizontalSum((sums[0] + sums[1]) + (sums[2] + sums[3])) * (1.0f / kSubFrame);
    state->mPeaks[state->mPeakPos] = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
    state->mPeakPos = (state->mPeakPos + 1) % kPeaks;
    const float norm = std::max(1.0f, *std::max_element(state->mPeaks, state->mPeaks + kPeaks));

    const float* window = HammingTable<kSubFrame>();
    const float inverseNorm = 1.0f / norm;
    for (int i = 0; i < kSubFrame; i += 4)
      StoreFloat4(state->mRe + i, LoadFloat4(window + i) * (LoadFloat4(x + i) - mean) * inverseNorm);
    RealFFTBitReversed(state->mRe, state->mIm, kSubFrame);
    StorePowers(state->mRe, state->mIm, kSubFrame, state->mRe);

    // The lower half's powers in bin order and their logarithms go into the imaginary work array.
    constexpr int kBins = kSubFrame / 2;
    const unsigned short* order = BitReversedOrder(kSubFrame);
    float* powers = state->mIm;
    float* logarithms = state->mIm + kBins;
    for (int k = 0; k < kBins; ++k) powers[k] = state->mRe[order[k]];
    Log10Floats(powers, logarithms, kBins);
    // The sums run in sixteen lanes, added up at the end, so that they do not wait on each other.
    Float4 sumY[4] = {}, sumKY[4] = {};
    Float4 bin[4] = {
        {0.0f, 1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f, 7.0f}, {8.0f, 9.0f, 10.0f, 11.0f}, {12.0f, 13.0f, 14.0f, 15.0f}};
    for (int k = 0; k < kBins; k += 16) {
      for (int j = 0; j < 4; ++j) {
        const Float4 power = LoadFloat4(powers + k + 4 * j);
        const Float4 decibels = 10.0f * LoadFloat4(logarithms + k + 4 * j);
        const Float4 y = power > 0.0f ? decibels : Float4{-120.0f, -120.0f, -120.0f, -120.0f};
        sumY[j] += y;
        sumKY[j] += bin[j] * y;
        bin[j] += 16.0f;
      }
    }
    const float totalY = HorizontalSum((sumY[0] + sumY[1]) + (sumY[2] + sumY[3]));
    const float totalKY = HorizontalSum((sumKY[0] + sumKY[1]) + (sumKY[2] + sumKY[3]));
    // Least-squares slope over k = 0..255: sum k = 32640, 256 sum k^2 - (sum k)^2 = 357908480.
    slope = (256.0f * totalKY - totalY * 32640.0f) / 357908480.0f;
  }
  state->mSlopes[state->mPos] = slope;
  state->mPos = (state->mPos + 1) % kRing;
  return 0;
}

float SpectralSlopeFeature::GetValue(void* memory)
{
  const auto* state = InCallerMemory<SpectralSlopeFeature>(memory);
  const float mean = Mean(state->mSlopes, kRing);
  float cubes = 0.0f;
  for (float slope : state->mSlopes) {
    const float d = slope - mean;
    cubes += d * d * d;
  }
  const float thirdMoment = cubes * (1.0f / kRing);
  if (thirdMoment == 0.0f) return 0.0f;
  return static_cast<float>(std::log(std::fabs(static_cast<double>(thirdMoment))));
}

// ---- SpectralFluxFeature ----

int SpectralFluxFeature::Init(void* memory, int size)
{
  if (CreateInCallerMemory<SpectralFluxFeature>(memory, size) == nullptr) return -1;
  HammingTable<kSubFrame>();
  return 0;
}

int SpectralFluxFeature::Process(void* memory, const float* x, int n)
{
  if (n != kSubFrame) return -1;
  auto* state = InCallerMemory<SpectralFluxFeature>(memory);

  const float peak = LargestMagnitude(x, kSubFrame, 1.0f);
  const float* window = HammingTable<kSubFrame>();
  const float inversePeak = 1.0f / peak;
  for (int i = 0; i < kSubFrame; i += 4)
    StoreFloat4(state->mRe + i, LoadFloat4(x + i) * inversePeak * LoadFloat4(window + i));
  RealFFTBitReversed(state->mRe, state->mIm, kSubFrame);
  StorePowers(state->mRe, state->mIm, kSubFrame, state->mRe);

  // The lower half's magnitudes in bin order go into the imaginary work array; the real one
  // then takes each bin's term of the energy, and later its term of the flux.
  float* magnitude = state->mIm;
  const unsigned short* order = BitReversedOrder(kSubFrame);
  for (int k = 0; k < kBins; ++k) magnitude[k] = state->mRe[order[k]];
  float* terms = state->mRe;
  for (int k = 0; k < kBins; k += 4) {
    const Float4 power = LoadFloat4(magnitude + k), previous = LoadFloat4(state->mPrevious + k);
    const Float4 m = power > 0.0f ? SquareRoots(power) : Float4{};  // 0 for NaN too
    StoreFloat4(magnitude + k, m);
    StoreFloat4(terms + k, m * m + previous * previous);
  }
  float energy = Sum(terms, kBins);
  energy *= 1.0f / kSubFrame;
  const float norm = energy > 0.0f ? std::sqrt(energy) : 1.0f;

  // The flux takes bins 7 to 499: the terms of bins 4 to 6 are cleared so that whole vectors sum.
  const float inverseNorm = 1.0f / norm;
  for (int k = 4; k < 500; k += 4) {
    const Float4 d = (LoadFloat4(magnitude + k) - LoadFloat4(state->mPrevious + k)) * inverseNorm;
    StoreFloat4(terms + k, d * d);
  }
  std::fill(terms + 4, terms + 7, 0.0f);
  const float flux = Sum(terms + 4, 496);
  std::copy(magnitude, magnitude + kBins, state->mPrevious);

  state->mFluxes[state->mPos] = flux;
  state->mPos = (state->mPos + 1) % kRing;
  return 0;
}

float SpectralFluxFeature::GetValue(void* memory)
{
  const auto* state = InCallerMemory<SpectralFluxFeature>(memory);
  const float mean = Mean(state->mFluxes, kRing);
  if (!(mean > 0.0f)) return 0.0f;
  return static_cast<float>(std::log(static_cast<double>(mean)));
}
