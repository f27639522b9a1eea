#pragma once

#include "engine/dialog/CallerMemory.h"

// Speech features from the zero-crossing counts of 256-sample sub-frames of the 16 kHz signal.
// Both modules count alike; each lives in caller memory of GetMemSize() bytes.

// Median over mean of the counts over the last 2.048 s.
struct ZeroCrossingMedianFeature : CallerMemoryPart<ZeroCrossingMedianFeature>
{
  static constexpr int kSubFrame = 256;
  static constexpr int kRing = 128;

  float mCounts[kRing];
  int mPos;
  int mNegative;  // sign state: 1 after a sample below 0, 0 after one above 0
  float mSorted[kRing];

  static int Process(void* memory, const float* x, int n);
  static float GetValue(void* memory);
};

// Skewness of the counts over the last 2.048 s.
struct ZeroCrossingSkewFeature : CallerMemoryPart<ZeroCrossingSkewFeature>
{
  static constexpr int kSubFrame = 256;
  static constexpr int kRing = 128;

  float mCounts[kRing];
  int mPos;
  int mNegative;

  static int Process(void* memory, const float* x, int n);
  static float GetValue(void* memory);
};

// One sub-frame into both modules, as both Process calls; counted once while their sign states
// agree, as they do whenever both are fed alike.
int ProcessZeroCrossingFeatures(void* median, void* skew, const float* x, int n);

static_assert(sizeof(ZeroCrossingMedianFeature) == 1032, "layout of the median state");
static_assert(sizeof(ZeroCrossingSkewFeature) == 520, "layout of the skew state");
