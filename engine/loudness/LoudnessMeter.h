#pragma once

#include "engine/levels/KWeightingStage.h"
#include "engine/levels/OverIndicator.h"
#include "engine/levels/PeakEnvelope.h"
#include "engine/levels/TruePeakOversampler.h"
#include "engine/loudness/GatedIntegrator.h"
#include "engine/loudness/LoudnessRange.h"
#include "engine/loudness/MeanSquareWindow.h"

// The per-channel part that both loudness meters share: true peak, bar level and over lamp,
// and the K-weighting of up to six channels.
struct LoudnessChannels
{
  static constexpr int kChannels = 6;

  TruePeakOversampler mTruePeak[kChannels];
  KWeightingStage mKShelf[kChannels];
  KWeightingStage mKHighPass[kChannels];
  PeakEnvelope mPeak[kChannels];
  OverIndicator mOver[kChannels];

  // Designs the filters and sets the peak measures up for the rate; clears every state.
  void InitChannels(double sampleRate);
  // True peaks, bar levels and over lamps back to nothing.
  void ResetPeaks();
  // Filter states to zero; the coefficients stay.
  void ResetFilters();

  // Peak step of one sample: true peak (or sample magnitude), bar level and over lamp of each
  // channel the layout routes.
  void ProcessPeak(int layout, bool truePeakOn, double ch0, double ch1, double ch2, double ch3, double ch4, double ch5)
  {
    const double x[kChannels] = {ch0, ch1, ch2, ch3, ch4, ch5};
    const int routed = RoutedChannels(layout);
    for (int k = 0; k < routed; ++k) {
      double amplitude;
      if (truePeakOn) {
        mTruePeak[k].Process(x[k]);
        amplitude = mTruePeak[k].mValue;
      } else {
        amplitude = x[k] < 0.0 ? -x[k] : x[k];
      }
      mOver[k].Process(mPeak[k].Process(amplitude));
    }
  }

  // K-weights the routed channels of one sample into weighted[0 .. n-1] and returns n;
  // channels the layout does not route count as silence and are not filtered. Filtering
  // their silence would only add the guard's residue, powers below 1e-36, far under the
  // -144 floor. Every caller resets the meter when the layout changes, so a channel
  // that becomes routed starts from cleared filters, as one that had filtered silence would
  // (to within that guard).
  int KWeight(int layout, const double (&x)[kChannels], double (&weighted)[kChannels])
  {
    const int routed = RoutedChannels(layout);
    for (int k = 0; k < routed; ++k) {
      const double shelved = mKShelf[k].Process(x[k] + kGuard, kGuard);
      weighted[k] = mKHighPass[k].Process(shelved + kGuard, kGuard);
    }
    return routed;
  }

  // Channels 0 .. n-1 are routed: "1.0" one, "2.0" two, "4.0" four, "4.1" five, "5.1" six.
  static int RoutedChannels(int layout)
  {
    static constexpr int kRouted[] = {1, 2, 4, 5, 6};
    if (layout < 0) return 0;
    return layout < 5 ? kRouted[layout] : kChannels;
  }

private:
  static constexpr double kGuard = 1e-25;  // keeps the filters out of denormal numbers
};

// Meter of the "EBU" mode: K-weighted loudness of one to six channels with momentary (400 ms)
// and short-term (3 s) windows, gated integrated loudness over the last 36000 momentary values,
// loudness range over the last 36000 full short-term values, and per channel the true peak (or
// sample peak), a peak envelope and an over lamp. Keeps linear values; readers convert.
//
// Momentary values from a part-filled window enter the integrator as well, and the short-term
// window emits every 4799 samples at 48 kHz (its hop is one sample short of 100 ms).
struct LoudnessMeter : LoudnessChannels
{
  MeanSquareWindow mMomentary;
  MeanSquareWindow mShortTerm;
  GatedIntegrator mIntegrated;
  LoudnessRange mRange;

  // Sets every member up for the rate, then resets. Returns false when the windows or rings
  // cannot be allocated; the meter then measures peaks only.
  bool Init(double sampleRate);
  void Reset();

  // Loudness step of one sample. The K-weighting of the routed channels always runs; with
  // measure false the windows, the integrator and the range stand still.
  void ProcessLoudness(int layout, bool measure, double ch0, double ch1, double ch2, double ch3, double ch4, double ch5)
  {
    const double x[kChannels] = {ch0, ch1, ch2, ch3, ch4, ch5};
    double weighted[kChannels];
    const int routed = KWeight(layout, x, weighted);
    if (!measure) return;

    const double power = MeanSquareWindow::WeightedPower(layout, weighted, routed);
    mMomentary.Push(power);
    mShortTerm.Push(power);
    if (mMomentary.mNewValue) mIntegrated.Push(mMomentary.mMeanSquare);
    if (mShortTerm.mNewValue && mShortTerm.mFilled) mRange.Push(mShortTerm.mMeanSquare);
  }
};
