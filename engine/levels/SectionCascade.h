#pragma once

#include "engine/levels/SecondOrderSection.h"

// Second-order sections in series for up to six channels, run over a block with the channels side
// by side in vector lanes: eight lanes where the processor has them, else four, else two.
//
// A lane computes its channel's section step with the coefficients divided by a0 beforehand and
// the terms that wait for the newest input and output added last, so that from one output to the
// next there is a single multiply-add; results differ from the sections' own steps by rounding
// only. As in the sections' own steps, a guard is added to every section's input and output to
// keep the recursions out of denormal numbers.
//
// Use: Begin, AddSection for each section in running order, Run for each block, End to store the
// state back into the sections.
struct SectionCascade
{
  static constexpr int kChannels = 6;
  static constexpr int kMaxSections = 6;
  static constexpr int kLanes = 8;   // the widest vector; channels past kChannels are padding
  static constexpr int kPart = 256;  // frames run at a time

  // The widest vectors the paths use.
  enum Width { kTwoLanes = 2, kFourLanes = 4, kEightLanes = 8 };

  // Coefficients divided by a0, with the feedback coefficients negated, and the state (last two
  // inputs, guard included, and outputs), in the order of the lanes: the value of section s for
  // channel k at s * mSpan + k. Lanes of channels past the count, and of sections past the last,
  // hold zeros.
  static constexpr int kValues = kMaxSections * kLanes;
  alignas(64) double mB0[kValues];
  alignas(64) double mB1[kValues];
  alignas(64) double mB2[kValues];
  alignas(64) double mMinusA1[kValues];
  alignas(64) double mMinusA2[kValues];
  alignas(64) double mX1[kValues];
  alignas(64) double mX2[kValues];
  alignas(64) double mY1[kValues];
  alignas(64) double mY2[kValues];
  double mGain[kLanes];  // of each channel, applied to the last section's output
  SecondOrderSection* mSource[kMaxSections][kChannels];
  bool mTwice[kMaxSections];  // low-passes that run twice per sample (see AddSection)
  double mGuard = 0.0;
  int mSections = 0;
  int mChannelCount = 0;
  Width mWidth = kTwoLanes;  // the vectors Run uses
  int mStride = 1;           // lanes of one section in a vector
  int mSpan = 1;             // lanes of one section in all: mStride, or vectors side by side

  // Starts an empty cascade for the first channels of six, with the given guard and output gains,
  // to run in vectors of the given width (the widest the processor has unless narrower is asked).
  void Begin(int channels, double guard, const double (&gain)[kChannels], Width width = WidestWidth());

  // Appends one section per channel; inverseA0[k] is 1 / a0 of sections[k]. A section that runs
  // twice takes the sample, then a step on the guard alone, and gives twice the second output
  // (a low-pass at twice the rate on the zero-stuffed input). False, and nothing added, when the
  // cascade is full.
  bool AddSection(SecondOrderSection* const (&sections)[kChannels], const double (&inverseA0)[kChannels],
                  bool runsTwice);

  // out[k][i] for k < the channel count: in[k][i] through the sections, times the gain. A
  // non-finite input sample counts as silence.
  void Run(const double* const* in, double* const* out, int frames);

  // The state of every channel back into its sections.
  void End() const;

  // The widest lanes the processor running this has.
  static Width WidestWidth();
};
