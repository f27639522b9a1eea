/*
 * Designs one K-weighting biquad for a sample rate: it keeps the analogue design values, derives
 * the coefficients by the bilinear transform and clears the filter state.
 */
#include "engine/levels/KWeightingStage.h"

#include <cmath>

void KWeightingStage::Design(double sampleRate, double f0, double vb, double vl, double vh, double q)
{
  mSampleRate = sampleRate;
  mF0 = f0;
  mVb = vb;
  mVl = vl;
  mVh = vh;
  mQ = q;

  // Bilinear transform of the analogue section, normalised so that a0 = 1.
  const double k = std::tan(M_PI * f0 / sampleRate);
  const double kk = k * k;
  const double a0 = 1.0 + k / q + kk;
  mB0 = (vh + vb * k / q + vl * kk) / a0;
  mB1 = 2.0 * (vl * kk - vh) / a0;
  mB2 = (vh - vb * k / q + vl * kk) / a0;
  mA0 = 1.0;
  mA1 = 2.0 * (kk - 1.0) / a0;
  mA2 = (1.0 - k / q + kk) / a0;
  // Cleared after the coefficients change, so past inputs and outputs shaped by the old design
  // never feed the new recursion.
  ResetState();
}
