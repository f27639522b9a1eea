/*
 * Turns seven feature values into a speech decision. Vote adds the signed weights of twenty fixed
 * decision stumps. Classify stores each vote in a four-slot ring in caller memory and decides on
 * the sum of all four slots.
 */
#include "engine/dialog/SpeechClassifier.h"

#include "engine/dialog/CallerMemory.h"

const SpeechStump SpeechClassifierStumps[20] = {
    {0, 5.694554f, 1.0f, 1.123807f},  {3, 1.44407f, 1.0f, 0.765697f},   {4, 0.844887f, -1.0f, 0.412701f},
    {0, 5.807882f, 1.0f, 0.42657f},   {6, 0.24544f, -1.0f, 0.458908f},  {5, 0.200922f, -1.0f, 0.32631f},
    {5, 0.196127f, -1.0f, 0.292287f}, {0, 5.82425f, 1.0f, 0.306604f},   {4, 0.862523f, -1.0f, 0.262362f},
    {1, -10.885657f, 1.0f, 0.14712f}, {2, 6.042284f, 1.0f, 0.084314f},  {0, 5.820881f, 1.0f, 0.077929f},
    {5, 0.194203f, -1.0f, 0.046505f}, {2, 5.974709f, 1.0f, 0.101153f},  {0, 5.818805f, 1.0f, 0.023984f},
    {5, 0.194148f, -1.0f, 0.014321f}, {4, 0.866923f, -1.0f, 0.045337f}, {5, 0.194921f, -1.0f, 0.022334f},
    {0, 5.820068f, 1.0f, 0.015777f},  {4, 0.868066f, -1.0f, 0.01912f},
};

float SpeechClassifier::Vote(const float features[7])
{
  float vote = 0.0f;
  for (const SpeechStump& stump : SpeechClassifierStumps) {
    // A NaN feature compares as not below and so votes +1.
    const float side = features[stump.mSlot] - stump.mThreshold < 0.0f ? -1.0f : 1.0f;
    // Each stump adds its weight with the sign of polarity times side. For example, feature 0 at
    // 5.70 is above 5.694554, so the first stump adds +1.123807.
    vote += stump.mPolarity * stump.mWeight * side;
  }
  return vote;
}

int SpeechClassifier::Classify(void* memory, const float features[7])
{
  auto* state = InCallerMemory<SpeechClassifier>(memory);
  state->mVotes[state->mPos] = Vote(features);
  state->mPos = (state->mPos + 1) % kVotes;
  // All four slots are summed whatever mPos is, since their order does not change the sum.
  const float sum = state->mVotes[0] + state->mVotes[1] + state->mVotes[2] + state->mVotes[3];
  return sum < 0.0f ? 0 : 1;  // a NaN sum counts as speech
}
