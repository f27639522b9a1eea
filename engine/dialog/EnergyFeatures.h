#pragma once

#include "engine/dialog/CallerMemory.h"

// Speech features from the energy of 256-sample sub-frames (16 ms) of the 16 kHz signal. Each
// module lives in caller memory of GetMemSize() bytes; Process takes one sub-frame, GetValue
// condenses the ring.

// Strongest autocorrelation at lags 0.48 s to 4.08 s of the energies over the last 4.096 s,
// relative to lag 0: the syllable and phrase rhythm of speech.
struct EnergyPeriodicityFeature : CallerMemoryPart<EnergyPeriodicityFeature>
{
  static constexpr int kSubFrame = 256;
  static constexpr int kRing = 128;
  static constexpr int kFFT = 512;
  static constexpr int kHopEntries = 32;  // pushes between two GetValue calls

  float mEnergies[kRing];
  int mPos;
  float mHistory[kRing];  // the energies just before the ring's, oldest first
  float mRe[kFFT];
  float mIm[kFFT];

  static int Process(void* memory, const float* x, int n);
  static float GetValue(void* memory);
};

// Number of places where the energy falls from above the mean to below a quarter of it.
struct EnergyDipFeature : CallerMemoryPart<EnergyDipFeature>
{
  static constexpr int kSubFrame = 256;
  static constexpr int kRing = 128;

  float mEnergies[kRing];
  int mPos;

  static int Process(void* memory, const float* x, int n);
  static float GetValue(void* memory);
};

// Strongest autocorrelation at lags 0.16 s to 2.03 s of the sub-frame variances, smoothed over
// three calls, relative to lag 0.
struct EnvelopePeriodicityFeature : CallerMemoryPart<EnvelopePeriodicityFeature>
{
  static constexpr int kSubFrame = 256;
  static constexpr int kRing = 128;
  static constexpr int kFFT = 256;

  float mVariances[kRing];
  int mPos;
  float mPrevious[kRing];
  float mBeforePrevious[kRing];
  float mRe[kFFT];
  float mIm[kFFT];

  static int Process(void* memory, const float* x, int n);
  static float GetValue(void* memory);
};

// One sub-frame into both energy modules, its mean square formed once; as both Process calls.
int ProcessEnergyFeatures(void* periodicity, void* dip, const float* x, int n);

static_assert(sizeof(EnergyPeriodicityFeature) == 5124, "layout of the energy periodicity state");
static_assert(sizeof(EnergyDipFeature) == 516, "layout of the energy dip state");
static_assert(sizeof(EnvelopePeriodicityFeature) == 3588, "layout of the envelope periodicity state");
