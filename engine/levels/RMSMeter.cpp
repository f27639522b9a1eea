#include "engine/levels/RMSMeter.h"

#include <new>

#include "engine/levels/LevelConversions.h"
#include "engine/levels/SampleRateRange.h"

// Channel weights of the window power by weighting selection and channel configuration.
const double RMSMeter::kNoWeights[kChannels] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
const double RMSMeter::kBS1770SixChannels[kChannels] = {1.0, 1.0, 1.0, 0.0, 1.41, 1.41};
const double RMSMeter::kLeqMSixChannels[kChannels] = {1.0, 1.0, 1.0, 0.5, 0.5, 1.0};
const double RMSMeter::kLeqMFourChannels[kChannels] = {1.0, 1.0, 1.0, 0.5, 1.0, 1.0};

bool RMSMeter::Init(double minWindowMs, double maxWindowMs, double sampleRate)
{
  const double capacity = maxWindowMs * 0.001 * sampleRate;
  const double minWindowSamples = minWindowMs * 0.001 * sampleRate;
  const bool supported =
      IsSupportedSampleRate(sampleRate) && FitsSampleCount(capacity) && FitsSampleCount(minWindowSamples);
  // Without a rate every window length works out as 0 samples.
  mSampleRate = supported ? sampleRate : 0.0;
  mMinWindowMs = minWindowMs;
  mMaxWindowMs = maxWindowMs;
  mCapacity = supported ? static_cast<int>(capacity) : 0;
  // Zeroed once here; Reset never needs to clear it again.
  mBuffer.reset(mCapacity > 0 ? new (std::nothrow) double[mCapacity]() : nullptr);
  if (!mBuffer) mCapacity = 0;
  SetWindow(minWindowMs, supported ? static_cast<int>(minWindowSamples) : 0);
  mPeakOffsetDb = 0.0;
  mLevelOffsetDb = 0.0;
  if (supported) {
    for (int k = 0; k < kChannels; ++k) {
      mTruePeak[k].Init(sampleRate);
      mPeak[k].Init(sampleRate);
      mOver[k].Init(sampleRate);
    }
  }
  Reset();
  return supported && mBuffer != nullptr;
}

// A window that does not fit the ring (only when the allocation failed) is not run.
void RMSMeter::SetWindow(double ms, int length)
{
  mWindowMs = ms;
  mWindowLength = length <= mCapacity ? length : 0;
  mOverlap = 0.75;
}

void RMSMeter::Reset()
{
  mWritePos = 0;
  mFilled = 0;
  mHopCount = 0;
  mWindowSum = 0.0;
  mTurnSum = 0.0;
  mMeanSquare = 0.0;
  mMeanSquareMax = 0.0;
  mIntegratedSum = 0.0;
  mIntegratedCount = 0;
  mIntegratedMeanSquare = 0.0;
  mSamplePeakMax = 0.0;
  for (int k = 0; k < kChannels; ++k) {
    mTruePeak[k].Reset();
    mPeak[k].Reset();
    mOver[k].Reset();
  }
}

void RMSMeter::SetWindowLength(double ms)
{
  if (ms == mWindowMs || !(ms >= mMinWindowMs && ms <= mMaxWindowMs)) return;
  SetWindow(ms, static_cast<int>(ms * 0.001 * mSampleRate));
  Reset();
}

void RMSMeter::SetMeterMode(int mode)
{
  mMeterMode = mode;
  mLevelOffsetDb = 0.0;
  mPeakOffsetDb = 0.0;
  if (mode != kAES17) return;
  mLevelOffsetDb = 3.0103;
  if (mWindowMs != 600.0 && 600.0 >= mMinWindowMs && 600.0 <= mMaxWindowMs) {
    SetWindow(600.0, static_cast<int>(0.6 * mSampleRate));
    Reset();
  }
}

double RMSMeter::GetCrest() const
{
  const double rms = std::sqrt(mIntegratedMeanSquare);
  // The floor is judged before the calculation mode's offset: a level with no power is at the
  // floor in "AES17" too.
  if (!(RoundToTenth(AmplitudeToDb(rms)) > kLevelFloorDb)) return 0.0;
  const double peakDb = AmplitudeToDb(mSamplePeakMax) + mPeakOffsetDb;
  const double rmsDb = AmplitudeToDb(rms) + mLevelOffsetDb;
  const double crest = RoundToTenth(peakDb - rmsDb);
  return crest > 0.0 ? crest : 0.0;
}

double RMSMeter::GetTruePeakMax() const
{
  double largest = 0.0;
  for (const TruePeakOversampler& oversampler : mTruePeak)
    if (oversampler.mMax > largest) largest = oversampler.mMax;
  return largest;
}
