#pragma once

#include "engine/dialog/CallerMemory.h"

// Speech features from short spectra of the 16 kHz signal (16-bit scale, floats). Each module lives
// in caller memory of GetMemSize() bytes; Process takes one sub-frame, GetValue condenses the ring.

// Skewness of the least-squares slopes of 512-point log spectra over the last 2.048 s.
struct SpectralSlopeFeature : CallerMemoryPart<SpectralSlopeFeature>
{
  static constexpr int kSubFrame = 512;
  static constexpr int kRing = 64;
  static constexpr int kPeaks = 16;

  float mSlopes[kRing];
  int mPos;
  float mPeaks[kPeaks];
  int mPeakPos;
  float mRe[kSubFrame];
  float mIm[kSubFrame];

  static int Init(void* memory, int size);  // also sets the peaks to full scale
  static int Process(void* memory, const float* x, int n);
  static float GetValue(void* memory);
};

// Log of the mean spectral flux between successive 1024-point magnitude spectra.
struct SpectralFluxFeature : CallerMemoryPart<SpectralFluxFeature>
{
  static constexpr int kSubFrame = 1024;
  static constexpr int kRing = 32;
  static constexpr int kBins = kSubFrame / 2;

  float mFluxes[kRing];
  int mPos;
  float mPrevious[kBins];
  float mRe[kSubFrame];
  float mIm[kSubFrame];

  static int Init(void* memory, int size);  // also builds the window table
  static int Process(void* memory, const float* x, int n);
  static float GetValue(void* memory);
};

static_assert(sizeof(SpectralSlopeFeature) == 4424, "layout of the slope state");
static_assert(sizeof(SpectralFluxFeature) == 10372, "layout of the flux state");
