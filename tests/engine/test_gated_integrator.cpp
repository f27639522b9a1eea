/*
 * Tests a gated integrator that keeps block powers in a ring of fixed capacity and reports
 * loudness behind an absolute gate and a relative gate set below the mean of the stored powers.
 * Its results are checked against RescanIntegrator, which recomputes the whole ring on every push,
 * through several turns of small rings. Init(capacity, absolute, relative) comes before any Push.
 * Before the first stored block, and after Reset, loudness reads -141. The integration slides:
 * once the ring turns, each new block pushes out the oldest.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "engine/levels/LevelConversions.h"
#include "engine/loudness/GatedIntegrator.h"
#include "tests/engine/signals.h"

namespace {

using signals::PowerOfLoudness;

// The straightforward form: every block re-evaluates the whole ring with one logarithm per
// stored power.
struct RescanIntegrator
{
  std::vector<double> ring;
  int writePos = 0;
  bool wrapped = false;
  double sum = 0.0;
  // -141 is the integrator's value before any block has been stored.
  double loudness = -141.0;

  explicit RescanIntegrator(int capacity) : ring(capacity, 0.0) {}

  void Push(double p)
  {
    // Powers below the absolute gate are not stored, but the loudness is still re-evaluated.
    if (PowerToLoudness(p) >= -70.0) {
      // After a wrap the slot about to be overwritten holds the oldest power, which leaves the
      // sum; clamping at 0 stops rounding from driving the sum negative.
      if (wrapped) sum = std::max(0.0, sum - ring[writePos]);
      sum += p;
      ring[writePos++] = p;
    }
    // Number of stored powers: the whole ring once it has wrapped, otherwise the filled part.
    const int n = wrapped ? static_cast<int>(ring.size()) : writePos;
    if (n > 0) {
      // Relative gate: 10 LU below the loudness of the mean stored power.
      const double threshold = PowerToLoudness(sum / n) - 10.0;
      double selected = 0.0;
      int count = 0;
      for (int i = 0; i < n; ++i) {
        if (PowerToLoudness(ring[i]) >= threshold) {
          selected += ring[i];
          ++count;
        }
      }
      loudness = PowerToLoudness(selected / count);
    }
    // Wraps only after a store fills the last slot, so writePos is 0 again right after a full
    // turn.
    if (writePos >= static_cast<int>(ring.size())) {
      writePos = 0;
      wrapped = true;
    }
  }
};

TEST(GatedIntegrator, NoValueUntilABlockPassesTheAbsoluteGate)
{
  GatedIntegrator integrator;
  ASSERT_TRUE(integrator.Init(36000, -70.0, -10.0));
  EXPECT_EQ(integrator.mLoudness, -141.0);
  // Zero power fails the absolute gate: nothing is stored and the no-value loudness stays.
  integrator.Push(0.0);
  EXPECT_EQ(integrator.mLoudness, -141.0);
  EXPECT_EQ(integrator.mWritePos, 0);
  EXPECT_EQ(integrator.mWrapped, 0);

  integrator.Push(PowerOfLoudness(-23.0));
  EXPECT_NEAR(integrator.mLoudness, -23.0, 1e-9);
  EXPECT_NEAR(integrator.mUngatedLoudness, -23.0, 1e-9);
  EXPECT_EQ(integrator.mWritePos, 1);

  integrator.Reset();
  EXPECT_EQ(integrator.mLoudness, -141.0);
  EXPECT_EQ(integrator.mUngatedLoudness, -141.0);
  EXPECT_EQ(integrator.mWritePos, 0);
}

TEST(GatedIntegrator, AbsoluteGateAcceptsItsOwnLevel)
{
  // The smallest power whose loudness reaches -70 is stored, the power below it is not.
  const double atGate = signals::SmallestPowerReaching(-70.0);

  GatedIntegrator integrator;
  ASSERT_TRUE(integrator.Init(16, -70.0, -10.0));
  // The largest double below atGate reads just under -70 and is not stored.
  integrator.Push(std::nextafter(atGate, 0.0));
  EXPECT_EQ(integrator.mWritePos, 0);
  integrator.Push(atGate);
  EXPECT_EQ(integrator.mWritePos, 1);
  EXPECT_NEAR(integrator.mLoudness, -70.0, 1e-9);
}

TEST(GatedIntegrator, RelativeGateDropsBlocksTenLuBelowTheMean)
{
  struct Case
  {
    double quiet;
    double expected;
  };
  // Ten blocks at -20 and ten quieter ones: the mean lies near -23, the gate near -33.
  const Case cases[] = {{-35.0, -20.0}, {-30.0, PowerToLoudness((PowerOfLoudness(-20) + PowerOfLoudness(-30)) / 2)}};
  for (const Case& c : cases) {
    GatedIntegrator integrator;
    ASSERT_TRUE(integrator.Init(36000, -70.0, -10.0));
    for (int i = 0; i < 10; ++i) {
      integrator.Push(PowerOfLoudness(-20.0));
      integrator.Push(PowerOfLoudness(c.quiet));
    }
    EXPECT_NEAR(integrator.mLoudness, c.expected, 1e-9) << c.quiet;
  }
}

// Random levels across both gates, through several turns of a small ring: the tree gives what
// the rescan gives. A few repeated levels put many equal powers in the tree, as a steady
// signal does.
TEST(GatedIntegrator, MatchesARescanOfTheRing)
{
  for (int run = 0; run < 10; ++run) {
    // Capacities 1, 2, 7, 64 and 500, each run once with random levels and once with repeated
    // ones.
    const int capacity = std::array<int, 5>{1, 2, 7, 64, 500}[run / 2];
    const bool repeated = run % 2 != 0;
    std::mt19937 random(capacity);
    std::uniform_real_distribution<double> level(-90.0, 5.0);
    GatedIntegrator integrator;
    ASSERT_TRUE(integrator.Init(capacity, -70.0, -10.0));
    RescanIntegrator rescan(capacity);
    for (int i = 0; i < 3000; ++i) {
      // Levels −15, −22, …, −71; the last one falls below the absolute gate.
      const double l = repeated ? -15.0 - 7.0 * (random() % 9) : level(random);
      // Every 50th push is silence, which is never stored.
      const double p = i % 50 == 0 ? 0.0 : PowerOfLoudness(l);
      integrator.Push(p);
      rescan.Push(p);
      ASSERT_NEAR(integrator.mLoudness, rescan.loudness, 1e-9) << capacity << (repeated ? " repeated " : " ") << i;
      ASSERT_EQ(integrator.mWritePos, rescan.writePos);
      ASSERT_EQ(integrator.mWrapped != 0, rescan.wrapped);
    }
  }
}

TEST(GatedIntegrator, ResetAfterTheRingTurnedStartsAfresh)
{
  GatedIntegrator used, fresh;
  ASSERT_TRUE(used.Init(5, -70.0, -10.0));
  ASSERT_TRUE(fresh.Init(5, -70.0, -10.0));
  // Twelve pushes into five slots turn the ring twice before the reset.
  for (int i = 0; i < 12; ++i) used.Push(PowerOfLoudness(-10.0 - i));
  used.Reset();
  for (int i = 0; i < 13; ++i) {
    const double p = PowerOfLoudness(-40.0 + 3 * (i % 4));
    used.Push(p);
    fresh.Push(p);
    // Exact equality: a reset must leave no trace of the earlier sums.
    ASSERT_EQ(used.mLoudness, fresh.mLoudness) << i;
  }
}

// The integration slides over the last 36000 blocks (an hour of momentary values), on purpose,
// where the standard integrates the whole programme.
TEST(GatedIntegrator, OldestBlockLeavesAfterAnHourOfBlocks)
{
  GatedIntegrator integrator;
  ASSERT_TRUE(integrator.Init(36000, -70.0, -10.0));
  for (int i = 0; i < 36000; ++i) integrator.Push(PowerOfLoudness(-30.0));
  EXPECT_EQ(integrator.mWrapped, 1);
  EXPECT_EQ(integrator.mWritePos, 0);
  EXPECT_NEAR(integrator.mLoudness, -30.0, 1e-9);

  for (int i = 0; i < 18000; ++i) integrator.Push(PowerOfLoudness(-20.0));
  // Half the ring is -20 and half -30; the gate sits near -32.6, so both are kept and their powers
  // are averaged.
  EXPECT_NEAR(integrator.mLoudness, PowerToLoudness((PowerOfLoudness(-20) + PowerOfLoudness(-30)) / 2), 1e-9);
  EXPECT_EQ(integrator.mWritePos, 18000);

  for (int i = 0; i < 18000; ++i) integrator.Push(PowerOfLoudness(-20.0));
  EXPECT_NEAR(integrator.mLoudness, -20.0, 1e-9);
  // After a second full turn only -20 powers remain, so the running sum is 36000 of them, within
  // relative rounding.
  EXPECT_NEAR(integrator.mSum, 36000 * PowerOfLoudness(-20.0), 1e-9 * integrator.mSum);
  EXPECT_EQ(integrator.mWrapped, 1);
  EXPECT_EQ(integrator.mWritePos, 0);
}

}  // namespace
