#include "engine/levels/OverIndicator.h"

#include <cmath>

#include "engine/levels/SampleRateRange.h"

bool OverIndicator::Init(double sampleRate)
{
  const bool supported = IsSupportedSampleRate(sampleRate);
  // factor = 10^(-1 / (fs * T)) with T the seconds per decade; T = 0 for the attack gives 0.
  mAttackFactor = 0.0;
  mReleaseFactor = supported ? std::pow(10.0, -1.0 / (0.3 * sampleRate)) : 0.0;
  mHoldSamples = supported ? static_cast<int>(sampleRate) : 0;
  mHoldCount = 0;
  Reset();
  return supported;
}

void OverIndicator::Reset()
{
  mValue = 0.0;
  mState = kIdle;
}
