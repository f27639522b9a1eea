#pragma once

#include "engine/dialog/CallerMemory.h"

// Boosted decision stumps over the seven speech features, with the last four votes summed.
// Feature slots: 0 spectral flux, 1 spectral slope, 2 energy dips, 3 zero-crossing skewness,
// 4 zero-crossing median ratio, 5 envelope periodicity, 6 energy periodicity.
struct SpeechStump
{
  int mSlot;
  float mThreshold;
  float mPolarity;
  float mWeight;
};

extern const SpeechStump SpeechClassifierStumps[20];

struct SpeechClassifier : CallerMemoryPart<SpeechClassifier>
{
  static constexpr int kVotes = 4;

  float mVotes[kVotes];
  int mPos;

  // The weighted vote of one feature vector, without touching any state.
  static float Vote(const float features[7]);
  // Stores the vote; 1 (speech) when the last four votes add up to 0 or more, else 0.
  static int Classify(void* memory, const float features[7]);
};

static_assert(sizeof(SpeechClassifier) == 20, "layout of the classifier state");
