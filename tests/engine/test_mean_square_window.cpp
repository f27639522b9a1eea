#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "engine/loudness/MeanSquareWindow.h"

namespace {

TEST(MeanSquareWindow, PartFilledWindowDividesByFullLengthAndMaxFollowsUntilFull)
{
  MeanSquareWindow window;
  ASSERT_TRUE(window.Init(8, 2));
  const double expected[] = {0.25, 0.5, 0.75, 1.0, 1.0};
  for (double value : expected) {
    window.Push(1.0);
    EXPECT_EQ(window.mNewValue, 0);
    EXPECT_EQ(window.mHasValue, value == 0.25 ? 0 : 1);
    window.Push(1.0);
    EXPECT_EQ(window.mNewValue, 1);
    EXPECT_EQ(window.mHasValue, 1);
    EXPECT_DOUBLE_EQ(window.mMeanSquare, value);
    EXPECT_DOUBLE_EQ(window.mMax, value);
  }
  EXPECT_EQ(window.mFilled, 1);

  // Once full, the maximum holds while the value falls.
  for (int i = 0; i < 8; ++i) window.Push(0.5);
  EXPECT_DOUBLE_EQ(window.mMeanSquare, 0.5);
  EXPECT_DOUBLE_EQ(window.mMax, 1.0);

  window.Reset();
  EXPECT_EQ(window.mHasValue, 0);
  EXPECT_EQ(window.mMeanSquare, 0.0);
  EXPECT_EQ(window.mMax, 0.0);
  window.Push(2.0);
  window.Push(2.0);
  EXPECT_DOUBLE_EQ(window.mMeanSquare, 0.5);  // a fresh start: nothing of before remains
  for (int i = 0; i < 8; ++i) window.Push(3.0);
  EXPECT_DOUBLE_EQ(window.mMeanSquare, 3.0);  // and through the next turn of the ring
}

TEST(MeanSquareWindow, WindowShorterThanHopEmitsMeanOfItsLastValues)
{
  MeanSquareWindow window;
  ASSERT_TRUE(window.Init(4, 10));
  for (int i = 1; i <= 10; ++i) window.Push(i);
  EXPECT_EQ(window.mNewValue, 1);
  EXPECT_DOUBLE_EQ(window.mMeanSquare, (7 + 8 + 9 + 10) / 4.0);
}

TEST(MeanSquareWindow, ChannelWeightsOfEachLayout)
{
  struct Case
  {
    int layout;
    double weights[6];
  };
  const Case cases[] = {
      {0, {1, 1, 1, 1, 1, 1}},        // "1.0"
      {1, {1, 1, 1, 1, 1, 1}},        // "2.0"
      {2, {1, 1, 1.41, 1.41, 1, 1}},  // "4.0": surrounds
      {3, {1, 1, 1.41, 1.41, 0, 1}},  // "4.1": LFE is channel 4
      {4, {1, 1, 1, 0, 1.41, 1.41}},  // "5.1": L R C LFE Ls Rs
      {7, {1, 1, 1, 1, 1, 1}},        // unknown codes weigh every channel 1
      {-1, {1, 1, 1, 1, 1, 1}},
  };
  MeanSquareWindow window;
  ASSERT_TRUE(window.Init(1, 1));
  for (const Case& c : cases) {
    for (int channel = 0; channel < 6; ++channel) {
      double x[6] = {};
      x[channel] = 0.5;
      window.PushChannels(c.layout, x[0], x[1], x[2], x[3], x[4], x[5]);
      EXPECT_DOUBLE_EQ(window.mMeanSquare, 0.25 * c.weights[channel])
          << "layout " << c.layout << " channel " << channel;
    }
  }
}

// A long run must read exactly as a fresh window fed with the same contents: rounding left by
// loud values that have left the window must not linger in the running sum.
TEST(MeanSquareWindow, LoudPastLeavesNoResidueInTheRunningSum)
{
  const int length = 1000;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> loud(0.0, 1e6);
  std::uniform_real_distribution<double> quiet(0.0, 1e-6);

  MeanSquareWindow longRun;
  ASSERT_TRUE(longRun.Init(length, 100));
  for (int i = 0; i < 5 * length + 37; ++i) longRun.Push(loud(random));
  std::vector<double> tail(3 * length - 37);
  for (double& value : tail) value = quiet(random);
  for (double value : tail) longRun.Push(value);

  MeanSquareWindow fresh;
  ASSERT_TRUE(fresh.Init(length, 100));
  for (size_t i = tail.size() - length; i < tail.size(); ++i) fresh.Push(tail[i]);
  ASSERT_EQ(longRun.mWritePos, 0);
  EXPECT_EQ(longRun.mSum, fresh.mSum);

  // From here on both take the same steps on the same ring.
  for (int i = 0; i < 2 * length + 450; ++i) {
    const double value = quiet(random);
    longRun.Push(value);
    fresh.Push(value);
  }
  EXPECT_EQ(longRun.mSum, fresh.mSum);
  EXPECT_EQ(longRun.mMeanSquare, fresh.mMeanSquare);
  EXPECT_GT(longRun.mMeanSquare, 0.0);
}

// The straightforward form: one running sum, a ring zeroed on reset, the leaving value
// subtracted once the ring is full.
struct LiteralWindow
{
  std::vector<double> ring;
  int length, hopLength;
  int writePos = 0, hopCount = 0, filled = 0, newValue = 0, hasValue = 0;
  double sum = 0.0, meanSquare = 0.0, max = 0.0;

  LiteralWindow(int windowLength, int hop) : ring(windowLength, 0.0), length(windowLength), hopLength(hop) {}

  void Reset()
  {
    std::fill(ring.begin(), ring.end(), 0.0);
    writePos = hopCount = filled = newValue = hasValue = 0;
    sum = meanSquare = max = 0.0;
  }

  void Push(double p)
  {
    sum += p;
    const double leaving = ring[writePos];
    ring[writePos] = p;
    if (++writePos == length) {
      writePos = 0;
      filled = 1;
    }
    newValue = 0;
    if (++hopCount == hopLength) {
      hopCount = 0;
      newValue = 1;
    }
    if (filled) {
      sum = std::max(0.0, sum - leaving);
      if (newValue) {
        meanSquare = sum / length;
        max = std::max(max, meanSquare);
      }
    } else if (newValue) {
      meanSquare = max = sum / length;
    }
    if (newValue) hasValue = 1;
  }
};

// Random powers with silent and quiet stretches and resets at random moments, for hops shorter
// than, equal to and longer than the window: the re-based sum and the ring left uncleared by
// Reset give what the straightforward form gives, to within the rounding of its running sum.
TEST(MeanSquareWindow, MatchesTheStraightforwardForm)
{
  const int sizes[][2] = {{1, 1}, {5, 1}, {8, 2}, {400, 100}, {300, 299}, {4, 10}, {7, 7}};
  for (const auto& size : sizes) {
    std::mt19937 random(size[0] * 31 + size[1]);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    MeanSquareWindow window;
    ASSERT_TRUE(window.Init(size[0], size[1]));
    LiteralWindow literal(size[0], size[1]);
    double scale = 1.0;
    for (int i = 0; i < 20000; ++i) {
      if (i % 97 == 0) scale = std::array<double, 3>{0.0, 1e-3, 1.0}[random() % 3];
      if (random() % 1500 == 0) {
        window.Reset();
        literal.Reset();
      }
      const double p = scale * unit(random);
      window.Push(p);
      literal.Push(p);
      const auto where = ::testing::Message() << size[0] << "/" << size[1] << " at " << i;
      ASSERT_EQ(window.mWritePos, literal.writePos) << where;
      ASSERT_EQ(window.mHopCount, literal.hopCount) << where;
      ASSERT_EQ(window.mFilled, literal.filled) << where;
      ASSERT_EQ(window.mNewValue, literal.newValue) << where;
      ASSERT_EQ(window.mHasValue, literal.hasValue) << where;
      ASSERT_NEAR(window.mMeanSquare, literal.meanSquare, 1e-12) << where;
      ASSERT_NEAR(window.mMax, literal.max, 1e-12) << where;
    }
  }
}

TEST(MeanSquareWindow, DegenerateLengthsStillMeasure)
{
  MeanSquareWindow window;
  ASSERT_TRUE(window.Init(0, 0));
  window.Push(3.0);
  EXPECT_EQ(window.mNewValue, 1);
  EXPECT_DOUBLE_EQ(window.mMeanSquare, 3.0);
}

}  // namespace
