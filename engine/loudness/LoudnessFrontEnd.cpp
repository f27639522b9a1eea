/*
 * Measures the peaks and K-weighting that both loudness meters share, set up once per rate by
 * InitFrontEnd and cleared by the two reset calls. ProcessPeakBlock and KWeightPart both cut a
 * block into parts of at most kPart frames, so their scratch stays on the stack. Non-finite
 * samples are measured as 0 before any stage sees them.
 */
#include "engine/loudness/LoudnessFrontEnd.h"

#include <algorithm>
#include <cmath>

#include "engine/levels/SampleRateRange.h"
#include "engine/levels/SectionLanes.h"

bool LoudnessFrontEnd::InitFrontEnd(double sampleRate, double shortTermSamples, double shortTermHopSamples)
{
  // Windows replaced by default ones have length 0, so their pushes are ignored.
  if (!IsSupportedSampleRate(sampleRate) || !FitsSampleCount(shortTermSamples) ||
      !FitsSampleCount(shortTermHopSamples)) {
    mMomentary = MeanSquareWindow();
    mShortTerm = MeanSquareWindow();
    return false;
  }
  for (int k = 0; k < kChannels; ++k) {
    mKShelf[k].Design(sampleRate, kKWeightingShelf);
    mKHighPass[k].Design(sampleRate, kKWeightingHighPass);
    mTruePeak[k].Init(sampleRate);
    mPeak[k].Init(sampleRate);
    mOver[k].Init(sampleRate);
  }
  // With &= every Init runs even after one fails. At 48 kHz this gives 19200 samples with a hop of
  // 4800.
  bool allocated = mMomentary.Init(static_cast<int>(0.4 * sampleRate), static_cast<int>(0.1 * sampleRate));
  allocated &= mShortTerm.Init(static_cast<int>(shortTermSamples), static_cast<int>(shortTermHopSamples));
  // Range over 36000 full short-window values, relative gate -20 LU, spread from the 10th to the
  // 95th percentile.
  allocated &= mRange.Init(36000, kAbsoluteGateLufs, -20.0, 10.0, 95.0);
  return allocated;
}

void LoudnessFrontEnd::ResetPeaks()
{
  for (int k = 0; k < kChannels; ++k) {
    mTruePeak[k].Reset();
    mPeak[k].Reset();
    mOver[k].Reset();
  }
}

void LoudnessFrontEnd::ResetLoudnessFrontEnd()
{
  for (int k = 0; k < kChannels; ++k) {
    mKShelf[k].ResetState();
    mKHighPass[k].ResetState();
  }
  mMomentary.Reset();
  mShortTerm.Reset();
  mRange.Reset();
}

// MeasuredSample for each of count samples, two side by side: x - x is 0 for a finite x only.
void LoudnessFrontEnd::MeasuredSamples(const double* x, double* measured, int count)
{
  // The aligned(8) attribute lets the pair load from any double address, and may_alias lets the
  // cast read the double array.
  typedef double Double2 __attribute__((vector_size(16), aligned(8), may_alias));
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    // The choice is made per lane, so an infinity or NaN zeroes only its own lane.
    const Double2 sample = *reinterpret_cast<const Double2*>(x + i);
    *reinterpret_cast<Double2*>(measured + i) = sample - sample == 0.0 ? sample : Double2{0.0, 0.0};
  }
  // An odd last sample goes through the scalar path.
  for (; i < count; ++i) measured[i] = MeasuredSample(x[i]);
}

void LoudnessFrontEnd::ProcessPeakBlock(int layout, bool truePeakOn, const double* const (&x)[kChannels], int frames)
{
  const int routed = RoutedChannels(layout);
  // For example, 150 frames run as parts of 64, 64 and 22.
  for (int start = 0; start < frames; start += kPart) {
    const int count = frames - start < kPart ? frames - start : kPart;
    double amplitude[kChannels][kPart], level[kChannels][kPart], largestLevel[kChannels];
    for (int k = 0; k < routed; ++k) {
      MeasuredSamples(x[k] + start, amplitude[k], count);
      // The true peak overwrites the measured samples in place with its own output.
      if (truePeakOn) {
        mTruePeak[k].ProcessBlock(amplitude[k], amplitude[k], count);
      } else {
        for (int i = 0; i < count; ++i) amplitude[k][i] = std::fabs(amplitude[k][i]);
      }
    }
    const double* const amplitudes[kChannels] = {amplitude[0], amplitude[1], amplitude[2],
                                                 amplitude[3], amplitude[4], amplitude[5]};
    double* const levels[kChannels] = {level[0], level[1], level[2], level[3], level[4], level[5]};
    // The envelope steps every routed channel together and also gives each channel's largest level
    // in the part, which its over lamp then takes.
    PeakEnvelope::ProcessChannels(mPeak, routed, amplitudes, levels, largestLevel, count);
    for (int k = 0; k < routed; ++k) mOver[k].ProcessBlock(level[k], count, largestLevel[k]);
  }
}

int LoudnessFrontEnd::KWeightPart(int layout, const double* const (&x)[kChannels], int start, int count,
                                  double (&measured)[kChannels][kPart], double (&weighted)[kChannels][kPart])
{
  const int routed = RoutedChannels(layout);
  SecondOrderSection* shelves[kChannels];
  SecondOrderSection* highPasses[kChannels];
  for (int k = 0; k < kChannels; ++k) {
    shelves[k] = &mKShelf[k];
    highPasses[k] = &mKHighPass[k];
  }
  SectionLanes shelf, highPass;
  // Every lane is loaded from all six stages, but only routed channels are stored back.
  shelf.Load(shelves);
  highPass.Load(highPasses);

  // The lane beside an odd last routed channel runs on silence and is never stored back.
  for (int k = 0; k < routed; ++k) MeasuredSamples(x[k] + start, measured[k], count);
  const int pairs = (routed + 1) / 2;
  // For example, 5 routed channels give 3 pairs, and measured[5] is zeroed so that the last pair's
  // second lane filters silence.
  if (routed < 2 * pairs) std::fill(measured[routed], measured[routed] + count, 0.0);
  const SectionLanes::Double2 guard = {kGuard, kGuard};
  for (int i = 0; i < count; ++i) {
    for (int p = 0; p < pairs; ++p) {
      SectionLanes::Double2 v = {measured[2 * p][i], measured[2 * p + 1][i]};
      v = highPass.Process(p, shelf.Process(p, v, guard), guard);
      weighted[2 * p][i] = v[0];
      weighted[2 * p + 1][i] = v[1];
    }
  }
  // Only the states of the routed channels are written back, so unrouted filters stay as they
  // were.
  shelf.Store(shelves, routed);
  highPass.Store(highPasses, routed);
  return routed;
}
