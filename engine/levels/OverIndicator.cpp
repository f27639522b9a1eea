#include "engine/levels/OverIndicator.h"

#include <cmath>

void OverIndicator::Init(double sampleRate)
{
  // factor = 10^(-1 / (fs * T)) with T the seconds per decade; T = 0 for the attack gives 0.
  mAttackFactor = 0.0;
  mReleaseFactor = std::pow(10.0, -1.0 / (0.3 * sampleRate));
  mHoldSamples = static_cast<int>(sampleRate);
  mHoldCount = 0;
  Reset();
}

void OverIndicator::Reset()
{
  mValue = 0.0;
  mState = kIdle;
}
