#include "engine/levels/PeakEnvelope.h"

#include <cmath>
#include <limits>

void PeakEnvelope::Init(double sampleRate)
{
  // Falls by a factor of 10 every 0.5 s.
  mReleaseFactor = 1.0 / std::pow(10.0, 1.0 / (0.5 * sampleRate));
  // Rounding of the product never falls as the level rises, so the levels that stay form one
  // range above a threshold; it lies next to the flush level over the factor.
  double threshold = kFlushLevel / mReleaseFactor;
  while (threshold * mReleaseFactor >= kFlushLevel) threshold = std::nextafter(threshold, 0.0);
  while (!(threshold * mReleaseFactor >= kFlushLevel) && threshold < std::numeric_limits<double>::infinity())
    threshold = std::nextafter(threshold, std::numeric_limits<double>::infinity());
  mFlushThreshold = threshold;
  Reset();
}

void PeakEnvelope::Reset()
{
  mMax = 0.0;
  mEnvelope = 0.0;
}

namespace {

typedef double Double2 __attribute__((vector_size(16)));

// One step of Process in each lane, without branches: the release and its flush test do not
// wait for each other.
inline Double2 Step(Double2 amplitude, Double2 envelope, Double2 factor, Double2 threshold, Double2& largest)
{
  largest = amplitude > largest ? amplitude : largest;
  const Double2 released = envelope >= threshold ? envelope * factor : Double2{0.0, 0.0};
  return amplitude > envelope ? amplitude : released;
}

// The pairs of one block step together, sample by sample, so that their chains overlap in the
// processor. An odd last channel runs in both lanes of its pair; the second lane's copy is
// dropped.
template <int Pairs>
void ProcessPairs(PeakEnvelope* peaks, int count, const double* const* amplitudes, double* const* levels,
                  double* largestLevels, int frames)
{
  const double* in[2 * Pairs];
  double* out[2 * Pairs];
  PeakEnvelope lanes[2 * Pairs];
  for (int k = 0; k < 2 * Pairs; ++k) {
    const int channel = k < count ? k : count - 1;
    in[k] = amplitudes[channel];
    out[k] = levels[channel];
    lanes[k] = peaks[channel];
  }
  Double2 factor[Pairs], threshold[Pairs], largestAmplitude[Pairs], envelope[Pairs], largestLevel[Pairs];
  for (int p = 0; p < Pairs; ++p) {
    const PeakEnvelope& left = lanes[2 * p];
    const PeakEnvelope& right = lanes[2 * p + 1];
    factor[p] = Double2{left.mReleaseFactor, right.mReleaseFactor};
    threshold[p] = Double2{left.mFlushThreshold, right.mFlushThreshold};
    largestAmplitude[p] = Double2{left.mMax, right.mMax};
    envelope[p] = Double2{left.mEnvelope, right.mEnvelope};
    largestLevel[p] = Double2{0.0, 0.0};
  }
  for (int i = 0; i < frames; ++i) {
#pragma GCC unroll 3
    for (int p = 0; p < Pairs; ++p) {
      const Double2 amplitude = {in[2 * p][i], in[2 * p + 1][i]};
      envelope[p] = Step(amplitude, envelope[p], factor[p], threshold[p], largestAmplitude[p]);
      largestLevel[p] = envelope[p] > largestLevel[p] ? envelope[p] : largestLevel[p];
      out[2 * p + 1][i] = envelope[p][1];
      out[2 * p][i] = envelope[p][0];
    }
  }
  // Stored from the last lane down, so that a duplicated lane leaves its channel's own values.
  for (int k = 2 * Pairs - 1; k >= 0; --k) {
    const int channel = k < count ? k : count - 1;
    peaks[channel].mMax = largestAmplitude[k / 2][k % 2];
    peaks[channel].mEnvelope = envelope[k / 2][k % 2];
    largestLevels[channel] = largestLevel[k / 2][k % 2];
  }
}

}  // namespace

void PeakEnvelope::ProcessChannels(PeakEnvelope* peaks, int count, const double* const* amplitudes,
                                   double* const* levels, double* largestLevels, int frames)
{
  switch ((count + 1) / 2) {
  case 1: ProcessPairs<1>(peaks, count, amplitudes, levels, largestLevels, frames); break;
  case 2: ProcessPairs<2>(peaks, count, amplitudes, levels, largestLevels, frames); break;
  case 3: ProcessPairs<3>(peaks, count, amplitudes, levels, largestLevels, frames); break;
  default: break;
  }
}
