#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "MeanSquareWindow.h"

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
    EXPECT_DOUBLE_EQ(window.mMeanSquare, 0.5); // a fresh start: nothing of before remains
    for (int i = 0; i < 8; ++i) window.Push(3.0);
    EXPECT_DOUBLE_EQ(window.mMeanSquare, 3.0); // and through the next turn of the ring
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
    struct Case {
        int layout;
        double weights[6];
    };
    const Case cases[] = {
        {0, {1, 1, 1, 1, 1, 1}},          // "1.0"
        {1, {1, 1, 1, 1, 1, 1}},          // "2.0"
        {2, {1, 1, 1.41, 1.41, 1, 1}},    // "4.0": surrounds
        {3, {1, 1, 1.41, 1.41, 0, 1}},    // "4.1": LFE is channel 4
        {4, {1, 1, 1, 0, 1.41, 1.41}},    // "5.1": L R C LFE Ls Rs
        {7, {1, 1, 1, 1, 1, 1}},          // unknown codes weigh every channel 1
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

TEST(MeanSquareWindow, DegenerateLengthsStillMeasure)
{
    MeanSquareWindow window;
    ASSERT_TRUE(window.Init(0, 0));
    window.Push(3.0);
    EXPECT_EQ(window.mNewValue, 1);
    EXPECT_DOUBLE_EQ(window.mMeanSquare, 3.0);
}

} // namespace
