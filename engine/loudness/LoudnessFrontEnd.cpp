#include "engine/loudness/LoudnessFrontEnd.h"

bool LoudnessFrontEnd::InitFrontEnd(double sampleRate, int shortTermLength, int shortTermHop)
{
  for (int k = 0; k < kChannels; ++k) {
    mKShelf[k].Design(sampleRate, kKWeightingShelf);
    mKHighPass[k].Design(sampleRate, kKWeightingHighPass);
    mTruePeak[k].Init(sampleRate);
    mPeak[k].Init(sampleRate);
    mOver[k].Init(sampleRate);
  }
  bool allocated = mMomentary.Init(static_cast<int>(0.4 * sampleRate), static_cast<int>(0.1 * sampleRate));
  allocated &= mShortTerm.Init(shortTermLength, shortTermHop);
  allocated &= mRange.Init(36000, -70.0, -20.0, 10.0, 95.0);
  return allocated;
}

void LoudnessFrontEnd::ResetPeaks()
{
  for (int k = 0; k < kChannels; ++k) {
    mTruePeak[k].Reset();
    mPeak[k].Reset();
    mOver[k].Reset();
  }
}

void LoudnessFrontEnd::ResetLoudnessFrontEnd()
{
  for (int k = 0; k < kChannels; ++k) {
    mKShelf[k].ResetState();
    mKHighPass[k].ResetState();
  }
  mMomentary.Reset();
  mShortTerm.Reset();
  mRange.Reset();
}
