/*
 * Turns 256-sample sub-frames into three speech features, each keeping its state in caller memory.
 * Process, or ProcessEnergyFeatures for both energy modules, pushes one value per sub-frame into a
 * 128-entry ring, and GetValue condenses that ring into one number. The two periodicity values
 * come from a zero-padded FFT autocorrelation of the ring in time order, taken relative to lag 0;
 * the dip value counts falls in storage order. A sub-frame of the wrong length returns -1 and
 * leaves the state untouched.
 */
#include "engine/dialog/EnergyFeatures.h"

#include <algorithm>
#include <cstring>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/FFT.h"
#include "engine/dialog/FloatVector.h"

namespace {

float MeanSquare(const float* x, int n)
{
  return SumOfSquares(x, n) * (1.0f / static_cast<float>(n));
}

// Replaces re with the circular autocorrelation (times n) of its contents: power spectrum, then a
// second forward transform, which equals the inverse for a real, even spectrum.
void Autocorrelate(float* re, float* im, int n)
{
  FFT(re, im, n);
  for (int k = 0; k < n; ++k) {
    re[k] = re[k] * re[k] + im[k] * im[k];
    im[k] = 0.0f;
  }
  FFT(re, im, n);
}

template <class Feature>
void PushRing(float* ring, int& pos, float value)
{
  // After the write, pos rests on the oldest entry, so reading from pos onward modulo kRing yields
  // the ring oldest first.
  ring[pos] = value;
  pos = (pos + 1) % Feature::kRing;
}

// Both energy modules take one sub-frame the same way: its mean square into their ring.
template <class Feature>
int PushEnergy(void* memory, const float* x, int n)
{
  // Any other length returns -1 before the state is touched.
  if (n != Feature::kSubFrame) return -1;
  auto* state = InCallerMemory<Feature>(memory);
  PushRing<Feature>(state->mEnergies, state->mPos, MeanSquare(x, n));
  return 0;
}

}  // namespace

// ---- EnergyPeriodicityFeature ----

int EnergyPeriodicityFeature::Process(void* memory, const float* x, int n)
{
  return PushEnergy<EnergyPeriodicityFeature>(memory, x, n);
}

float EnergyPeriodicityFeature::GetValue(void* memory)
{
  auto* state = InCallerMemory<EnergyPeriodicityFeature>(memory);
  const float* ring = state->mEnergies;
  const int pos = state->mPos;
  // One mean over all 256 entries of history and ring centres both halves alike; with kFFT at 512
  // the 256 zeros after them keep the autocorrelation from wrapping up to lag 255.
  const float mean = (Sum(ring, kRing) + Sum(state->mHistory, kRing)) * (1.0f / (2 * kRing));

  float* re = state->mRe;
  for (int j = 0; j < kRing; ++j) re[j] = state->mHistory[j] - mean;
  for (int j = 0; j < kRing; ++j) re[kRing + j] = ring[(pos + j) % kRing] - mean;
  std::fill(re + 2 * kRing, re + kFFT, 0.0f);
  std::fill(state->mIm, state->mIm + kFFT, 0.0f);

  // The history moves on by the entries the next pushes overwrite.
  std::memmove(state->mHistory, state->mHistory + kHopEntries, (kRing - kHopEntries) * sizeof(float));
  // This lines up only when exactly kHopEntries pushes come between two GetValue calls.
  for (int j = 0; j < kHopEntries; ++j) state->mHistory[kRing - kHopEntries + j] = ring[(pos + j) % kRing];

  Autocorrelate(re, state->mIm, kFFT);
  // Lags 30 to 255 of 16 ms entries span 0.48 s to 4.08 s; a negative best lag counts as 0, and a
  // flat energy sequence (re[0] not positive) gives 0.
  const float peak = std::max(0.0f, *std::max_element(re + 30, re + 2 * kRing));
  return re[0] > 0.0f ? peak / re[0] : 0.0f;
}

int ProcessEnergyFeatures(void* periodicity, void* dip, const float* x, int n)
{
  // Both modules must take the same length for one mean square to serve both rings.
  if (n != EnergyPeriodicityFeature::kSubFrame || n != EnergyDipFeature::kSubFrame) return -1;
  const float energy = MeanSquare(x, n);
  auto* periodicityState = InCallerMemory<EnergyPeriodicityFeature>(periodicity);
  auto* dipState = InCallerMemory<EnergyDipFeature>(dip);
  PushRing<EnergyPeriodicityFeature>(periodicityState->mEnergies, periodicityState->mPos, energy);
  PushRing<EnergyDipFeature>(dipState->mEnergies, dipState->mPos, energy);
  return 0;
}

// ---- EnergyDipFeature ----

int EnergyDipFeature::Process(void* memory, const float* x, int n)
{
  return PushEnergy<EnergyDipFeature>(memory, x, n);
}

float EnergyDipFeature::GetValue(void* memory)
{
  const auto* state = InCallerMemory<EnergyDipFeature>(memory);
  const float* ring = state->mEnergies;
  const float mean = Sum(ring, kRing) * (1.0f / kRing);
  int dips = 0;
  // Storage order, as the classifier was trained with.
  for (int k = 1; k < kRing; ++k)
    if (mean > 4.0f * ring[k] && 4.0f * ring[k - 1] > mean) ++dips;
  return static_cast<float>(dips);
}

// ---- EnvelopePeriodicityFeature ----

int EnvelopePeriodicityFeature::Process(void* memory, const float* x, int n)
{
  if (n != kSubFrame) return -1;
  auto* state = InCallerMemory<EnvelopePeriodicityFeature>(memory);
  const float mean = Sum(x, n) * (1.0f / kSubFrame);
  const float variance = SumOfSquaredDeviations(x, n, mean) * (1.0f / kSubFrame);
  PushRing<EnvelopePeriodicityFeature>(state->mVariances, state->mPos, variance);
  return 0;
}

float EnvelopePeriodicityFeature::GetValue(void* memory)
{
  auto* state = InCallerMemory<EnvelopePeriodicityFeature>(memory);
  const float* ring = state->mVariances;
  const float mean = Sum(ring, kRing) * (1.0f / kRing);
  // A zero or NaN mean returns 0 before any division by it.
  if (!(mean > 0.0f)) return 0.0f;

  float normalisedSum = 0.0f;
  for (int i = 0; i < kRing; ++i) normalisedSum += ring[i] / mean;
  const float normalisedMean = normalisedSum * (1.0f / kRing);

  float* re = state->mRe;
  // Variances over their mean, oldest first and centred; kFFT 256 pads the 128 entries so that
  // lags up to 127 do not wrap.
  for (int j = 0; j < kRing; ++j) re[j] = ring[(state->mPos + j) % kRing] / mean - normalisedMean;
  std::fill(re + kRing, re + kFFT, 0.0f);
  std::fill(state->mIm, state->mIm + kFFT, 0.0f);
  Autocorrelate(re, state->mIm, kFFT);

  // Smoothed over three calls; the stored autocorrelations stay unsmoothed. The smoothed lags
  // go into the imaginary work array, free after the transform.
  float* smoothed = state->mIm;
  for (int i = 0; i < kRing; ++i) smoothed[i] = re[i] + 0.5f * state->mPrevious[i] + 0.25f * state->mBeforePrevious[i];
  std::copy(state->mPrevious, state->mPrevious + kRing, state->mBeforePrevious);
  std::copy(re, re + kRing, state->mPrevious);

  // Lags 10 to 127 of 16 ms entries span 0.16 s to 2.03 s.
  const float peak = std::max(0.0f, *std::max_element(smoothed + 10, smoothed + kRing));
  return smoothed[0] != 0.0f ? peak / smoothed[0] : 0.0f;
}
