#pragma once

#include "engine/levels/SecondOrderSection.h"

// Design values of one K-weighting section.
struct KWeightingParameters
{
  double f0;
  double vb;
  double vl;
  double vh;
  double q;
};

// The two sections of the K-weighting, used wherever it is applied.
inline constexpr KWeightingParameters kKWeightingShelf = {1681.974450955532, 1.25872093023256, 1.0, 1.58486470113086,
                                                          0.70717523695542};
inline constexpr KWeightingParameters kKWeightingHighPass = {38.13547087611304, 0.0, 0.0, 1.00499489871469,
                                                             0.50032703732504};

// One second-order section of the K-weighting (shelf or high-pass), designed for any sample
// rate from its analogue design values.
struct KWeightingStage : SecondOrderSection
{
  double mSampleRate = 0.0;
  double mF0 = 0.0;
  double mVb = 0.0;
  double mVl = 0.0;
  double mVh = 0.0;
  double mQ = 0.0;

  // Stores the design values, computes the coefficients for the rate and zeroes the state.
  void Design(double sampleRate, double f0, double vb, double vl, double vh, double q);
  void Design(double sampleRate, const KWeightingParameters& p) { Design(sampleRate, p.f0, p.vb, p.vl, p.vh, p.q); }

  // One direct-form-I step; guard keeps the recursion out of denormal numbers. The stored a0
  // is 1, so the division by it is left out (it would change no bit).
  double Process(double x, double guard)
  {
    return Advance(x, mB0 * x + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2 + guard);
  }
};
