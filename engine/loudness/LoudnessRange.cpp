#include "engine/loudness/LoudnessRange.h"

#include <cmath>
#include <new>

#include "engine/levels/LevelConversions.h"

bool LoudnessRange::Init(int capacity, double absoluteGate, double relativeGate, double lowPercent, double highPercent)
{
  if (capacity < 1) capacity = 1;
  mBinRing.reset(new (std::nothrow) int[capacity]());
  mHistogram.reset(new (std::nothrow) uint32_t[kBinCount]);
  mBinLoudness.reset(new (std::nothrow) double[kBinCount]);
  mBinPower.reset(new (std::nothrow) double[kBinCount]);
  const bool allocated = mBinRing && mHistogram && mBinLoudness && mBinPower;
  if (!allocated) {
    mBinRing.reset();
    mHistogram.reset();
  }
  SetUpRing(allocated ? capacity : 0, absoluteGate, relativeGate);
  mBinCount = kBinCount;
  mLowPercent = lowPercent;
  mHighPercent = highPercent;
  if (allocated) {
    for (int i = 0; i < kBinCount; ++i) {
      const double loudness = i / 10.0 + mAbsoluteGate;
      mBinLoudness[i] = loudness;
      mBinPower[i] = loudness > kLevelFloorDb ? LoudnessToPower(loudness) : 0.0;
    }
  }
  Reset();
  return allocated;
}

void LoudnessRange::Reset()
{
  ResetRing();
  if (mHistogram)
    for (int i = 0; i < kBinCount; ++i) mHistogram[i] = 0;
  mPowerSum = 0.0;
  mTurnSum = 0.0;
  mRange = kNoValue;
  mUngatedLoudness = kNoValue;
}

void LoudnessRange::Push(double blockPower)
{
  const double loudness = PowerToLoudness(blockPower);
  if (!Accepts(loudness)) return;

  if (mWrapped) {
    const int leaving = mBinRing[mWritePos];
    mPowerSum -= mBinPower[leaving];
    --mHistogram[leaving];
  }
  const int bin = BinOf(loudness);
  mPowerSum += mBinPower[bin];
  mTurnSum += mBinPower[bin];
  mBinRing[mWritePos] = bin;
  ++mHistogram[bin];
  const int stored = mWrapped ? mCapacity : mWritePos + 1;
  if (Advance()) {
    // The ring now holds exactly this turn's blocks: re-base the sum on them alone, so that
    // rounding from blocks that have left never accumulates.
    mPowerSum = mTurnSum;
    mTurnSum = 0.0;
  }

  mUngatedLoudness = PowerToLoudness(mPowerSum / stored);
  const double threshold = mUngatedLoudness + mRelativeGate;
  const bool gated = mRelativeGate >= -140.0;

  // Bins below the threshold; the bin loudness rises with the index.
  int firstBin = 0;
  int below = 0;
  if (gated) {
    while (firstBin < kBinCount && mBinLoudness[firstBin] < threshold)
      below += static_cast<int>(mHistogram[firstBin++]);
  }
  const int count = stored - below;
  if (count > 0) {
    const int lowRank = static_cast<int>(std::floor(mLowPercent * (count - 1) / 100 + 0.5));
    const int highRank = static_cast<int>(std::floor((count - 1) * mHighPercent / 100 + 0.5));
    const double spread = mBinLoudness[BinAtRank(firstBin, highRank)] - mBinLoudness[BinAtRank(firstBin, lowRank)];
    mRange = spread > 0.0 ? std::floor(spread * 10.0 + 0.5) / 10.0 : 0.0;
  }
}

// Bin of a loudness at or above the absolute gate; everything from 100 LU above it on counts
// in the top bin.
int LoudnessRange::BinOf(double loudness) const
{
  double clamped = loudness < mAbsoluteGate ? mAbsoluteGate : loudness;
  if (clamped > mAbsoluteGate + 100.0) clamped = mAbsoluteGate + 100.0;
  const int bin = static_cast<int>((clamped - mAbsoluteGate) * 10.0);
  return bin < kBinCount ? bin : kBinCount - 1;
}

// The bin that holds the value of the given rank (0 the quietest) among the stored values from
// firstBin upwards, as in a list of them sorted in ascending order.
int LoudnessRange::BinAtRank(int firstBin, int rank) const
{
  int passed = 0;
  for (int bin = firstBin; bin < kBinCount; ++bin) {
    passed += static_cast<int>(mHistogram[bin]);
    if (passed > rank) return bin;
  }
  return kBinCount - 1;
}
