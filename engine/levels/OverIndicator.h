#pragma once

// Per-channel over lamp: lights at once when the envelope exceeds full scale, holds for one
// second from the rise, then decays towards the target by a decade every 0.3 s.
struct OverIndicator
{
  enum State { kIdle = 0, kHold = 1, kRelease = 4 };

  double mAttackFactor = 0.0;
  double mReleaseFactor = 0.0;
  int mHoldSamples = 0;
  int mHoldCount = 0;
  double mValue = 0.0;
  int mState = kIdle;

  // Returns false at a rate the meters do not support (SampleRateRange.h): the lamp then lights
  // and goes dark with its input, without hold or release.
  bool Init(double sampleRate);
  void Reset();

  void Process(double envelope)
  {
    const double target = envelope > 1.0 ? 1.0 : 0.0;
    if (target > mValue) {
      mValue = (mValue - target) * mAttackFactor + target;
      mHoldCount = 0;
      mState = kHold;
      return;
    }
    if (mState == kHold) {
      const int counted = mHoldCount++;
      if (counted < mHoldSamples) return;
      mState = kRelease;
    }
    if (mState == kRelease) {
      mValue = (mValue - target) * mReleaseFactor + target;
      if (mValue < kFlushLevel) mValue = 0.0;
    }
  }

  // Process for each of count envelopes, the largest of which is given. While no envelope
  // exceeds full scale a dark lamp stays as it is, so such a block is passed over at once.
  void ProcessBlock(const double* envelopes, int count, double largestEnvelope)
  {
    const bool dark = mState == kIdle || (mState == kRelease && mValue == 0.0);
    if (dark && !(largestEnvelope > 1.0)) return;
    for (int i = 0; i < count; ++i) Process(envelopes[i]);
  }

private:
  static constexpr double kFlushLevel = 1e-30;  // far under every floor, above the subnormals
};
