/*
 * Checks the loudness range against a plain sorted-list model: blocks under the absolute gate are
 * dropped, the rest are binned in 0.1 LU steps from -70 to +30 and kept in a ring of fixed
 * capacity, and the range is the rounded spread between the 10th and 95th percentiles of the bins
 * that pass the relative gate. The tests cover the no-value state, percentile picks, gate edges,
 * ring turns, reset and exact power sums.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/levels/LevelConversions.h"
#include "engine/loudness/LoudnessRange.h"
#include "tests/engine/signals.h"

namespace {

using signals::PowerOfLoudness;

// The straightforward form: every block writes the gated bin values out in ascending order and
// picks the percentiles from that list.
struct SortingRange
{
  // Bin index of each stored block, in push order; the slot at writePos is the oldest once
  // wrapped.
  std::vector<int> ring;
  // 1001 bins: index i stands for i / 10 - 70 LU, so 0 is -70.0 and 1000 is +30.0.
  std::vector<unsigned> histogram = std::vector<unsigned>(1001, 0);
  int writePos = 0;
  bool wrapped = false;
  double powerSum = 0.0;
  double relativeGate;
  // -144.0 until the first block passes the absolute gate.
  double range = -144.0;

  SortingRange(int capacity, double relative) : ring(capacity, 0), relativeGate(relative) {}

  static double BinLoudness(int i) { return i / 10.0 - 70.0; }

  void Push(double p)
  {
    const double l = PowerToLoudness(p);
    // Rejected blocks touch neither the ring nor the sums.
    if (l < -70.0) return;
    // A full ring first drops its oldest block from the power sum and its bin count.
    if (wrapped) {
      powerSum -= PowerOfLoudness(BinLoudness(ring[writePos]));
      --histogram[ring[writePos]];
    }
    // Truncates after clamping: -30.05 gives 399.5, bin 399, read back as -30.1; anything above
    // +30 lands in bin 1000.
    const int bin = static_cast<int>((std::min(std::max(l, -70.0), 30.0) + 70.0) * 10);
    // The sum takes the bin's own level, not the block's exact power.
    powerSum += PowerOfLoudness(BinLoudness(bin));
    ring[writePos] = bin;
    ++histogram[bin];
    ++writePos;
    const int n = wrapped ? static_cast<int>(ring.size()) : writePos;
    // The relative threshold sits that many LU under the mean power of the stored blocks.
    const double threshold = PowerToLoudness(powerSum / n) + relativeGate;
    std::vector<double> sorted;
    // A relative gate under -140 turns gating off and keeps every bin.
    for (int i = 0; i < 1001; ++i)
      if (relativeGate < -140.0 || BinLoudness(i) >= threshold)
        sorted.insert(sorted.end(), histogram[i], BinLoudness(i));
    const int count = static_cast<int>(sorted.size());
    // Nearest-rank picks: with 100 blocks the 95th percentile is index round(94.05) = 94 and the
    // 10th index round(9.9) = 10.
    const double d = sorted[static_cast<int>(std::floor((count - 1) * 95.0 / 100 + 0.5))] -
                     sorted[static_cast<int>(std::floor(10.0 * (count - 1) / 100 + 0.5))];
    // Rounds to 0.1 LU; a zero or negative spread reads 0.
    range = d > 0 ? std::floor(d * 10 + 0.5) / 10 : 0.0;
    // Wraps only after the write, so writePos is back at 0 right after each full turn.
    if (writePos == static_cast<int>(ring.size())) {
      writePos = 0;
      wrapped = true;
    }
  }
};

TEST(LoudnessRange, NoValueUntilABlockPassesTheAbsoluteGate)
{
  LoudnessRange range;
  ASSERT_TRUE(range.Init(36000, -70.0, -20.0, 10.0, 95.0));
  range.Push(0.0);
  range.Push(PowerOfLoudness(-70.5));
  EXPECT_EQ(range.mRange, -144.0);
  EXPECT_EQ(range.mWritePos, 0);
  EXPECT_EQ(range.mWrapped, 0);

  // A single stored block already gives a value, a spread of 0.
  range.Push(PowerOfLoudness(-23.0));
  EXPECT_EQ(range.mRange, 0.0);
  EXPECT_EQ(range.mWritePos, 1);

  range.Reset();
  EXPECT_EQ(range.mRange, -144.0);
  EXPECT_EQ(range.mUngatedLoudness, -144.0);
  EXPECT_EQ(range.mWritePos, 0);
}

TEST(LoudnessRange, PercentilesOfBinnedBlocks)
{
  struct Block
  {
    int count;
    double loudness;
  };
  struct Case
  {
    const char* what;
    double relativeGate;
    std::vector<Block> blocks;
    double expected;
  };
  const Case cases[] = {
      {"20 in bin -30.1, 80 in -20.1", -20.0, {{20, -30.05}, {80, -20.05}}, 10.0},
      {"10th percentile in the upper bin", -20.0, {{10, -30.05}, {90, -20.05}}, 0.0},
      {"quiet blocks under the relative gate", -20.0, {{50, -65.0}, {50, -20.0}}, 0.0},
      {"no relative gate keeps them", -144.0, {{50, -65.0}, {50, -20.0}}, 45.0},
      {"above +30 counts in the top bin", -144.0, {{1, -20.0}, {1, 40.0}}, 50.0},
  };
  for (const Case& c : cases) {
    LoudnessRange range;
    ASSERT_TRUE(range.Init(36000, -70.0, c.relativeGate, 10.0, 95.0));
    for (const Block& block : c.blocks)
      for (int i = 0; i < block.count; ++i) range.Push(PowerOfLoudness(block.loudness));
    EXPECT_DOUBLE_EQ(range.mRange, c.expected) << c.what;
  }
}

// A block whose loudness is exactly the absolute gate is stored, in the bottom bin; the power
// just below it is rejected.
TEST(LoudnessRange, AbsoluteGateAcceptsItsOwnLevel)
{
  const double atGate = signals::SmallestPowerReaching(-70.0);
  LoudnessRange range;
  ASSERT_TRUE(range.Init(16, -70.0, -144.0, 10.0, 95.0));
  // One step less power falls under -70 LU and is not stored.
  range.Push(std::nextafter(atGate, 0.0));
  EXPECT_EQ(range.mWritePos, 0);
  range.Push(atGate);
  EXPECT_EQ(range.mWritePos, 1);
  range.Push(PowerOfLoudness(-19.95));
  // Two blocks: index round(0.1) = 0 reads -70.0 and round(0.95) = 1 reads -20.0, as -19.95
  // truncates to bin 500.
  EXPECT_DOUBLE_EQ(range.mRange, 50.0);
}

// Random levels across both gates, through several turns of a small ring: the cumulative
// counts give what the sorted list gives.
TEST(LoudnessRange, MatchesASortedListOfTheRing)
{
  for (double relativeGate : {-20.0, -144.0}) {
    for (int capacity : {1, 3, 50}) {
      std::mt19937 random(capacity);
      std::uniform_real_distribution<double> level(-80.0, 35.0);
      LoudnessRange range;
      ASSERT_TRUE(range.Init(capacity, -70.0, relativeGate, 10.0, 95.0));
      SortingRange sorting(capacity, relativeGate);
      for (int i = 0; i < 2000; ++i) {
        const double p = PowerOfLoudness(level(random));
        range.Push(p);
        sorting.Push(p);
        ASSERT_EQ(range.mRange, sorting.range) << relativeGate << " " << capacity << " " << i;
        ASSERT_EQ(range.mWritePos, sorting.writePos);
        ASSERT_EQ(range.mWrapped != 0, sorting.wrapped);
      }
    }
  }
}

// After 36000 stored blocks each new one replaces the oldest in the histogram and the sum.
TEST(LoudnessRange, OldestBlockLeavesAfterAnHourOfBlocks)
{
  LoudnessRange range;
  ASSERT_TRUE(range.Init(36000, -70.0, -20.0, 10.0, 95.0));
  for (int i = 0; i < 36000; ++i) range.Push(PowerOfLoudness(-30.05));
  EXPECT_EQ(range.mWrapped, 1);
  EXPECT_EQ(range.mRange, 0.0);
  // Half the ring now holds -20.1, so index 3600 is still -30.1 and the top pick is -20.1.
  for (int i = 0; i < 18000; ++i) range.Push(PowerOfLoudness(-20.05));
  EXPECT_DOUBLE_EQ(range.mRange, 10.0);
  // Two full turns: every block is -20.1 and writePos has come back to 0.
  for (int i = 0; i < 18000; ++i) range.Push(PowerOfLoudness(-20.05));
  EXPECT_EQ(range.mRange, 0.0);
  EXPECT_NEAR(range.mUngatedLoudness, -20.1, 1e-9);
  EXPECT_EQ(range.mWrapped, 1);
  EXPECT_EQ(range.mWritePos, 0);
}

TEST(LoudnessRange, ResetAfterTheRingTurnedStartsAfresh)
{
  LoudnessRange used, fresh;
  ASSERT_TRUE(used.Init(5, -70.0, -20.0, 10.0, 95.0));
  ASSERT_TRUE(fresh.Init(5, -70.0, -20.0, 10.0, 95.0));
  // Twelve pushes into five slots turn the ring twice before the reset.
  for (int i = 0; i < 12; ++i) used.Push(PowerOfLoudness(-10.0 - i));
  used.Reset();
  for (int i = 0; i < 13; ++i) {
    const double p = PowerOfLoudness(-40.0 + 3 * (i % 4));
    used.Push(p);
    fresh.Push(p);
    ASSERT_EQ(used.mRange, fresh.mRange) << i;
    ASSERT_EQ(used.mUngatedLoudness, fresh.mUngatedLoudness) << i;
  }
}

// After a turn of the ring the power sum holds nothing of blocks that have left.
TEST(LoudnessRange, LoudPastLeavesNoResidueInThePowerSum)
{
  const int capacity = 100;
  LoudnessRange longRun, fresh;
  ASSERT_TRUE(longRun.Init(capacity, -70.0, -20.0, 10.0, 95.0));
  ASSERT_TRUE(fresh.Init(capacity, -70.0, -20.0, 10.0, 95.0));
  std::mt19937 random(3);
  std::uniform_real_distribution<double> loud(20.0, 30.0), quiet(-69.0, -60.0);
  for (int i = 0; i < 3 * capacity; ++i) longRun.Push(PowerOfLoudness(loud(random)));
  for (int i = 0; i < capacity; ++i) {
    const double p = PowerOfLoudness(quiet(random));
    longRun.Push(p);
    fresh.Push(p);
  }
  // Exact equality: three turns of blocks 80 LU louder may leave no rounding in the sum.
  EXPECT_EQ(longRun.mPowerSum, fresh.mPowerSum);
  EXPECT_EQ(longRun.mUngatedLoudness, fresh.mUngatedLoudness);
  EXPECT_EQ(longRun.mWrapped, 1);
}

}  // namespace
