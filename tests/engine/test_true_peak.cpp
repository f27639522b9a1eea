#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/levels/LevelConversions.h"
#include "engine/levels/PeakEnvelope.h"
#include "engine/levels/RMSMeter.h"
#include "engine/levels/TruePeakOversampler.h"
#include "engine/loudness/LoudnessMeter.h"
#include "tests/engine/VectorWidths.h"
#include "tests/engine/signals.h"

namespace {

TEST(TruePeakOversampler, FactorByTruncatedSampleRate)
{
  const struct
  {
    double rate;
    int factor;
  } cases[] = {
      {32000.0, 4}, {44100.0, 4}, {48000.0, 4}, {48000.5, 4}, {48001.0, 2},
      {88200.0, 2}, {96000.0, 2}, {96000.9, 2}, {96001.0, 1}, {192000.0, 1},
  };
  for (const auto& c : cases) {
    TruePeakOversampler oversampler;
    oversampler.Init(c.rate);
    EXPECT_EQ(oversampler.mFactor, c.factor) << c.rate;
    EXPECT_EQ(oversampler.mInputScale, static_cast<double>(c.factor)) << c.rate;
  }
}

TEST(TruePeakOversampler, TablesAreSymmetricWithTheirGains)
{
  TruePeakOversampler oversampler;
  oversampler.Init(48000.0);
  EXPECT_EQ(oversampler.mGain, 0.2532146389713155);
  EXPECT_EQ(oversampler.mCoefficients4x[23], 0.97216796875);
  double even = 0.0, odd = 0.0;
  for (int i = 0; i < 48; ++i) {
    EXPECT_EQ(oversampler.mCoefficients4x[i], oversampler.mCoefficients4x[47 - i]) << i;
    EXPECT_EQ(oversampler.mCoefficients2x[i], oversampler.mCoefficients2x[47 - i]) << i;
    (i % 2 ? odd : even) += oversampler.mCoefficients2x[i];
  }
  EXPECT_NEAR(even, 1.9793004253589905, 1e-15);
  EXPECT_NEAR(odd, 1.9793004253589905, 1e-15);
  oversampler.Init(96000.0);
  EXPECT_EQ(oversampler.mGain, 0.25261450641547445);
  oversampler.Init(192000.0);
  EXPECT_EQ(oversampler.mGain, 1.0);
}

// Values after given samples (counted from 1) of a signal that starts from silence.
struct Response
{
  const char* what;
  double rate;
  bool step;  // constant 1.0, else a single 1.0 followed by zeros
  std::vector<std::pair<int, double>> values;
  double max;
};

TEST(TruePeakOversampler, StepAndImpulseResponses)
{
  const double atOnce = 0.2532146389713155;
  const double centre = 0.97216796875 * 4.0 * 0.2532146389713155;
  const Response cases[] = {
      {"4x step",
       48000.0,
       true,
       {{1, atOnce},
        {5, atOnce},
        {6, 0.9090009891196834},
        {7, 1.1301928783382789},
        {8, 0.9878832838773491},
        {12, 1.01446587537092},
        {40, 1.01446587537092}},
       1.1301928783382789},
      {"4x impulse",
       48000.0,
       false,
       {{1, atOnce}, {2, 0.0330810546875 * 4.0 * atOnce}, {6, centre}, {7, centre}, {13, 0.0}},
       centre},
      {"2x step settles at 1", 96000.0, true, {{1, 0.25261450641547445}, {60, 1.0}}, -1.0},
  };
  for (const auto& c : cases) {
    TruePeakOversampler oversampler;
    oversampler.Init(c.rate);
    int sample = 0;
    for (const auto& [at, value] : c.values) {
      for (; sample < at; ++sample) oversampler.Process(c.step || sample == 0 ? 1.0 : 0.0);
      EXPECT_NEAR(oversampler.mValue, value, 1e-14) << c.what << ", sample " << at;
    }
    if (c.max >= 0.0) {
      EXPECT_NEAR(oversampler.mMax, c.max, 1e-14) << c.what;
    }
  }
}

TEST(TruePeakOversampler, QuarterRateSineBetweenSamples)
{
  for (double rate : {44100.0, 48000.0}) {
    TruePeakOversampler oversampler;
    oversampler.Init(rate);
    // Samples 0.7071, 0.7071, -0.7071, -0.7071: the sine's crest lies between them.
    for (int n = 0; n < 4800; ++n) oversampler.Process(std::sin(M_PI / 2.0 * n + M_PI / 4.0));
    EXPECT_NEAR(oversampler.mMax, 1.0225, 0.0005) << rate;
  }
}

TEST(TruePeakOversampler, WithoutOversamplingTakesTheMagnitude)
{
  TruePeakOversampler oversampler;
  oversampler.Init(192000.0);
  for (double x : {0.25, -0.75, 0.5}) {
    oversampler.Process(x);
    EXPECT_EQ(oversampler.mValue, std::fabs(x));
  }
  EXPECT_EQ(oversampler.mMax, 0.75);
}

TEST(TruePeakOversampler, ResetClearsHistoryAndResults)
{
  for (double rate : {48000.0, 96000.0}) {
    TruePeakOversampler used, fresh;
    used.Init(rate);
    fresh.Init(rate);
    for (int n = 0; n < 100; ++n) used.Process(n % 3 ? -0.9 : 0.8);
    used.Reset();
    EXPECT_EQ(used.mMax, 0.0);
    EXPECT_EQ(used.mValue, 0.0);
    for (int n = 0; n < 60; ++n) {
      used.Process(n == 0 ? 1.0 : 0.0);
      fresh.Process(n == 0 ? 1.0 : 0.0);
      ASSERT_EQ(used.mValue, fresh.mValue) << rate << " sample " << n;
    }
  }
}

TEST(TruePeakOversampler, CopyWorksOnItsOwnTables)
{
  for (double rate : {48000.0, 96000.0}) {
    auto original = std::make_unique<TruePeakOversampler>();
    original->Init(rate);
    TruePeakOversampler copy = *original;
    original.reset();
    TruePeakOversampler fresh;
    fresh.Init(rate);
    for (int n = 0; n < 30; ++n) {
      copy.Process(n == 0 ? 1.0 : 0.0);
      fresh.Process(n == 0 ? 1.0 : 0.0);
      ASSERT_EQ(copy.mValue, fresh.mValue) << rate << " sample " << n;
    }
    // The block filters too (AddressSanitizer sees a read of the freed original).
    double block[20] = {0.5, -1.0}, copied[20], own[20];
    copy.ProcessBlock(block, copied, 20);
    fresh.ProcessBlock(block, own, 20);
    for (int n = 0; n < 20; ++n) ASSERT_EQ(copied[n], own[n]) << rate << " block sample " << n;
  }
}

// The filter in its plain form: phase p is the sum of h[47 - p - kF] s_k in order of rising k
// over the scaled inputs s_k of k samples ago; the largest phase magnitude (or |x|) times the
// gain. The vector filters must give the same values bit for bit.
TEST(TruePeakOversampler, MatchesThePlainPolyphaseSumExactly)
{
  for (double rate : {44100.0, 96000.0}) {
    TruePeakOversampler oversampler;
    oversampler.Init(rate);
    const int factor = oversampler.mFactor;
    const double* table = factor == 4 ? oversampler.mCoefficients4x : oversampler.mCoefficients2x;
    double gain = 0.0;
    for (int i = 0; i < 48; ++i) gain += table[i];
    gain = 1.0 / gain;
    std::vector<double> scaled(48, 0.0);  // newest first

    unsigned seed = 5;
    double largestValue = 0.0;
    for (int n = 0; n < 5000; ++n) {
      seed = seed * 1664525u + 1013904223u;
      const double x = n % 1000 < 20 ? 0.0 : static_cast<double>(seed) / 2147483648.0 - 1.0;
      scaled.insert(scaled.begin(), factor * x);
      scaled.pop_back();
      double m = std::fabs(x);
      for (int p = 0; p < factor; ++p) {
        double sum = 0.0;
        for (int k = 0; p + k * factor <= 47; ++k) sum += table[47 - p - k * factor] * scaled[k];
        m = std::max(m, std::fabs(sum));
      }
      oversampler.Process(x);
      ASSERT_EQ(oversampler.mValue, m * gain) << rate << " sample " << n;
      largestValue = std::max(largestValue, m * gain);
    }
    EXPECT_EQ(oversampler.mMax, largestValue) << rate;
  }
}

// The 4x filter runs on 4-lane vectors where the processor allows and on 2-lane vectors
// elsewhere; both must give the same values bit for bit.
TEST(TruePeakOversampler, FourAndTwoLaneFiltersAgreeExactly)
{
  TruePeakOversampler fourLanes, twoLanes;
  fourLanes.Init(48000.0);
  twoLanes.Init(48000.0);
  twoLanes.mFourLanes = false;
  unsigned seed = 3;
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 1664525u + 1013904223u;
    const double x = n % 5000 < 10 ? 0.0 : static_cast<double>(seed) / 2147483648.0 - 1.0;
    fourLanes.Process(x);
    twoLanes.Process(x);
    ASSERT_EQ(fourLanes.mValue, twoLanes.mValue) << n;
  }
  EXPECT_EQ(fourLanes.mMax, twoLanes.mMax);
  SKIP_WIDER_PATHS_NOT_RUN();
}

// The lane counts of the block filter this processor has, the sample-by-sample one (1) last.
std::vector<int> BlockLaneCounts()
{
  TruePeakOversampler probe;
  probe.Init(48000.0);
  std::vector<int> lanes;
  for (int count : {8, 4, 1})
    if (count <= probe.mBlockLanes) lanes.push_back(count);
  return lanes;
}

// The vector block filters add each product in one fused step, so their values may differ from
// the sample-by-sample filter's in the last bits: never by more than 1e-9 dB, the bound every
// reading keeps. With one lane the block runs sample by sample and must match bit for bit.
void ExpectSameLevel(double blocked, double plain, int lanes)
{
  if (lanes == 1) {
    ASSERT_EQ(blocked, plain);
  } else {
    ASSERT_LE(std::fabs(AmplitudeToDb(blocked) - AmplitudeToDb(plain)), 1e-9) << blocked << " " << plain;
  }
}

// Blocks of samples against sample by sample: the oversampler at every factor, with every block
// filter and either history layout, over blocks that end inside and on the filter's parts.
TEST(TruePeakOversampler, BlocksMatchSampleBySample)
{
  const int blocks[] = {1, 5, 64, 65, 200, 2, 7, 130};
  for (double rate : {48000.0, 96000.0, 192000.0}) {
    for (int lanes : BlockLaneCounts()) {
      for (bool fourLanes : {true, false}) {
        TruePeakOversampler plain, blocked;
        plain.Init(rate);
        blocked.Init(rate);
        blocked.mFourLanes = blocked.mFourLanes && fourLanes;
        blocked.mBlockLanes = lanes;
        signals::Noise noise(3);
        for (int round = 0; round < 3; ++round) {
          for (int block : blocks) {
            std::vector<double> x(static_cast<size_t>(block)), values(static_cast<size_t>(block));
            for (double& sample : x) sample = noise.Next();
            if (round == 1) {
              blocked.ProcessBlock(x.data(), values.data(), block);
            } else {
              // Single samples in between: the histories of both paths must hand over.
              blocked.ProcessBlock(x.data(), values.data(), 1);
              for (int i = 1; i < block; ++i) values[size_t(i)] = x[size_t(i)];
              blocked.ProcessBlock(values.data() + 1, values.data() + 1, block - 1);
            }
            for (int i = 0; i < block; ++i) {
              plain.Process(x[size_t(i)]);
              SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(lanes) + " lanes, sample " +
                           std::to_string(i) + " of " + std::to_string(block));
              ExpectSameLevel(values[size_t(i)], plain.mValue, lanes);
            }
            ASSERT_EQ(blocked.mValue, values[size_t(block) - 1]);
            ExpectSameLevel(blocked.mMax, plain.mMax, lanes);
          }
        }
      }
    }
  }
  SKIP_WIDER_PATHS_NOT_RUN();
}

// The block filters of every width this processor has give the same values bit for bit, at both
// oversampling factors, over blocks that end inside and on their vectors.
TEST(TruePeakOversampler, BlockFiltersOfEveryWidthAgreeExactly)
{
  const std::vector<int> widths = BlockLaneCounts();
  if (widths.size() < 3) GTEST_SKIP() << "one vector block filter only";
  for (double rate : {48000.0, 96000.0}) {
    TruePeakOversampler eight, four;
    eight.Init(rate);
    four.Init(rate);
    eight.mBlockLanes = 8;
    four.mBlockLanes = 4;
    signals::Noise noise(5);
    for (int block : {1, 3, 8, 13, 64, 100}) {
      const size_t frames = static_cast<size_t>(block);
      std::vector<double> x(frames), eightValues(frames), fourValues(frames);
      for (double& sample : x) sample = 1.5 * noise.Next();
      eight.ProcessBlock(x.data(), eightValues.data(), block);
      four.ProcessBlock(x.data(), fourValues.data(), block);
      for (int i = 0; i < block; ++i) ASSERT_EQ(eightValues[size_t(i)], fourValues[size_t(i)]) << rate << " " << i;
      ASSERT_EQ(eight.mMax, four.mMax);
    }
  }
}

// The peak steps of the loudness and RMS meters a block at a time against sample by sample (a
// block of one frame each), with the same true-peak filter, in every layout, true peak on and off,
// with non-finite samples among the input: true peaks, bar levels, their maxima and the over lamps
// match bit for bit however the samples are split into blocks.
TEST(TruePeakOversampler, MeterPeakBlocksMatchSampleBySample)
{
  const int blocks[] = {1, 5, 64, 65, 200, 2};
  for (int lanes : BlockLaneCounts()) {
    for (int layout = 0; layout < 5; ++layout) {
      for (bool truePeakOn : {true, false}) {
        std::unique_ptr<LoudnessMeter> plain(new LoudnessMeter), blocked(new LoudnessMeter);
        std::unique_ptr<RMSMeter> plainRMS(new RMSMeter), blockedRMS(new RMSMeter);
        plain->Init(48000.0);
        blocked->Init(48000.0);
        plainRMS->Init(10.0, 1000.0, 48000.0);
        blockedRMS->Init(10.0, 1000.0, 48000.0);
        for (LoudnessMeter* meter : {plain.get(), blocked.get()})
          for (TruePeakOversampler& truePeak : meter->mTruePeak) truePeak.mBlockLanes = lanes;
        for (RMSMeter* meter : {plainRMS.get(), blockedRMS.get()})
          for (TruePeakOversampler& truePeak : meter->mTruePeak) truePeak.mBlockLanes = lanes;
        signals::Noise noise(7);
        for (int round = 0; round < 3; ++round) {
          for (int block : blocks) {
            std::vector<double> x[6];
            for (int k = 0; k < 6; ++k) {
              x[k].resize(size_t(block));
              // Loud enough for overs, then silence long enough for the lamps to go dark.
              for (double& sample : x[k]) sample = round == 1 ? 0.0 : (0.4 + 0.2 * k) * noise.Next();
            }
            if (block == 5) x[1][2] = std::nan(""), x[0][4] = INFINITY;
            const double* const chunk[6] = {x[0].data(), x[1].data(), x[2].data(),
                                            x[3].data(), x[4].data(), x[5].data()};
            blocked->ProcessPeakBlock(layout, truePeakOn, chunk, block);
            blockedRMS->ProcessTruePeakBlock(layout, chunk, block, truePeakOn ? 1.0 : 0.0);
            for (int i = 0; i < block; ++i) {
              double s[6];
              for (int k = 0; k < 6; ++k) s[k] = x[k][size_t(i)];
              plain->ProcessPeak(layout, truePeakOn, s[0], s[1], s[2], s[3], s[4], s[5]);
              plainRMS->ProcessTruePeak(layout, s[0], s[1], s[2], s[3], s[4], s[5], truePeakOn ? 1.0 : 0.0);
            }
            for (int k = 0; k < 6; ++k) {
              SCOPED_TRACE("lanes " + std::to_string(lanes) + ", layout " + std::to_string(layout) + ", channel " +
                           std::to_string(k));
              ASSERT_EQ(blocked->mTruePeak[k].mMax, plain->mTruePeak[k].mMax);
              ASSERT_EQ(blocked->mPeak[k].mEnvelope, plain->mPeak[k].mEnvelope);
              ASSERT_EQ(blocked->mPeak[k].mMax, plain->mPeak[k].mMax);
              ASSERT_EQ(blocked->mOver[k].mState, plain->mOver[k].mState);
              ASSERT_EQ(blocked->mOver[k].mHoldCount, plain->mOver[k].mHoldCount);
              ASSERT_EQ(blocked->mOver[k].mValue, plain->mOver[k].mValue);
              ASSERT_EQ(blockedRMS->mTruePeak[k].mMax, plainRMS->mTruePeak[k].mMax);
            }
            ASSERT_EQ(blockedRMS->mSamplePeakMax, plainRMS->mSamplePeakMax);
          }
        }
      }
    }
  }
  SKIP_WIDER_PATHS_NOT_RUN();
}

// The release of a bar level stops at the same level whether the flush is tested on the released
// level or, as the side-by-side step does, on the level before release, at every common rate.
TEST(PeakEnvelope, FlushThresholdMatchesTheReleasedLevel)
{
  for (double rate : {32000.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
    PeakEnvelope envelope;
    envelope.Init(rate);
    const double threshold = envelope.mFlushThreshold;
    EXPECT_GE(threshold * envelope.mReleaseFactor, 1e-30) << rate;
    EXPECT_LT(std::nextafter(threshold, 0.0) * envelope.mReleaseFactor, 1e-30) << rate;
  }
}

}  // namespace
