// The meters' set-up at the rates hosts offer, and its refusal of every other rate: no length is
// computed out of range or allocated for it, and the windows of a refused meter measure nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/levels/SampleRateRange.h"
#include "engine/loudness/LoudnessMeter.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kStereo = 1;

const double kRefusedRates[] = {0.0, 1.0, -48000.0, kNaN, kInfinity, -kInfinity, 7999.0, 384001.0, 1e7, 2e9, 1e300};
const double kHostRates[] = {8000.0,  11025.0, 16000.0,  22050.0,  32000.0,  44100.0, 48000.0,
                             88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0};

struct Meters
{
  std::unique_ptr<RMSMeter> rms{new RMSMeter};
  std::unique_ptr<LoudnessMeter> loudness{new LoudnessMeter};
  std::unique_ptr<DialogLoudnessMeter> dialog{new DialogLoudnessMeter};

  // Feeds a second of a 1 kHz sine of the given amplitude in both stereo channels, as the audio
  // callback does (the RMS meter unweighted).
  void FeedSine(double rate, double amplitude)
  {
    constexpr int kChunk = 256;
    std::vector<double> chunk(kChunk);
    const double* const x[6] = {chunk.data(), chunk.data(), chunk.data(), chunk.data(), chunk.data(), chunk.data()};
    // A refused rate gets a second of 48 kHz audio.
    const double fileRate = IsSupportedSampleRate(rate) ? rate : 48000.0;
    const long frames = long(fileRate);
    for (long start = 0; start < frames; start += kChunk) {
      const int count = int(std::min<long>(kChunk, frames - start));
      for (int i = 0; i < count; ++i)
        chunk[i] = amplitude * std::sin(2.0 * M_PI * 1000.0 * double(start + i) / fileRate);
      rms->ProcessTruePeakBlock(RMSMeter::kStereo, x, count, 1.0);
      rms->ProcessRMSBlock(RMSMeter::kStereo, RMSMeter::kUnweighted, x, count);
      rms->ProcessPeakBlock(RMSMeter::kStereo, x, count);
      loudness->ProcessPeakBlock(kStereo, true, x, count);
      loudness->ProcessLoudnessBlock(kStereo, true, x, count);
      dialog->ProcessPeakBlock(kStereo, true, x, count);
      dialog->ProcessLoudnessBlock(kStereo, true, x, count);
    }
  }
};

TEST(SampleRates, SetUpRefusesRatesOutsideTheSupportedRange)
{
  for (double rate : kRefusedRates) {
    SCOPED_TRACE(rate);
    EXPECT_FALSE(IsSupportedSampleRate(rate));
    Meters meters;
    EXPECT_FALSE(meters.rms->Init(10.0, 10000.0, rate));
    EXPECT_FALSE(meters.loudness->Init(rate));
    EXPECT_FALSE(meters.dialog->Init(rate, 3000.0));
    OverIndicator over;
    EXPECT_FALSE(over.Init(rate));
    BlockBuffer block;
    EXPECT_FALSE(block.Init(100.0, rate));
    EXPECT_EQ(block.mData, nullptr);

    // Nothing was allocated for the rate; whatever is fed, the windowed measures stay without value.
    EXPECT_EQ(meters.rms->mBuffer, nullptr);
    EXPECT_EQ(meters.loudness->mMomentary.mBuffer, nullptr);
    EXPECT_EQ(meters.loudness->mShortTerm.mBuffer, nullptr);
    EXPECT_EQ(meters.dialog->mShortTerm.mBuffer, nullptr);
    EXPECT_EQ(meters.dialog->mBlock.mData, nullptr);
    EXPECT_FALSE(meters.dialog->mGate.mEnabled);
    meters.rms->SetWindowLength(600.0);
    meters.rms->SetMeterMode(RMSMeter::kAES17);
    meters.FeedSine(rate, 0.5);
    EXPECT_EQ(meters.rms->mMeanSquare, 0.0);
    EXPECT_FALSE(meters.loudness->mMomentary.mHasValue);
    EXPECT_EQ(meters.loudness->mIntegrated.mLoudness, GatedIntegrator::kNoValue);
    EXPECT_FALSE(meters.dialog->mShortTerm.mHasValue);
    EXPECT_EQ(meters.dialog->mGate.mBlockCount, 0);
  }
  // A window whose length does not fit a sample count is refused as well.
  for (double sWindowMs : {kNaN, kInfinity, 1e12}) {
    DialogLoudnessMeter dialog;
    EXPECT_FALSE(dialog.Init(48000.0, sWindowMs)) << sWindowMs;
    EXPECT_EQ(dialog.mShortTerm.mBuffer, nullptr) << sWindowMs;
    RMSMeter rms;
    EXPECT_FALSE(rms.Init(10.0, sWindowMs, 48000.0)) << sWindowMs;
    EXPECT_EQ(rms.mCapacity, 0) << sWindowMs;
  }
}

// A meter that worked at one rate and is set up again at a refused one keeps nothing.
TEST(SampleRates, RefusedRateAfterASupportedOneEmptiesTheMeters)
{
  Meters meters;
  ASSERT_TRUE(meters.rms->Init(10.0, 10000.0, 48000.0));
  ASSERT_TRUE(meters.loudness->Init(48000.0));
  ASSERT_TRUE(meters.dialog->Init(48000.0, 3000.0));
  meters.FeedSine(48000.0, 0.5);
  ASSERT_TRUE(meters.loudness->mMomentary.mHasValue);
  EXPECT_FALSE(meters.rms->Init(10.0, 10000.0, 2e9));
  EXPECT_FALSE(meters.loudness->Init(2e9));
  EXPECT_FALSE(meters.dialog->Init(2e9, 3000.0));
  EXPECT_EQ(meters.rms->mSamplePeakMax, 0.0);
  EXPECT_FALSE(meters.loudness->mMomentary.mHasValue);
  EXPECT_EQ(meters.loudness->mRange.mWritePos, 0);
  EXPECT_FALSE(meters.dialog->mShortTerm.mHasValue);
  EXPECT_EQ(meters.dialog->mTruePeak[0].mMax, 0.0);
}

// At every rate hosts offer the meters set up and read a -20 dBFS tone as one.
TEST(SampleRates, HostRatesMeasure)
{
  const double amplitude = std::pow(10.0, -20.0 / 20.0);
  for (double rate : kHostRates) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(IsSupportedSampleRate(rate));
    Meters meters;
    ASSERT_TRUE(meters.rms->Init(10.0, 10000.0, rate));
    meters.rms->SetWindowLength(600.0);
    ASSERT_TRUE(meters.loudness->Init(rate));
    ASSERT_TRUE(meters.dialog->Init(rate, 3000.0));
    meters.FeedSine(rate, amplitude);
    // Stereo, as the standard's tone: -20 LUFS, within the K-weighting's warping at low rates.
    EXPECT_NEAR(PowerToLoudness(meters.loudness->mMomentary.mMeanSquare), -20.0, 0.3);
    EXPECT_NEAR(PowerToLoudness(meters.dialog->mMomentary.mMeanSquare), -20.0, 0.3);
    EXPECT_NEAR(AmplitudeToDb(std::sqrt(meters.rms->mMeanSquare)), -20.0, 0.1) << "two channels of -23 dB";
    EXPECT_NEAR(AmplitudeToDb(meters.loudness->mTruePeak[0].mMax), -20.0, 0.4)
        << "the interpolator overshoots a little";
    EXPECT_NEAR(AmplitudeToDb(meters.rms->mSamplePeakMax), -20.0, 0.1);
  }
}

}  // namespace
