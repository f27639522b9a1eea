#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/loudness/LoudnessMeter.h"
#include "tests/engine/signals.h"

namespace {

constexpr double kRate = 48000.0;

void Feed(LoudnessMeter& meter, int layout, bool measure, const double (&x)[6], bool truePeak = true)
{
  meter.ProcessPeak(layout, truePeak, x[0], x[1], x[2], x[3], x[4], x[5]);
  meter.ProcessLoudness(layout, measure, x[0], x[1], x[2], x[3], x[4], x[5]);
}

TEST(LoudnessMeter, WindowLengthsAndHopsTruncateAtEachRate)
{
  struct Case
  {
    double rate;
    int momentaryHop, shortTermHop, shortTermLength;
  };
  // The short-term hop is, on purpose, one sample short of 100 ms at the common rates.
  const Case cases[] = {
      {32000, 3200, 3199, 96000},  {44100, 4410, 4409, 132300},  {48000, 4800, 4799, 144000},
      {96000, 9600, 9599, 288000}, {22050.5, 2205, 2205, 66151},
  };
  for (const Case& c : cases) {
    LoudnessMeter meter;
    ASSERT_TRUE(meter.Init(c.rate));
    EXPECT_EQ(meter.mMomentary.mLength, static_cast<int>(0.4 * c.rate)) << c.rate;
    EXPECT_EQ(meter.mMomentary.mHopLength, c.momentaryHop) << c.rate;
    EXPECT_EQ(meter.mShortTerm.mHopLength, c.shortTermHop) << c.rate;
    EXPECT_EQ(meter.mShortTerm.mLength, c.shortTermLength) << c.rate;
  }
}

// At 48 kHz: the first momentary value at sample 4800, short-term values every 4799 samples,
// and the first full short-term value, at sample 148769 (the 31st hop), is the first to enter
// the range. Unlike the standard's gating blocks, the momentary values of the part-filled
// window enter the integrator too, on purpose: the first at sample 4800.
TEST(LoudnessMeter, FirstValuesArriveOnTheirSamples)
{
  LoudnessMeter meter;
  ASSERT_TRUE(meter.Init(kRate));
  signals::Noise noise(3);
  int shortTermValues = 0;
  for (long n = 1; n <= 148769; ++n) {
    const double x[6] = {0.5 * noise.Next(), 0.5 * noise.Next()};
    Feed(meter, 1, true, x);
    if (n == 4799) {
      ASSERT_EQ(meter.mMomentary.mHasValue, 0);
      ASSERT_EQ(meter.mShortTerm.mNewValue, 1);
    }
    if (n == 4800) {
      ASSERT_EQ(meter.mMomentary.mNewValue, 1);
      ASSERT_EQ(meter.mIntegrated.mWritePos, 1);
    }
    shortTermValues += meter.mShortTerm.mNewValue;
    if (n == 148768) {
      ASSERT_EQ(meter.mRange.mWritePos, 0);
    }
  }
  EXPECT_EQ(shortTermValues, 31);
  EXPECT_EQ(meter.mRange.mWritePos, 1);
  EXPECT_EQ(meter.mRange.mRange, 0.0);
}

// The same noise in one channel of a layout, against channel 0 of "1.0": the ratio of the
// momentary powers is the channel's weight, 0 where the layout does not route the channel.
TEST(LoudnessMeter, ChannelWeightsAndRoutingOfTheLayouts)
{
  struct Case
  {
    int layout, channel;
    double weight;
    bool routed;
  };
  const Case cases[] = {
      {0, 0, 1.0, true},  {0, 1, 0.0, false}, {1, 1, 1.0, true},  {1, 2, 0.0, false},
      {2, 3, 1.41, true}, {2, 4, 0.0, false}, {3, 2, 1.41, true}, {3, 4, 0.0, true},
      {4, 2, 1.0, true},  {4, 3, 0.0, true},  {4, 4, 1.41, true}, {4, 5, 1.41, true},
  };
  auto momentaryOf = [](int layout, int channel, LoudnessMeter& meter) {
    EXPECT_TRUE(meter.Init(kRate));
    signals::Noise noise(9);
    for (int n = 0; n < 4800; ++n) {
      double x[6] = {};
      x[channel] = 0.5 * noise.Next();
      Feed(meter, layout, true, x);
    }
    return meter.mMomentary.mMeanSquare;
  };
  LoudnessMeter meter;
  const double unit = momentaryOf(0, 0, meter);
  ASSERT_GT(unit, 0.0);
  for (const Case& c : cases) {
    const double power = momentaryOf(c.layout, c.channel, meter);
    EXPECT_NEAR(power / unit, c.weight, 1e-12) << c.layout << " " << c.channel;
    EXPECT_EQ(meter.mPeak[c.channel].mMax > 0.0, c.routed) << c.layout << " " << c.channel;
    EXPECT_EQ(meter.mTruePeak[c.channel].mMax > 0.0, c.routed) << c.layout << " " << c.channel;
  }
}

TEST(LoudnessMeter, FullScaleSineReadsMinusThreeLufs)
{
  LoudnessMeter meter;
  ASSERT_TRUE(meter.Init(kRate));
  for (int n = 0; n < 19200; ++n) {
    const double x[6] = {std::sin(2.0 * signals::kPi * 997.0 * n / kRate)};
    Feed(meter, 0, true, x);
  }
  EXPECT_EQ(meter.mMomentary.mFilled, 1);
  EXPECT_NEAR(PowerToLoudness(meter.mMomentary.mMeanSquare), -3.01, 0.02);
}

// While measure is false the peaks go on and every loudness measure stands still, hop counters
// included.
TEST(LoudnessMeter, MeasureOffFreezesAllButThePeaks)
{
  LoudnessMeter meter;
  ASSERT_TRUE(meter.Init(kRate));
  signals::Noise noise(4);
  for (int n = 0; n < 4 * 48000 + 123; ++n) {
    const double x[6] = {0.2 * noise.Next(), 0.2 * noise.Next()};
    Feed(meter, 1, true, x);
  }
  const MeanSquareWindow& m = meter.mMomentary;
  const MeanSquareWindow& s = meter.mShortTerm;
  const double before[] = {
      m.mMeanSquare, m.mMax, m.mSum, s.mMeanSquare, s.mMax, s.mSum, meter.mIntegrated.mLoudness, meter.mRange.mRange};
  const int counters[] = {m.mHopCount,           m.mWritePos, s.mHopCount, s.mWritePos, meter.mIntegrated.mWritePos,
                          meter.mRange.mWritePos};
  const double peakBefore = meter.mPeak[0].mMax;

  for (int n = 0; n < 48000; ++n) {
    const double x[6] = {1.5 * noise.Next(), 1.5 * noise.Next()};
    Feed(meter, 1, false, x);
  }
  const double after[] = {
      m.mMeanSquare, m.mMax, m.mSum, s.mMeanSquare, s.mMax, s.mSum, meter.mIntegrated.mLoudness, meter.mRange.mRange};
  const int countersAfter[] = {
      m.mHopCount, m.mWritePos, s.mHopCount, s.mWritePos, meter.mIntegrated.mWritePos, meter.mRange.mWritePos};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(before[i], after[i]) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(counters[i], countersAfter[i]) << i;
  EXPECT_GT(meter.mPeak[0].mMax, peakBefore);
  EXPECT_GT(meter.mTruePeak[0].mMax, 1.0);
  EXPECT_EQ(meter.mOver[0].mValue, 1.0);

  // Measuring again, the momentary window emits once the rest of its hop has come.
  const int remaining = m.mHopLength - m.mHopCount;
  for (int n = 0; n < remaining; ++n) {
    EXPECT_EQ(m.mNewValue, 0);
    const double x[6] = {0.2 * noise.Next(), 0.2 * noise.Next()};
    Feed(meter, 1, true, x);
  }
  EXPECT_EQ(m.mNewValue, 1);
}

// The loudness step as first laid out: unrouted samples replaced by 0, the stages of channels
// 0 and 1 always running and those of further channels from layout codes 1, 1, 2 and 3 on (so
// some filter silence), and all six weighted channels pushed into the windows.
struct LiteralLoudness
{
  KWeightingStage shelf[6], highPass[6];
  MeanSquareWindow momentary, shortTerm;
  GatedIntegrator integrated;
  LoudnessRange range;

  explicit LiteralLoudness(double rate)
  {
    for (int k = 0; k < 6; ++k) {
      shelf[k].Design(rate, kKWeightingShelf);
      highPass[k].Design(rate, kKWeightingHighPass);
    }
    momentary.Init(static_cast<int>(0.4 * rate), static_cast<int>(0.1 * rate));
    shortTerm.Init(static_cast<int>(3.0 * rate), static_cast<int>(0.09999999999999998 * rate));
    integrated.Init(36000, -70.0, -10.0);
    range.Init(36000, -70.0, -20.0, 10.0, 95.0);
  }

  void Reset()
  {
    for (int k = 0; k < 6; ++k) {
      shelf[k].ResetState();
      highPass[k].ResetState();
    }
    momentary.Reset();
    shortTerm.Reset();
    integrated.Reset();
    range.Reset();
  }

  void Process(int layout, bool measure, const double (&x)[6])
  {
    static constexpr int kRoutedFrom[6] = {0, 1, 2, 2, 3, 4};
    static constexpr int kRunsFrom[6] = {-1000, -1000, 1, 1, 2, 3};
    double w[6] = {};
    for (int k = 0; k < 6; ++k) {
      if (layout < kRunsFrom[k]) continue;
      const double in = layout >= kRoutedFrom[k] ? x[k] : 0.0;
      w[k] = highPass[k].Process(shelf[k].Process(in + 1e-25, 1e-25) + 1e-25, 1e-25);
    }
    if (!measure) return;
    momentary.PushChannels(layout, w[0], w[1], w[2], w[3], w[4], w[5]);
    shortTerm.PushChannels(layout, w[0], w[1], w[2], w[3], w[4], w[5]);
    if (momentary.mNewValue) integrated.Push(momentary.mMeanSquare);
    if (shortTerm.mNewValue && shortTerm.mFilled) range.Push(shortTerm.mMeanSquare);
  }
};

// The meter filters and weighs only the routed channels. Every caller resets the meter when
// the layout changes, so this gives what the full form gives: stretches of random layouts
// (unknown codes included), levels (silence included) in every channel, measure on and off.
TEST(LoudnessMeter, RoutedChannelsOnlyMatchTheFullForm)
{
  constexpr double kLowRate = 16000.0;
  LoudnessMeter meter;
  ASSERT_TRUE(meter.Init(kLowRate));
  LiteralLoudness literal(kLowRate);
  signals::Noise noise(21);
  std::mt19937 random(5);
  int layout = 1;
  for (int stretch = 0; stretch < 20; ++stretch) {
    const int next = random() % 2 ? layout : static_cast<int>(random() % 7) - 1;
    if (next != layout) {
      meter.Reset();
      literal.Reset();
      layout = next;
    }
    const bool measure = random() % 5 != 0;
    double gain[6];
    for (double& g : gain) g = std::array<double, 4>{0.0, 1e-4, 0.1, 0.7}[random() % 4];
    const long length = static_cast<long>(kLowRate * (0.3 + (random() % 50) / 10.0));
    for (long n = 0; n < length; ++n) {
      double x[6];
      for (int k = 0; k < 6; ++k) x[k] = gain[k] * noise.Next();
      meter.ProcessLoudness(layout, measure, x[0], x[1], x[2], x[3], x[4], x[5]);
      literal.Process(layout, measure, x);
      const MeanSquareWindow* pairs[2][2] = {{&meter.mMomentary, &literal.momentary},
                                             {&meter.mShortTerm, &literal.shortTerm}};
      for (const auto& pair : pairs) {
        ASSERT_EQ(pair[0]->mNewValue, pair[1]->mNewValue) << stretch << " " << n;
        ASSERT_NEAR(PowerToLoudness(pair[0]->mMeanSquare), PowerToLoudness(pair[1]->mMeanSquare), 1e-9)
            << "layout " << layout << " stretch " << stretch << " at " << n;
        ASSERT_NEAR(PowerToLoudness(pair[0]->mMax), PowerToLoudness(pair[1]->mMax), 1e-9);
      }
    }
    EXPECT_NEAR(meter.mIntegrated.mLoudness, literal.integrated.mLoudness, 1e-9) << stretch;
    EXPECT_EQ(meter.mIntegrated.mWritePos, literal.integrated.mWritePos) << stretch;
    EXPECT_EQ(meter.mRange.mRange, literal.range.mRange) << stretch;
    EXPECT_EQ(meter.mRange.mWritePos, literal.range.mWritePos) << stretch;
  }
}

// Silence: momentary and short-term values exist but read at the floor; the integrated
// loudness stays at -141.0 and the range at -144.0, both without value. With true peak off the
// bars follow the sample peaks and the true-peak maxima stay at 0.
TEST(LoudnessMeter, SilenceAndTruePeakOffLeaveTheNoValueStates)
{
  LoudnessMeter meter;
  ASSERT_TRUE(meter.Init(kRate));
  const double silence[6] = {};
  for (int n = 0; n < 5 * 48000; ++n) Feed(meter, 4, true, silence, false);
  EXPECT_EQ(meter.mMomentary.mHasValue, 1);
  EXPECT_EQ(PowerToLoudness(meter.mMomentary.mMeanSquare), -144.0);
  EXPECT_EQ(PowerToLoudness(meter.mShortTerm.mMax), -144.0);
  EXPECT_EQ(meter.mIntegrated.mLoudness, -141.0);
  EXPECT_FALSE(meter.mIntegrated.mWrapped || meter.mIntegrated.mWritePos > 0);
  EXPECT_EQ(meter.mRange.mRange, -144.0);
  EXPECT_FALSE(meter.mRange.mWrapped || meter.mRange.mWritePos > 0);

  const double x[6] = {0.5, -0.25};
  Feed(meter, 1, true, x, false);
  EXPECT_EQ(meter.mPeak[0].mEnvelope, 0.5);
  EXPECT_EQ(meter.mPeak[1].mMax, 0.25);
  for (const TruePeakOversampler& t : meter.mTruePeak) EXPECT_EQ(AmplitudeToDb(t.mMax), -144.0);
}

// Reset empties every measure and the filter states: what follows reads exactly as on a
// fresh meter.
TEST(LoudnessMeter, ResetStartsAfresh)
{
  LoudnessMeter used, fresh;
  ASSERT_TRUE(used.Init(kRate));
  ASSERT_TRUE(fresh.Init(kRate));
  signals::MusicLike music(kRate);
  for (int n = 0; n < 5 * 48000; ++n) {
    double x[6] = {};
    music.Next(x[0], x[1]);
    x[0] *= 4.0;  // overs
    Feed(used, 1, true, x);
  }
  used.Reset();
  EXPECT_EQ(used.mMomentary.mHasValue, 0);
  EXPECT_EQ(used.mShortTerm.mHasValue, 0);
  EXPECT_EQ(used.mIntegrated.mLoudness, -141.0);
  EXPECT_EQ(used.mRange.mRange, -144.0);
  EXPECT_EQ(used.mPeak[0].mMax, 0.0);
  EXPECT_EQ(used.mTruePeak[0].mMax, 0.0);
  EXPECT_EQ(used.mOver[0].mValue, 0.0);

  signals::Noise noise(8);
  for (int n = 0; n < 4 * 48000; ++n) {
    const double x[6] = {0.3 * noise.Next(), 0.3 * noise.Next()};
    Feed(used, 1, true, x);
    Feed(fresh, 1, true, x);
  }
  EXPECT_EQ(used.mMomentary.mMeanSquare, fresh.mMomentary.mMeanSquare);
  EXPECT_EQ(used.mShortTerm.mMeanSquare, fresh.mShortTerm.mMeanSquare);
  EXPECT_EQ(used.mIntegrated.mLoudness, fresh.mIntegrated.mLoudness);
  EXPECT_EQ(used.mRange.mRange, fresh.mRange.mRange);
  EXPECT_EQ(used.mTruePeak[0].mMax, fresh.mTruePeak[0].mMax);
}

// The loudness steps of both loudness meters a block at a time against sample by sample, bit for
// bit, in every layout, measuring and standing still, with non-finite samples among the input.
TEST(LoudnessBlocks, MatchSampleBySampleExactly)
{
  const int blocks[] = {1, 5, 64, 65, 4800, 2, 300};
  for (int layout = 0; layout < 5; ++layout) {
    std::unique_ptr<LoudnessMeter> plain(new LoudnessMeter), blocked(new LoudnessMeter);
    std::unique_ptr<DialogLoudnessMeter> plainDial(new DialogLoudnessMeter), blockedDial(new DialogLoudnessMeter);
    plain->Init(48000.0);
    blocked->Init(48000.0);
    plainDial->Init(48000.0, 500.0);
    blockedDial->Init(48000.0, 500.0);
    signals::Noise noise(11);
    for (int round = 0; round < 4; ++round) {
      const bool measure = round != 2;
      for (int block : blocks) {
        std::vector<double> x[6];
        for (int k = 0; k < 6; ++k) {
          x[k].resize(size_t(block));
          for (double& sample : x[k]) sample = (0.1 + 0.1 * k) * noise.Next();
        }
        if (block == 5) x[1][2] = std::nan(""), x[4][4] = -INFINITY;
        const double* const chunk[6] = {x[0].data(), x[1].data(), x[2].data(), x[3].data(), x[4].data(), x[5].data()};
        blocked->ProcessLoudnessBlock(layout, measure, chunk, block);
        blockedDial->ProcessLoudnessBlock(layout, measure, chunk, block);
        for (int i = 0; i < block; ++i) {
          double s[6];
          for (int k = 0; k < 6; ++k) s[k] = x[k][size_t(i)];
          plain->ProcessLoudness(layout, measure, s[0], s[1], s[2], s[3], s[4], s[5]);
          plainDial->ProcessLoudness(layout, measure, s[0], s[1], s[2], s[3], s[4], s[5]);
        }
      }
      SCOPED_TRACE("layout " + std::to_string(layout) + ", round " + std::to_string(round));
      for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(blocked->mKHighPass[k].mY1, plain->mKHighPass[k].mY1);
        ASSERT_EQ(blocked->mKShelf[k].mY2, plain->mKShelf[k].mY2);
        ASSERT_EQ(blockedDial->mKHighPass[k].mX1, plainDial->mKHighPass[k].mX1);
      }
      for (auto pair :
           {std::make_pair<const LoudnessFrontEnd*, const LoudnessFrontEnd*>(blocked.get(), plain.get()),
            std::make_pair<const LoudnessFrontEnd*, const LoudnessFrontEnd*>(blockedDial.get(), plainDial.get())}) {
        ASSERT_EQ(pair.first->mMomentary.mSum, pair.second->mMomentary.mSum);
        ASSERT_EQ(pair.first->mMomentary.mTurnSum, pair.second->mMomentary.mTurnSum);
        ASSERT_EQ(pair.first->mShortTerm.mSum, pair.second->mShortTerm.mSum);
        ASSERT_EQ(pair.first->mShortTerm.mWritePos, pair.second->mShortTerm.mWritePos);
        ASSERT_EQ(pair.first->mShortTerm.mHopCount, pair.second->mShortTerm.mHopCount);
        ASSERT_EQ(pair.first->mMomentary.mMax, pair.second->mMomentary.mMax);
        ASSERT_EQ(pair.first->mShortTerm.mMeanSquare, pair.second->mShortTerm.mMeanSquare);
        ASSERT_EQ(pair.first->mShortTerm.mMax, pair.second->mShortTerm.mMax);
        ASSERT_EQ(pair.first->mRange.mRange, pair.second->mRange.mRange);
      }
      ASSERT_EQ(blocked->mIntegrated.mLoudness, plain->mIntegrated.mLoudness);
      ASSERT_EQ(blockedDial->mGate.mBlockCount, plainDial->mGate.mBlockCount);
      ASSERT_EQ(blockedDial->mGate.mSpeechBlockCount, plainDial->mGate.mSpeechBlockCount);
      ASSERT_EQ(blockedDial->mGate.mSpeechMeanSquare, plainDial->mGate.mSpeechMeanSquare);
      ASSERT_EQ(blockedDial->mBlock.mWritePos, plainDial->mBlock.mWritePos);
      for (int i = 0; i < plainDial->mBlock.mLength; ++i)
        ASSERT_EQ(blockedDial->mBlock.mData[size_t(i)], plainDial->mBlock.mData[size_t(i)]);
    }
  }
}

}  // namespace
