#pragma once

#include "engine/levels/SecondOrderSection.h"

// One second-order section of six channels side by side: coefficients and state lane by lane,
// a pair of channels in each vector of two doubles. Every lane computes exactly the step of
// KWeightingStage for its channel (a0 is 1), so loading the sections, running a block and storing
// them back leaves what running each channel sample by sample leaves.
//
// SectionCascade runs sections in vector lanes too, but with the coefficients divided by a0 and
// the state in transposed form, which rounds differently; the loudness meters' K-weighting keeps
// to the stages' own step, which these lanes compute.
struct SectionLanes
{
  // Two doubles in one vector register; without vector instructions the compiler runs the lanes
  // one after the other, with the same results.
  typedef double Double2 __attribute__((vector_size(16)));
  static constexpr int kPairs = 3;

  Double2 b0[kPairs], b1[kPairs], b2[kPairs], a1[kPairs], a2[kPairs];
  Double2 x1[kPairs], x2[kPairs], y1[kPairs], y2[kPairs];

  void Load(SecondOrderSection* const (&sections)[6])
  {
    for (int k = 0; k < 6; ++k) {
      const SecondOrderSection& section = *sections[k];
      const int p = k / 2, lane = k % 2;
      b0[p][lane] = section.mB0;
      b1[p][lane] = section.mB1;
      b2[p][lane] = section.mB2;
      a1[p][lane] = section.mA1;
      a2[p][lane] = section.mA2;
      x1[p][lane] = section.mX1;
      x2[p][lane] = section.mX2;
      y1[p][lane] = section.mY1;
      y2[p][lane] = section.mY2;
    }
  }

  // The state of the first count channels back to their sections.
  void Store(SecondOrderSection* const (&sections)[6], int count = 6) const
  {
    for (int k = 0; k < count; ++k) {
      SecondOrderSection& section = *sections[k];
      const int p = k / 2, lane = k % 2;
      section.mX1 = x1[p][lane];
      section.mX2 = x2[p][lane];
      section.mY1 = y1[p][lane];
      section.mY2 = y2[p][lane];
    }
  }

  // The guard added before the section, then its direct-form-I step for one pair of lanes, with
  // the guard added to the output.
  Double2 Process(int p, Double2 x, Double2 guard)
  {
    x += guard;
    const Double2 y = b0[p] * x + b1[p] * x1[p] + b2[p] * x2[p] - a1[p] * y1[p] - a2[p] * y2[p] + guard;
    x2[p] = x1[p];
    x1[p] = x;
    y2[p] = y1[p];
    y1[p] = y;
    return y;
  }
};
