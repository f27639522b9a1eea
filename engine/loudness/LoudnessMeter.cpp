#include "engine/loudness/LoudnessMeter.h"

void LoudnessChannels::InitChannels(double sampleRate)
{
  for (int k = 0; k < kChannels; ++k) {
    mKShelf[k].Design(sampleRate, kKWeightingShelf);
    mKHighPass[k].Design(sampleRate, kKWeightingHighPass);
    mTruePeak[k].Init(sampleRate);
    mPeak[k].Init(sampleRate);
    mOver[k].Init(sampleRate);
  }
}

void LoudnessChannels::ResetPeaks()
{
  for (int k = 0; k < kChannels; ++k) {
    mTruePeak[k].Reset();
    mPeak[k].Reset();
    mOver[k].Reset();
  }
}

void LoudnessChannels::ResetFilters()
{
  for (int k = 0; k < kChannels; ++k) {
    mKShelf[k].ResetState();
    mKHighPass[k].ResetState();
  }
}

namespace {

// The short-term hop: the window's 3 s times (1 - overlap) with an overlap of 29/30, carried
// through in double precision. It truncates to one sample short of 100 ms at 32, 44.1 and
// 48 kHz (3199, 4409 and 4799 samples).
constexpr double kShortTermHopSeconds = (1.0 - 0.9666666666666667) * 3.0;

}  // namespace

bool LoudnessMeter::Init(double sampleRate)
{
  InitChannels(sampleRate);
  bool allocated = mMomentary.Init(static_cast<int>(0.4 * sampleRate), static_cast<int>(0.1 * sampleRate));
  allocated &= mShortTerm.Init(static_cast<int>(3.0 * sampleRate), static_cast<int>(kShortTermHopSeconds * sampleRate));
  allocated &= mIntegrated.Init(36000, -70.0, -10.0);
  allocated &= mRange.Init(36000, -70.0, -20.0, 10.0, 95.0);
  Reset();
  return allocated;
}

void LoudnessMeter::Reset()
{
  ResetPeaks();
  ResetFilters();
  mMomentary.Reset();
  mShortTerm.Reset();
  mIntegrated.Reset();
  mRange.Reset();
}
