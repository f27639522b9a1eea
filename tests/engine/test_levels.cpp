/*
 * Tests the level conversions, the peak envelope and the over lamp. AmplitudeToDb and
 * PowerToLoudness floor at -144 for inputs at or below a small threshold, PowerToLoudness adds
 * -0.691, and RoundToTenth rounds to 0.1. PeakEnvelope jumps to each new peak, falls at 40 dB per
 * second, keeps its maximum until Reset, and flushes to zero instead of going subnormal.
 * OverIndicator lights on an envelope above 1.0, holds for one second, then releases a decade in
 * 300 ms; a new over restarts the hold, and ProcessBlock must match sample-by-sample Process at
 * every stage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/levels/LevelConversions.h"
#include "engine/levels/OverIndicator.h"
#include "engine/levels/PeakEnvelope.h"

namespace {

struct ConversionCase
{
  const char* what;
  double (*convert)(double);
  double input;
  double expected;
};

TEST(LevelConversions, TableOfValues)
{
  // 20·log10(6.309e-8) is just below -144, so it lands on the floor, while 6.31e-8 stays above it;
  // a tie at -0.05 rounds to 0.0.
  const ConversionCase cases[] = {
      {"amplitude 1", AmplitudeToDb, 1.0, 0.0},
      {"amplitude 0", AmplitudeToDb, 0.0, -144.0},
      {"amplitude -0.5 ignores sign", AmplitudeToDb, -0.5, -6.020599913},
      {"amplitude at threshold", AmplitudeToDb, 6.309e-8, -144.0},
      {"power 1", PowerToLoudness, 1.0, -0.691},
      {"power 0", PowerToLoudness, 0.0, -144.0},
      {"power at threshold", PowerToLoudness, 4.667e-15, -144.0},
      {"round -0.05", RoundToTenth, -0.05, 0.0},
      {"round -0.06", RoundToTenth, -0.06, -0.1},
      {"round -144", RoundToTenth, -144.0, -144.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.convert(c.input), c.expected, 1e-8) << c.what;
  EXPECT_GT(AmplitudeToDb(6.31e-8), -144.0);
}

TEST(PeakEnvelope, RisesAtOnceFallsFortyDbPerSecond)
{
  PeakEnvelope envelope;
  envelope.Init(48000.0);
  EXPECT_EQ(envelope.Process(0.5), 0.5);
  // 24000 samples is 0.5 s at 48 kHz: 40 dB/s × 0.5 s = 20 dB, taking 0.5 down to 0.05.
  for (int i = 0; i < 24000; ++i) envelope.Process(0.0);
  EXPECT_NEAR(AmplitudeToDb(envelope.mEnvelope), AmplitudeToDb(0.05), 1e-6);
  // The maximum keeps the peak while the envelope falls.
  EXPECT_EQ(envelope.mMax, 0.5);
  envelope.Reset();
  EXPECT_EQ(AmplitudeToDb(envelope.mMax), -144.0);
}

TEST(PeakEnvelope, LongSilenceNeverLeavesSubnormals)
{
  PeakEnvelope envelope;
  envelope.Init(48000.0);
  envelope.Process(1.0);
  // Sixty seconds at 40 dB/s falls 2400 dB, far past the smallest float, yet the envelope must
  // reach exactly zero without passing through subnormals.
  for (int i = 0; i < 48000 * 60; ++i) {
    envelope.Process(0.0);
    ASSERT_NE(std::fpclassify(envelope.mEnvelope), FP_SUBNORMAL) << i;
  }
  EXPECT_EQ(envelope.mEnvelope, 0.0);
}

TEST(OverIndicator, FullScaleIsNoOver)
{
  const struct
  {
    double sample;
    bool lit;
  } cases[] = {{1.0, false}, {1.0000001, true}};
  for (const auto& c : cases) {
    PeakEnvelope envelope;
    OverIndicator lamp;
    envelope.Init(48000.0);
    lamp.Init(48000.0);
    lamp.Process(envelope.Process(c.sample));
    EXPECT_EQ(lamp.mValue, c.lit ? 1.0 : 0.0) << c.sample;
  }
}

TEST(OverIndicator, HoldsOneSecondThenReleasesADecadeIn300ms)
{
  PeakEnvelope envelope;
  OverIndicator lamp;
  envelope.Init(48000.0);
  lamp.Init(48000.0);
  // An attack factor of 0 lights the lamp at full value at once.
  EXPECT_EQ(lamp.mAttackFactor, 0.0);
  lamp.Process(envelope.Process(2.0));
  EXPECT_EQ(lamp.mValue, 1.0);
  int aboveFullScale = 0;
  for (int i = 0; i < 48000; ++i) {
    if (envelope.Process(0.0) > 1.0) ++aboveFullScale;
    lamp.Process(envelope.mEnvelope);
    // The hold keeps the lamp at 1.0 for the full second, even after the envelope has dropped
    // below full scale.
    ASSERT_EQ(lamp.mValue, 1.0) << i;
  }
  // From 2.0 the envelope takes 6.02 dB / 40 dB/s ≈ 0.1505 s, about 7224 samples at 48 kHz, to
  // fall to 1.0.
  EXPECT_NEAR(aboveFullScale, 7224, 2);  // about 0.15 s
  lamp.Process(envelope.Process(0.0));
  EXPECT_LT(lamp.mValue, 1.0);
  EXPECT_EQ(lamp.mState, OverIndicator::kRelease);
  // With the first release sample already processed, 14400 samples in all (0.3 s) bring the value
  // to 0.1.
  for (int i = 1; i < 14400; ++i) lamp.Process(envelope.Process(0.0));
  EXPECT_NEAR(lamp.mValue, 0.1, 1e-9);
  for (int i = 0; i < 48000 * 30; ++i) {
    lamp.Process(envelope.Process(0.0));
    ASSERT_NE(std::fpclassify(lamp.mValue), FP_SUBNORMAL);
  }
}

// Blocks of envelopes against one by one through a whole over: rise, hold, release down to the
// flush and the dark lamp after it, with block sizes that cut every stage.
TEST(OverIndicator, BlocksMatchOneByOne)
{
  const double rate = 1000.0;  // a short hold and release
  OverIndicator plain, blocked;
  plain.Init(rate);
  blocked.Init(rate);
  std::vector<double> envelopes;
  for (int i = 0; i < 50; ++i) envelopes.push_back(0.5);
  envelopes.push_back(1.5);
  // Envelopes of exactly 1.0 every 3000 samples are not overs, so they must not restart the hold.
  for (int i = 0; i < 12000; ++i) envelopes.push_back(i % 3000 == 2999 ? 1.0 : 0.25);
  envelopes.push_back(2.0);
  for (int i = 0; i < 3000; ++i) envelopes.push_back(0.0);
  // Block sizes cycle through these values, so block edges fall inside the hold, the release and
  // the flush.
  const int blocks[] = {1, 7, 64, 1000, 333};
  size_t start = 0;
  for (int b = 0; start < envelopes.size(); ++b) {
    const int count = std::min<int>(blocks[b % 5], int(envelopes.size() - start));
    // ProcessBlock is given the largest envelope of its block along with the values.
    const double largest = *std::max_element(envelopes.begin() + long(start), envelopes.begin() + long(start) + count);
    blocked.ProcessBlock(envelopes.data() + start, count, largest);
    for (int i = 0; i < count; ++i) plain.Process(envelopes[start + size_t(i)]);
    start += size_t(count);
    ASSERT_EQ(blocked.mValue, plain.mValue) << start;
    ASSERT_EQ(blocked.mState, plain.mState) << start;
    ASSERT_EQ(blocked.mHoldCount, plain.mHoldCount) << start;
  }
  EXPECT_EQ(plain.mState, OverIndicator::kRelease);
}

TEST(OverIndicator, NewOverDuringReleaseLightsAtOnceAndRestartsTheHold)
{
  // Envelope values straight in: one over, then below full scale until the release runs.
  OverIndicator lamp;
  lamp.Init(48000.0);
  lamp.Process(1.5);
  // One second of hold plus 4800 samples (0.1 s) of release brings the lamp below 0.5.
  for (int i = 0; i < 48000 + 4800; ++i) lamp.Process(0.5);
  ASSERT_EQ(lamp.mState, OverIndicator::kRelease);
  ASSERT_LT(lamp.mValue, 0.5);

  lamp.Process(1.5);
  EXPECT_EQ(lamp.mValue, 1.0);
  EXPECT_EQ(lamp.mState, OverIndicator::kHold);
  for (int i = 0; i < 48000; ++i) {
    lamp.Process(0.5);
    ASSERT_EQ(lamp.mValue, 1.0) << i;
  }
  lamp.Process(0.5);
  EXPECT_LT(lamp.mValue, 1.0);
}

TEST(OverIndicator, LongOverHoldsThroughoutAndReleasesWhenEnvelopeFalls)
{
  PeakEnvelope envelope;
  OverIndicator lamp;
  envelope.Init(48000.0);
  lamp.Init(48000.0);
  for (int i = 0; i < 3 * 48000; ++i) {
    lamp.Process(envelope.Process(1.5));
    ASSERT_EQ(lamp.mValue, 1.0);
  }
  int stillLit = 0;
  // After the long over the envelope needs a while to fall to 1.0, and the lamp must stay fully
  // lit for all of it.
  while (envelope.Process(0.0) > 1.0) {
    lamp.Process(envelope.mEnvelope);
    ++stillLit;
    ASSERT_EQ(lamp.mValue, 1.0);
  }
  // The first envelope value at or below full scale starts the hold, yet the lamp already reads
  // below 1.0.
  lamp.Process(envelope.mEnvelope);
  EXPECT_LT(lamp.mValue, 1.0);
  EXPECT_GT(stillLit, 0);
}

}  // namespace
