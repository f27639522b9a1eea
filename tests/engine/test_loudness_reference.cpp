// The loudness meter against the reference library on the standard's test signals and on
// noise and music.
#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/levels/LevelConversions.h"
#include "engine/loudness/LoudnessMeter.h"
#include "tests/engine/signals.h"

namespace {

constexpr double kRate = 48000.0;

struct ReferenceDeleter
{
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Reference = std::unique_ptr<ebur128_state, ReferenceDeleter>;

// Feeds the same frames to the meter and to the reference.
struct Pair
{
  LoudnessMeter meter;
  Reference reference;
  int layout;
  unsigned channels;

  Pair(int layoutCode, unsigned channelCount, int mode)
      : reference(ebur128_init(channelCount, static_cast<unsigned long>(kRate), mode)), layout(layoutCode),
        channels(channelCount)
  {
    meter.Init(kRate);
  }

  // Frames of interleaved samples: to the meter one by one, to the reference as one block.
  void Frames(const double* x, size_t count)
  {
    for (size_t n = 0; n < count; ++n, x += channels) {
      double six[6] = {};
      for (unsigned c = 0; c < channels; ++c) six[c] = x[c];
      meter.ProcessLoudness(layout, true, six[0], six[1], six[2], six[3], six[4], six[5]);
    }
    ebur128_add_frames_double(reference.get(), x - count * channels, count);
  }
};

// One channel's peak levels in dBFS for a segment of a 1 kHz tone.
struct ToneSegment
{
  double seconds;
  std::vector<double> peakDb;  // per channel; -inf for silence
};

void PlayTone(Pair& pair, const std::vector<ToneSegment>& segments)
{
  // 1 kHz at 48 kHz repeats every 48 samples; blocks of 100 ms hold whole periods.
  constexpr int kBlock = 4800;
  double period[48];
  for (int i = 0; i < 48; ++i) period[i] = std::sin(2.0 * signals::kPi * i / 48.0);
  std::vector<double> block(kBlock * pair.channels);
  for (const ToneSegment& s : segments) {
    for (int i = 0; i < kBlock; ++i)
      for (unsigned c = 0; c < pair.channels; ++c)
        block[i * pair.channels + c] = signals::DbToAmplitude(s.peakDb[c]) * period[i % 48];
    long count = std::lround(s.seconds * kRate);
    for (; count >= kBlock; count -= kBlock) pair.Frames(block.data(), kBlock);
    pair.Frames(block.data(), count);  // segments last whole periods, so phase goes on
  }
}

std::vector<ToneSegment> Stereo(const std::vector<std::pair<double, double>>& levelsAndSeconds)
{
  std::vector<ToneSegment> segments;
  for (const auto& ls : levelsAndSeconds) segments.push_back({ls.second, {ls.first, ls.first}});
  return segments;
}

// Integrated loudness of the standard's cases. The meter's integrator also takes the three
// momentary values of the part-filled window at the start, which stays far inside 0.1 LU.
TEST(LoudnessReference, IntegratedLoudnessOfTheStandardCases)
{
  const double silent = -INFINITY;
  struct Case
  {
    const char* what;
    int layout;
    unsigned channels;
    std::vector<ToneSegment> segments;
    double expected;
  };
  const Case cases[] = {
      {"1: -23 dBFS", 1, 2, Stereo({{-23, 20}}), -23.0},
      {"2: -33 dBFS", 1, 2, Stereo({{-33, 20}}), -33.0},
      {"3: -36/-23/-36", 1, 2, Stereo({{-36, 10}, {-23, 60}, {-36, 10}}), -23.0},
      {"4: -72/-36/-23/-36/-72", 1, 2, Stereo({{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}), -23.0},
      {"5: -26/-20/-26", 1, 2, Stereo({{-26, 20}, {-20, 20.1}, {-26, 20}}), -23.0},
      {"6: 5.0 as 5.1 with a silent LFE", 4, 6, {{20, {-28, -28, -24, silent, -30, -30}}}, -23.0},
  };
  for (const Case& c : cases) {
    Pair pair(c.layout, c.channels, EBUR128_MODE_I);
    PlayTone(pair, c.segments);
    double reference = 0.0;
    ASSERT_EQ(ebur128_loudness_global(pair.reference.get(), &reference), EBUR128_SUCCESS);
    const double integrated = pair.meter.mIntegrated.mLoudness;
    EXPECT_NEAR(integrated, c.expected, 0.1) << c.what;
    EXPECT_NEAR(integrated, reference, 0.1) << c.what;
  }
}

TEST(LoudnessReference, LoudnessRangeOfTheStandardCases)
{
  struct Case
  {
    const char* what;
    std::vector<ToneSegment> segments;
    double expected;
  };
  const Case cases[] = {
      {"1: -20/-30", Stereo({{-20, 20}, {-30, 20}}), 10.0},
      {"2: -20/-15", Stereo({{-20, 20}, {-15, 20}}), 5.0},
      {"3: -40/-20", Stereo({{-40, 20}, {-20, 20}}), 20.0},
      {"4: -50/-35/-20/-35/-50", Stereo({{-50, 20}, {-35, 20}, {-20, 20}, {-35, 20}, {-50, 20}}), 15.0},
  };
  for (const Case& c : cases) {
    Pair pair(1, 2, EBUR128_MODE_LRA);
    PlayTone(pair, c.segments);
    double reference = 0.0;
    ASSERT_EQ(ebur128_loudness_range(pair.reference.get(), &reference), EBUR128_SUCCESS);
    EXPECT_NEAR(pair.meter.mRange.mRange, c.expected, 0.1) << c.what;
    EXPECT_NEAR(pair.meter.mRange.mRange, reference, 0.1) << c.what;
  }
}

// Every momentary and short-term value from full windows, read at the sample the meter emits
// it, against the reference's reading of the same stretch of signal.
TEST(LoudnessReference, MomentaryAndShortTermOnNoiseAndMusic)
{
  for (int signal = 0; signal < 2; ++signal) {
    Pair pair(1, 2, EBUR128_MODE_S);
    signals::Noise noise(11);
    signals::MusicLike music(kRate, 5);
    int compared = 0;
    for (long n = 0; n < static_cast<long>(12 * kRate); ++n) {
      double x[2];
      if (signal == 0) {
        x[0] = 0.3 * noise.Next();
        x[1] = 0.1 * noise.Next();
      } else {
        music.Next(x[0], x[1]);
      }
      pair.Frames(x, 1);
      const MeanSquareWindow& m = pair.meter.mMomentary;
      const MeanSquareWindow& s = pair.meter.mShortTerm;
      double reference = 0.0;
      if (m.mNewValue && m.mFilled) {
        ebur128_loudness_momentary(pair.reference.get(), &reference);
        ASSERT_NEAR(PowerToLoudness(m.mMeanSquare), reference, 0.05) << "momentary at " << n;
        ++compared;
      }
      if (s.mNewValue && s.mFilled) {
        ebur128_loudness_shortterm(pair.reference.get(), &reference);
        ASSERT_NEAR(PowerToLoudness(s.mMeanSquare), reference, 0.05) << "short-term at " << n;
        ++compared;
      }
    }
    EXPECT_GT(compared, 200);
  }
}

// The true-peak maximum keeps the oversampler's normalisation of the interpolation filter to
// unit coefficient sum, on purpose: a sine at a quarter of the rate with its samples at
// +-0.7071 reads about +0.19 dBTP, where the reference reads about +0.1 dBTP.
TEST(LoudnessReference, TruePeakKeepsTheFilterNormalisation)
{
  Pair pair(1, 2, EBUR128_MODE_TRUE_PEAK);
  std::vector<double> frames;
  for (int n = 0; n < 4800; ++n) {
    const double x = std::sin(signals::kPi * n / 2.0 + signals::kPi / 4.0);
    pair.meter.ProcessPeak(1, true, x, x, 0.0, 0.0, 0.0, 0.0);
    frames.push_back(x);
    frames.push_back(x);
  }
  pair.Frames(frames.data(), 4800);
  double reference = 0.0;
  ASSERT_EQ(ebur128_true_peak(pair.reference.get(), 0, &reference), EBUR128_SUCCESS);
  const double truePeakDb = AmplitudeToDb(pair.meter.mTruePeak[0].mMax);
  EXPECT_NEAR(truePeakDb, 0.19, 0.01);
  EXPECT_GT(truePeakDb - AmplitudeToDb(reference), 0.05);
  EXPECT_EQ(pair.meter.mPeak[0].mMax, pair.meter.mTruePeak[0].mMax);  // the bar follows it
}

}  // namespace
