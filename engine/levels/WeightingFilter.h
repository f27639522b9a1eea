#pragma once

#include "engine/levels/KWeightingStage.h"
#include "engine/levels/LevelConversions.h"

enum BiquadType {
  kBiquadHighPass = 0,
  kBiquadLowPass2x = 1,  // low-pass for a stage that runs twice per sample
  kBiquadBandPass = 2,   // band-pass with prescribed Nyquist-frequency gain
  kBiquadLowShelf = 4,
  kBiquadHighShelf = 5,  // 5 and 6 are the same design
  kBiquadHighShelf2 = 6,
};

// A general second-order section; its coefficients are kept as designed (a0 not normalised).
struct Biquad : SecondOrderSection
{
  static constexpr double kGuard = 1e-24;

  int mType = kBiquadHighPass;
  double mInverseA0 = 1.0;  // 1 / a0: a step multiplies by it in place of dividing by a0

  // Coefficients for the rate; a corner above half the rate moves one hertz below it.
  void Design(int type, double f0, double q, double gainDb, double sampleRate);

  // One step. A low-pass of type kBiquadLowPass2x runs at twice the rate on the zero-stuffed
  // input: the sample enters the state, a second step on a zero gives the (doubled) output.
  double Process(double x)
  {
    const double y = Step(x);
    if (mType != kBiquadLowPass2x) return y;
    return 2.0 * Step(kGuard);
  }

private:
  double Step(double x)
  {
    return Advance(x, (mB0 * x + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2) * mInverseA0 + kGuard);
  }
};

// Optional pre-filter of one channel of the RMS meter: a cascade of second-order sections that
// approximates a weighting curve, followed by a fixed gain that sets its level at 1 kHz.
struct WeightingFilter
{
  enum Type {
    kNone = 0,      // "---"
    kBS1770 = 1,    // "BS1770"
    kLeqA = 2,      // "Leq(A)"
    kLeqB = 3,      // "Leq(B)"
    kLeqC = 4,      // "Leq(C)"
    kLeqM = 5,      // "Leq(M)"
    kLeqAPlus3 = 6  // "Leq(A)+3"
  };
  static constexpr double kGuard = 1e-24;
  static constexpr int kStageCount = 10;

  KWeightingStage mKShelf;
  KWeightingStage mKHighPass;
  Biquad mStages[kStageCount];
  int mType = kNone;
  double mOffsetDb = 0.0;
  double mGain = 1.0;

  // Sets the type and designs the stages it uses (zeroing their state); other stages keep
  // whatever they held.
  void Design(int type, double sampleRate);
  // Zeroes the state of every stage; coefficients, type and gain stay.
  void ResetState();

  // The first `channels` (up to six) of six filters over a block: out[k][i] is what
  // filters[k].Process(in[k][i]) returns, sample after sample, within rounding. Filters of one
  // type run side by side, a channel in each vector lane (see SectionCascade); filters of mixed
  // types run one by one, exactly; without weighting the samples are copied as they are. The
  // filters of the other channels are reset, as if silence had passed through them, and their
  // outputs are not written.
  static void ProcessChannels(WeightingFilter (&filters)[6], const double* const (&in)[6], double* const (&out)[6],
                              int frames, int channels = 6);

  // One sample through the filter. A non-finite sample enters the stages as silence, so that it
  // cannot stay in their state; without stages the sample passes as it is.
  double Process(double x)
  {
    if (mType == kBS1770) {
      const double v = mKHighPass.Process(MeasuredSample(x) + kGuard, kGuard);
      return mKShelf.Process(v + kGuard, kGuard) * mGain;
    }
    switch (mType) {
    case kLeqA:
    case kLeqAPlus3: return RunStages<0, 1, 2, 3, 4, 5>(MeasuredSample(x));
    case kLeqB: return RunStages<1, 3, 4, 5>(MeasuredSample(x));
    case kLeqC: return RunStages<0, 1, 3, 4, 5>(MeasuredSample(x));
    case kLeqM: return RunStages<1, 2, 3, 4, 5>(MeasuredSample(x));
    default: return x;
    }
  }

private:
  void SetOffset(double offsetDb);
  void DesignWeightingCurve(int type, double sampleRate);
  void DesignLeqM(double sampleRate);

  // Runs the given stages in order with the guard added before each of them.
  template <int First, int... Rest>
  double RunStages(double x)
  {
    double v = mStages[First].Process(x + kGuard);
    ((v = mStages[Rest].Process(v + kGuard)), ...);
    return v * mGain;
  }
};
