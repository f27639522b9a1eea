#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/levels/WeightingFilter.h"

namespace {

// A meter driven the way the audio callback drives it.
struct Rig
{
  RMSMeter meter;
  WeightingFilter filters[6];
  int config = RMSMeter::kStereo;
  int weighting = WeightingFilter::kNone;
  double truePeakOn = 1.0;

  explicit Rig(double rate, double windowMs = 400.0, int mode = RMSMeter::kSum)
  {
    meter.Init(10.0, 10000.0, rate);
    meter.SetWindowLength(windowMs);
    meter.SetMeterMode(mode);
    SetWeighting(WeightingFilter::kNone);
  }
  void SetWeighting(int type)
  {
    weighting = type;
    for (WeightingFilter& filter : filters) filter.Design(type, meter.mSampleRate);
  }
  void Step(const double (&x)[6])
  {
    meter.ProcessPeak(config, x[0], x[1], x[2], x[3], x[4], x[5]);
    meter.ProcessTruePeak(config, x[0], x[1], x[2], x[3], x[4], x[5], truePeakOn);
    double y[6];
    for (int k = 0; k < 6; ++k) y[k] = filters[k].Process(x[k]);
    const int w = weighting == WeightingFilter::kBS1770 ? 1 : weighting == WeightingFilter::kLeqM ? 2 : 0;
    meter.ProcessRMS(config, w, y[0], y[1], y[2], y[3], y[4], y[5]);
  }
  // A sine of the given peak amplitude and frequency on the channels of the mask.
  void Sine(double amplitude, double frequency, int samples, unsigned mask = 0x3)
  {
    for (int n = 0; n < samples; ++n) {
      const double v = amplitude * std::sin(2.0 * M_PI * frequency * n / meter.mSampleRate);
      double x[6];
      for (int k = 0; k < 6; ++k) x[k] = mask >> k & 1 ? v : 0.0;
      Step(x);
    }
  }
  double Level(double meanSquare) const
  {
    return RoundToTenth(AmplitudeToDb(std::sqrt(meanSquare))) + meter.mLevelOffsetDb;
  }
  double ML() const { return Level(meter.mMeanSquare); }
  double IL() const { return Level(meter.mIntegratedMeanSquare); }
  double MLMax() const { return Level(meter.mMeanSquareMax); }
  double PeakMax() const { return RoundToTenth(AmplitudeToDb(meter.mSamplePeakMax)) + meter.mPeakOffsetDb; }
  double TPMax() const { return RoundToTenth(AmplitudeToDb(meter.GetTruePeakMax())) + meter.mPeakOffsetDb; }
};

TEST(RMSMeter, ReadingsOfSinesByModeAndRouting)
{
  const struct
  {
    const char* what;
    int mode;
    double amplitude;
    unsigned mask;
    double level, peak, crest;
  } cases[] = {
      {"-20 dBFS both, SUM", RMSMeter::kSum, 0.1, 0x3, -20.0, -20.0, 0.0},
      {"-20 dBFS both, AVG", RMSMeter::kAverage, 0.1, 0x3, -23.0, -20.0, 3.0},
      {"-20 dBFS both, AES17", RMSMeter::kAES17, 0.1, 0x3, -23.0 + 3.0103, -20.0, 0.0},
      {"-20 dBFS left only, SUM", RMSMeter::kSum, 0.1, 0x1, -23.0, -20.0, 3.0},
      {"full scale both, SUM", RMSMeter::kSum, 1.0, 0x3, 0.0, 0.0, 0.0},
      {"full scale both, AVG", RMSMeter::kAverage, 1.0, 0x3, -3.0, 0.0, 3.0},
      {"full scale both, AES17", RMSMeter::kAES17, 1.0, 0x3, 0.0103, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    Rig rig(48000.0, 400.0, c.mode);
    rig.Sine(c.amplitude, 1000.0, 48000, c.mask);
    EXPECT_NEAR(rig.ML(), c.level, 1e-9) << c.what;
    EXPECT_NEAR(rig.MLMax(), c.level, 1e-9) << c.what;
    EXPECT_NEAR(rig.IL(), c.level, 1e-9) << c.what;
    EXPECT_NEAR(rig.PeakMax(), c.peak, 1e-9) << c.what;
    EXPECT_NEAR(rig.meter.GetCrest(), c.crest, 1e-9) << c.what;
    EXPECT_NEAR(rig.TPMax(), c.peak, 0.11) << c.what;
  }
}

TEST(RMSMeter, ChannelConfigurationsRouteTheirPositionsOnly)
{
  const struct
  {
    int config;
    unsigned routed;
  } cases[] = {
      {RMSMeter::kStereo, 0x3},
      {RMSMeter::kLeft, 0x1},
      {RMSMeter::kRight, 0x2},
      {RMSMeter::kFourChannels, 0xF},
      {RMSMeter::kSixChannels, 0x3F},
      {5, 0x0},
      {-1, 0x0},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < 6; ++k) {
      Rig rig(48000.0);
      rig.config = c.config;
      rig.Sine(0.5, 1000.0, 4800, 1u << k);
      const bool routed = c.routed >> k & 1;
      EXPECT_EQ(rig.IL() > -144.0, routed) << "config " << c.config << ", position " << k;
      EXPECT_EQ(rig.PeakMax() > -144.0, routed) << "config " << c.config << ", position " << k;
      EXPECT_EQ(rig.TPMax() > -144.0, routed) << "config " << c.config << ", position " << k;
      EXPECT_EQ(rig.meter.mPeak[k].mMax > 0.0, routed) << "config " << c.config << ", position " << k;
    }
  }
}

// Integrated power of a 1 kHz sine on one position relative to the same sine on position 0.
double RelativePower(int config, int weighting, int position)
{
  auto power = [&](int k) {
    Rig rig(48000.0);
    rig.config = config;
    rig.SetWeighting(weighting);
    rig.Sine(0.5, 1000.0, 4800, 1u << k);
    return rig.meter.mIntegratedMeanSquare;
  };
  return power(position) / power(0);
}

TEST(RMSMeter, ChannelWeightsBySelectionAndConfiguration)
{
  using W = WeightingFilter;
  const struct
  {
    int config, weighting, position;
    double weight;
  } cases[] = {
      {RMSMeter::kSixChannels, W::kBS1770, 3, 0.0},  {RMSMeter::kSixChannels, W::kBS1770, 4, 1.41},
      {RMSMeter::kSixChannels, W::kBS1770, 5, 1.41}, {RMSMeter::kSixChannels, W::kBS1770, 2, 1.0},
      {RMSMeter::kFourChannels, W::kBS1770, 3, 1.0}, {RMSMeter::kSixChannels, W::kLeqM, 3, 0.5},
      {RMSMeter::kSixChannels, W::kLeqM, 4, 0.5},    {RMSMeter::kSixChannels, W::kLeqM, 5, 1.0},
      {RMSMeter::kFourChannels, W::kLeqM, 3, 0.5},   {RMSMeter::kFourChannels, W::kLeqM, 2, 1.0},
      {RMSMeter::kSixChannels, W::kLeqA, 3, 1.0},    {RMSMeter::kSixChannels, W::kNone, 4, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(RelativePower(c.config, c.weighting, c.position), c.weight, 1e-12)
        << "config " << c.config << ", weighting " << c.weighting << ", position " << c.position;
  EXPECT_NEAR(10.0 * std::log10(1.41), 1.49, 0.005);
}

TEST(RMSMeter, WindowLengthAndAES17Window)
{
  Rig rig(48000.0, 100.0);
  EXPECT_EQ(rig.meter.mWindowLength, 4800);
  rig.meter.SetMeterMode(RMSMeter::kAES17);
  EXPECT_EQ(rig.meter.mWindowLength, 28800);
  rig.meter.SetWindowLength(200.0);  // the owner applies the window first, then the mode
  rig.meter.SetMeterMode(RMSMeter::kAES17);
  EXPECT_EQ(rig.meter.mWindowMs, 600.0);
  EXPECT_EQ(rig.meter.mWindowLength, 28800);
  rig.meter.SetWindowLength(200.0);
  rig.meter.SetMeterMode(RMSMeter::kSum);
  EXPECT_EQ(rig.meter.mWindowLength, 9600);
  EXPECT_EQ(rig.meter.mLevelOffsetDb, 0.0);

  // Lengths out of range, and the current one, neither change the window nor reset the meter.
  rig.Sine(0.5, 1000.0, 480);
  for (double ms : {5.0, 20000.0, 9.99, std::nan(""), 200.0}) {
    rig.meter.SetWindowLength(ms);
    EXPECT_EQ(rig.meter.mWindowMs, 200.0) << ms;
    EXPECT_EQ(rig.meter.mWindowLength, 9600) << ms;
    EXPECT_EQ(rig.meter.mIntegratedCount, 480) << ms;
  }
  // Choosing "AES17" again while its 600 ms window is set keeps the measurement too.
  rig.meter.SetMeterMode(RMSMeter::kAES17);
  rig.Sine(0.5, 1000.0, 480);
  rig.meter.SetMeterMode(RMSMeter::kAES17);
  EXPECT_EQ(rig.meter.mIntegratedCount, 480);
  rig.meter.SetMeterMode(RMSMeter::kSum);
  EXPECT_EQ(rig.meter.mWindowLength, 28800);  // the owner restores the window, not the mode
  rig.meter.SetWindowLength(10000.0);
  EXPECT_EQ(rig.meter.mWindowLength, rig.meter.mCapacity);
}

TEST(RMSMeter, WindowFillsLinearlyThenSlidesByHops)
{
  // 44.1 kHz: 400 ms is 17640 samples with a hop of 4411, 10 ms is 441 with a hop of 111, and
  // the 600 ms of "AES17" hop by 6616.
  const struct
  {
    double windowMs;
    int mode;
    int length, hop;
  } cases[] = {
      {400.0, RMSMeter::kSum, 17640, 4411},
      {10.0, RMSMeter::kSum, 441, 111},
      {100.0, RMSMeter::kAES17, 26460, 6616},
  };
  for (const auto& c : cases) {
    Rig rig(44100.0, c.windowMs, c.mode);
    RMSMeter& meter = rig.meter;
    ASSERT_EQ(meter.mWindowLength, c.length);
    const double power = 0.25;
    const double x[6] = {0.5, 0.0, 0.0, 0.0, 0.0, 0.0};
    rig.config = RMSMeter::kLeft;
    for (int n = 1; n <= c.length; ++n) {
      rig.Step(x);
      ASSERT_NEAR(meter.mMeanSquare, power * n / c.length, 1e-12) << n;
      ASSERT_EQ(meter.mMeanSquareMax, meter.mMeanSquare) << n;
    }
    EXPECT_EQ(meter.mFilled, 1);
    EXPECT_EQ(meter.mHopCount, 0);  // a value was emitted at the first wrap

    // A new power shows only at the next hop, then every hop.
    const double louder[6] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<int> changes;
    double shown = meter.mMeanSquare;
    for (int n = 1; n <= 4 * c.hop; ++n) {
      rig.Step(louder);
      if (meter.mMeanSquare == shown) continue;
      changes.push_back(n);
      shown = meter.mMeanSquare;
      const double replaced = std::min(1.0, static_cast<double>(n) / c.length);
      EXPECT_NEAR(shown, power + (1.0 - power) * replaced, 1e-12) << n;
    }
    const std::vector<int> expected = {c.hop, 2 * c.hop, 3 * c.hop, 4 * c.hop};
    EXPECT_EQ(changes, expected) << c.windowMs;
    EXPECT_EQ(meter.mMeanSquareMax, meter.mMeanSquare);
  }
}

TEST(RMSMeter, CrestIsZeroAfterResetAndWhenPeakBelowLevel)
{
  Rig rig(48000.0);
  EXPECT_EQ(rig.meter.GetCrest(), 0.0);
  rig.Sine(0.5, 1000.0, 4800);
  rig.meter.Reset();
  EXPECT_EQ(rig.meter.GetCrest(), 0.0);
  EXPECT_EQ(rig.PeakMax(), -144.0);
  EXPECT_EQ(rig.IL(), -144.0);

  // Two channels of 0.5 in "SUM": the level (-3 dB) lies above the peak (-6 dB).
  const double x[6] = {0.5, 0.5, 0.0, 0.0, 0.0, 0.0};
  for (int n = 0; n < 4800; ++n) rig.Step(x);
  EXPECT_NEAR(rig.IL(), -3.0, 1e-9);
  EXPECT_EQ(rig.meter.GetCrest(), 0.0);
}

TEST(RMSMeter, CrestIsZeroWithoutPowerInEveryMode)
{
  // "BS1770" gives the fourth of six channels no weight: a peak, but no power to measure.
  for (int mode : {RMSMeter::kSum, RMSMeter::kAES17, RMSMeter::kAverage}) {
    Rig rig(48000.0, 400.0, mode);
    rig.config = RMSMeter::kSixChannels;
    rig.SetWeighting(WeightingFilter::kBS1770);
    rig.Sine(0.5, 1000.0, 4800, 0x8);
    EXPECT_NEAR(rig.PeakMax(), -6.0, 0.05) << mode;
    EXPECT_EQ(AmplitudeToDb(std::sqrt(rig.meter.mIntegratedMeanSquare)), -144.0) << mode;
    EXPECT_EQ(rig.meter.GetCrest(), 0.0) << mode;
  }
}

TEST(RMSMeter, TruePeakOffLeavesTruePeakMaxAtTheFloor)
{
  Rig rig(48000.0);
  rig.truePeakOn = 0.0;
  rig.Sine(0.9, 12000.0, 4800);
  EXPECT_EQ(rig.TPMax(), -144.0);
  EXPECT_NEAR(rig.PeakMax(), AmplitudeToDb(0.9), 0.05);
  rig.truePeakOn = 1.0;
  rig.Sine(0.9, 12000.0, 4800);
  EXPECT_GT(rig.TPMax(), -1.0);
}

TEST(RMSMeter, IntegrationCountsPastTwoToThe31)
{
  Rig rig(48000.0);
  rig.config = RMSMeter::kLeft;
  const std::int64_t start = INT32_MAX;
  rig.meter.mIntegratedCount = start;
  rig.meter.mIntegratedSum = 0.25 * static_cast<double>(start);
  const double x[6] = {0.5, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int n = 0; n < 10; ++n) rig.Step(x);
  EXPECT_EQ(rig.meter.mIntegratedCount, start + 10);
  EXPECT_DOUBLE_EQ(rig.meter.mIntegratedMeanSquare, 0.25);
}

// The ring is not cleared on reset: a meter whose ring is zeroed after every reset, as a full
// clear would do, must read exactly the same at every sample.
TEST(RMSMeter, ResetWithoutClearingTheRingReadsIdentically)
{
  Rig cheap(48000.0, 50.0, RMSMeter::kAverage);
  Rig cleared(48000.0, 50.0, RMSMeter::kAverage);
  cheap.SetWeighting(WeightingFilter::kBS1770);
  cleared.SetWeighting(WeightingFilter::kBS1770);
  auto clear = [](RMSMeter& meter) { std::fill_n(meter.mBuffer.get(), meter.mCapacity, 0.0); };

  unsigned seed = 7;
  auto run = [&](int samples, double amplitude) {
    for (int n = 0; n < samples; ++n) {
      double x[6];
      for (double& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<double>(seed) / 4294967296.0 - 0.5);
      }
      cheap.Step(x);
      cleared.Step(x);
      ASSERT_EQ(cheap.meter.mMeanSquare, cleared.meter.mMeanSquare) << n;
      ASSERT_EQ(cheap.meter.mMeanSquareMax, cleared.meter.mMeanSquareMax) << n;
      ASSERT_EQ(cheap.meter.mIntegratedMeanSquare, cleared.meter.mIntegratedMeanSquare) << n;
      ASSERT_EQ(cheap.meter.mWindowSum, cleared.meter.mWindowSum) << n;
    }
  };
  // Loud material fills the ring; each reset (also by a window change, shorter and longer)
  // is followed by quieter material over more than one window.
  const struct
  {
    double windowMs;
    int mode;
  } steps[] = {
      {50.0, RMSMeter::kAverage}, {20.0, RMSMeter::kSum},     {120.0, RMSMeter::kSum},
      {120.0, RMSMeter::kAES17},  {30.0, RMSMeter::kAverage},
  };
  for (const auto& s : steps) {
    run(40000, 2.0);
    for (Rig* rig : {&cheap, &cleared}) {
      rig->meter.SetWindowLength(s.windowMs);
      rig->meter.SetMeterMode(s.mode);
      rig->meter.Reset();
    }
    clear(cleared.meter);
    run(40000, 0.1);
  }
}

// The window sum is re-based at every turn of the ring, so rounding left by values that have
// gone never builds up: at every turn it equals the sum of a window freshly filled with the
// ring's contents, and silence that has filled the window reads the floor after loud noise.
TEST(RMSMeter, WindowSumIsRebasedOnEveryTurn)
{
  Rig rig(48000.0, 1000.0);
  const int length = rig.meter.mWindowLength;
  std::vector<double> turn;  // the samples of the ring's current turn
  unsigned seed = 11;
  double x[6] = {};
  for (int n = 0; n < 40 * length; ++n) {
    // Noise whose level jumps by 80 dB every few milliseconds leaves rounding in a running sum.
    seed = seed * 1664525u + 1013904223u;
    const double amplitude = (n / 200) % 2 ? 1.0 : 1e-4;
    x[0] = x[1] = amplitude * (static_cast<double>(seed) / 4294967296.0 - 0.5);
    rig.Step(x);
    turn.push_back(x[0]);
    if (rig.meter.mWritePos != 0) continue;
    Rig fresh(48000.0, 1000.0);
    for (double v : turn) fresh.Step({v, v, 0.0, 0.0, 0.0, 0.0});
    ASSERT_EQ(rig.meter.mWindowSum, fresh.meter.mWindowSum) << "turn " << n / length;
    turn.clear();
  }

  x[0] = x[1] = 0.0;
  for (int n = 0; n < length + length / 4 + 1; ++n) rig.Step(x);
  EXPECT_EQ(rig.meter.mMeanSquare, 0.0);
  EXPECT_EQ(rig.ML(), -144.0);
}

// The block steps leave every value of the meter exactly as the sample steps do, in every routing,
// weighting selection and calculation mode, with non-finite samples among the input and unrouted
// positions holding garbage the blocks must not read.
TEST(RMSMeter, BlockStepsMatchSampleStepsBitForBit)
{
  const int configs[] = {RMSMeter::kStereo,       RMSMeter::kLeft,        RMSMeter::kRight,
                         RMSMeter::kFourChannels, RMSMeter::kSixChannels, 9};
  for (int config : configs) {
    for (int mode : {RMSMeter::kSum, RMSMeter::kAES17, RMSMeter::kAverage}) {
      for (int w : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "config " << config << ", mode " << mode << ", weights " << w);
        RMSMeter blocked, plain;
        for (RMSMeter* meter : {&blocked, &plain}) {
          meter->Init(10.0, 10000.0, 48000.0);
          meter->SetWindowLength(20.0);
          meter->SetMeterMode(mode);
        }
        const int routed = RMSMeter::RoutedChannels(config);
        unsigned seed = 7;
        for (int block : {1, 63, 64, 65, 700, 2000}) {
          std::vector<double> x[6], y[6];
          for (int k = 0; k < 6; ++k) {
            for (int i = 0; i < block; ++i) {
              seed = seed * 1664525u + 1013904223u;
              const double v = (static_cast<double>(seed) / 4294967296.0 - 0.5) * (1.0 + k);
              x[k].push_back(k < routed ? v : NAN);
              y[k].push_back(k < routed ? 0.5 * v : NAN);
            }
          }
          if (block == 63) x[0][5] = y[0][5] = INFINITY;
          for (int i = 0; i < block; ++i) {
            plain.ProcessPeak(config, x[0][i], x[1][i], x[2][i], x[3][i], x[4][i], x[5][i]);
            plain.ProcessRMS(config, w, y[0][i], y[1][i], y[2][i], y[3][i], y[4][i], y[5][i]);
          }
          blocked.ProcessPeakBlock(
              config, {x[0].data(), x[1].data(), x[2].data(), x[3].data(), x[4].data(), x[5].data()}, block);
          blocked.ProcessRMSBlock(
              config, w, {y[0].data(), y[1].data(), y[2].data(), y[3].data(), y[4].data(), y[5].data()}, block);
          ASSERT_EQ(blocked.mMeanSquare, plain.mMeanSquare);
          ASSERT_EQ(blocked.mMeanSquareMax, plain.mMeanSquareMax);
          ASSERT_EQ(blocked.mWindowSum, plain.mWindowSum);
          ASSERT_EQ(blocked.mIntegratedSum, plain.mIntegratedSum);
          ASSERT_EQ(blocked.mIntegratedCount, plain.mIntegratedCount);
          ASSERT_EQ(blocked.mIntegratedMeanSquare, plain.mIntegratedMeanSquare);
          for (int k = 0; k < 6; ++k) {
            ASSERT_EQ(blocked.mPeak[k].mEnvelope, plain.mPeak[k].mEnvelope) << k;
            ASSERT_EQ(blocked.mPeak[k].mMax, plain.mPeak[k].mMax) << k;
            ASSERT_EQ(blocked.mOver[k].mValue, plain.mOver[k].mValue) << k;
          }
        }
      }
    }
  }
}

}  // namespace
