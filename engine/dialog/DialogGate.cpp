#include "engine/dialog/DialogGate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dialog/SpeechDetector.h"
#include "engine/levels/SampleRateRange.h"

bool DialogGate::Init(int capacity, int blockLength, double sampleRate)
{
  mSampleRate = sampleRate;
  mEnabled = true;
  mRing.reset();
  mDetector.Release();
  mWarmDetector.Release();

  const int rate = IsSupportedSampleRate(sampleRate) ? static_cast<int>(sampleRate) : 0;
  const bool supported = rate == 32000 || rate == 44100 || rate == 48000;
  if (!supported || capacity <= 0 || blockLength <= 0) {
    Disable();
    return false;
  }
  mCapacity = capacity;
  mBlockLength = blockLength;
  mRing.reset(new (std::nothrow) double[static_cast<size_t>(capacity)]);
  const int detectorSize = SpeechDetector::GetMemSize(rate, blockLength);
  if (!mRing || !mDetector.Allocate(detectorSize) || !mWarmDetector.Allocate(detectorSize) || !PrepareWarmDetector()) {
    Disable();
    return false;
  }
  Reset();
  return true;
}

// Starts a detector and feeds it blocks of silence until its first decision; the number of
// blocks without a decision gives the latency. The state this leaves is what Reset restores.
bool DialogGate::PrepareWarmDetector()
{
  const int rate = static_cast<int>(mSampleRate);
  void* warm = mWarmDetector.Data();
  if (SpeechDetector::Init(warm, mWarmDetector.Size(), rate, mBlockLength) != 0) return false;
  std::unique_ptr<float[]> silence(new (std::nothrow) float[static_cast<size_t>(mBlockLength)]());
  if (!silence) return false;
  unsigned undecided = 0;
  while (SpeechDetector::Process(warm, silence.get(), mBlockLength) == -1) ++undecided;
  // With 100 ms blocks this is undecided + 1 blocks.
  const unsigned samplesPerTenth = static_cast<unsigned>(rate) / 10u;
  const unsigned delay = static_cast<unsigned>(mBlockLength) * (undecided + 1u) / samplesPerTenth;
  mLatencyBlocks = static_cast<int>(std::min(delay, static_cast<unsigned>(BlockDelayLine::kCapacity)));
  return true;
}

void DialogGate::Disable()
{
  mRing.reset();
  mDetector.Release();
  mWarmDetector.Release();
  mEnabled = false;
  mCapacity = 0;
  mSum = 0.0;
  mSpeechMeanSquare = 0.0;
  mWritePos = 0;
  mWrapped = 0;
  mBlockCount = 0;
  mSpeechBlockCount = 0;
}

void DialogGate::Reset()
{
  if (!mEnabled) return;
  std::fill(mRing.get(), mRing.get() + mCapacity, 0.0);
  mSum = 0.0;
  mSpeechMeanSquare = 0.0;
  mWritePos = 0;
  mWrapped = 0;
  std::memcpy(mDetector.Data(), mWarmDetector.Data(), static_cast<size_t>(mDetector.Size()));
  // The delay lines keep their contents and positions: the first decisions after a reset pair
  // with the zeros they start with, or with the last values from before the reset.
  mMomentaryDelay.SetLength(mLatencyBlocks);
  mShortTermDelay.SetLength(mLatencyBlocks);
  mBlockCount = 0;
  mSpeechBlockCount = 0;
}

bool DialogGate::ProcessBlock(const float* block, double momentaryPower)
{
  if (!mEnabled) return false;
  return ProcessDecision(SpeechDetector::Process(mDetector.Data(), block, mBlockLength), momentaryPower);
}

bool DialogGate::ProcessDecision(int decision, double momentaryPower)
{
  if (!mEnabled) return false;
  const double delayedPower = mMomentaryDelay.Process(momentaryPower);
  if (decision == 1) {
    ++mSpeechBlockCount;
    if (mWrapped) mSum -= mRing[mWritePos];
    if (mSum < 0.0) mSum = 0.0;
    mSum += delayedPower;
    mRing[mWritePos] = delayedPower;
    ++mWritePos;
  }
  ++mBlockCount;
  const int stored = mWrapped ? mCapacity : mWritePos;
  if (stored != 0) mSpeechMeanSquare = mSum / stored;
  if (mWritePos == mCapacity) {
    mWritePos = 0;
    mWrapped = 1;
  }
  return decision == 1;
}
