#pragma once

#include <cstdint>
#include <memory>

#include "engine/levels/LevelConversions.h"
#include "engine/loudness/GatedBlockRing.h"

// Loudness range over a ring of the last mCapacity block loudness values that passed the
// absolute gate, held as a histogram of 0.1 LU bins: the difference between the mHighPercent
// and mLowPercent percentiles of the bins at or above the relative gate (or of all of them when
// the relative gate is below -140). The percentiles are found from cumulative bin counts, so a
// block costs one walk over the bins however many are stored.
//
// The power sum is re-based at every turn of the ring on that turn's bin powers alone, so it
// carries no rounding from blocks that have left. Against a sum kept by subtraction alone it
// differs in the last bits after the first turn, which can move a bin lying exactly on the
// relative threshold to its other side; nothing else changes.
struct LoudnessRange : GatedBlockRing
{
  static constexpr double kNoValue = kLevelFloorDb;
  static constexpr int kBinCount = 1001;  // 0.1 LU bins from the absolute gate upwards

  std::unique_ptr<int[]> mBinRing;         // histogram bin of each stored block
  std::unique_ptr<uint32_t[]> mHistogram;  // stored blocks per bin
  int mBinCount = kBinCount;
  double mLowPercent = 10.0;
  double mHighPercent = 95.0;
  double mRange = kNoValue;            // LU, a multiple of 0.1; -144.0 until first computed
  double mPowerSum = 0.0;              // sum of the bin powers of the stored blocks
  double mUngatedLoudness = kNoValue;  // loudness of the mean bin power of the stored blocks

  // Allocates the ring and the histogram and resets. A relative gate below -140 LU is none. Returns false, leaving a
  // range that ignores every block, when the memory cannot be had.
  bool Init(int capacity, double absoluteGate, double relativeGate, double lowPercent, double highPercent);
  void Reset();

  // One block power in; blocks below the absolute gate leave everything as it was.
  void Push(double blockPower);

private:
  std::unique_ptr<double[]> mBinLoudness;  // loudness each bin stands for
  std::unique_ptr<double[]> mBinPower;     // power of that loudness
  double mTurnSum = 0.0;                   // bin powers stored since the ring last turned

  int BinOf(double loudness) const;
  int BinAtRank(int firstBin, int rank) const;
};
