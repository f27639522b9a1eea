// A non-finite sample is measured as silence: one NaN or infinity in the middle of a programme
// leaves every meter reading exactly what it reads with a zero in its place, and so the
// programme's own readings.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/levels/RMSMeter.h"
#include "engine/levels/WeightingFilter.h"
#include "tests/engine/MinusTwentyThree.h"

namespace {

using minus23::Programme;

// One injected fault: the channel it lands on and the value written there, with a name that labels
// failures.
struct Fault
{
  const char* name;
  int channel;
  double value;
};
// NaN, +inf and -inf, split over both channels so that each channel's path meets at least one
// non-finite value.
const Fault kFaults[] = {{"NaN", 0, std::nan("")}, {"+inf", 1, HUGE_VAL}, {"-inf", 0, -HUGE_VAL}};

// Takes the programme by value, so the caller's copy stays clean; the faulty sample replaces the
// one at Size() / 2 on a single channel.
Programme WithMiddleSample(Programme programme, int channel, double value)
{
  programme.Channel(channel)[programme.Size() / 2] = value;
  return programme;
}

// Every result of the shared front end, and the given ones of the meter.
std::vector<double> Readings(const LoudnessFrontEnd& meter, std::vector<double> own)
{
  // Appends in a fixed order so that two vectors compare reading by reading; the meter's own
  // readings come first.
  own.insert(own.end(), {meter.mMomentary.mMeanSquare, meter.mMomentary.mMax, meter.mShortTerm.mMeanSquare,
                         meter.mShortTerm.mMax, meter.mRange.mRange});
  // Two channels, the stereo layout these programmes are fed in.
  for (int k = 0; k < 2; ++k)
    own.insert(own.end(), {meter.mTruePeak[k].mMax, meter.mTruePeak[k].mValue, meter.mPeak[k].mMax,
                           meter.mPeak[k].mEnvelope, meter.mOver[k].mValue});
  return own;
}

// Each fault gets a fresh pair of meters, faulty and zeroed, differing only in that one sample, so
// any difference in their readings comes from the non-finite value.
TEST(NonFiniteSamples, LoudnessMeterReadsTheProgramme)
{
  const Programme music = minus23::Music();
  for (const Fault& fault : kFaults) {
    LoudnessMeter faulty, zeroed;
    ASSERT_TRUE(faulty.Init(minus23::kRate));
    ASSERT_TRUE(zeroed.Init(minus23::kRate));
    minus23::Feed(faulty, WithMiddleSample(music, fault.channel, fault.value));
    minus23::Feed(zeroed, WithMiddleSample(music, fault.channel, 0.0));
    // Exact equality of doubles also fails if a NaN reached any reading, since NaN never equals
    // NaN.
    EXPECT_EQ(Readings(faulty, {faulty.mIntegrated.mLoudness}), Readings(zeroed, {zeroed.mIntegrated.mLoudness}))
        << fault.name;
    // The zeroed sample must not move the rounded integrated loudness off the programme's -23.
    EXPECT_EQ(RoundToTenth(faulty.mIntegrated.mLoudness), -23.0) << fault.name;
  }
}

TEST(NonFiniteSamples, DialogLoudnessMeterReadsTheProgramme)
{
  const Programme speech = minus23::Speech();
  // The middle-sample index is only meaningful on a non-empty programme.
  ASSERT_GT(speech.Size(), 0u);
  auto readings = [](const DialogLoudnessMeter& meter) {
    const DialogGate& gate = meter.mGate;
    // The block counts are cast to double so that gate decisions compare alongside the levels.
    return Readings(meter, {gate.mSpeechMeanSquare, double(gate.mBlockCount), double(gate.mSpeechBlockCount),
                            meter.mDialogRange.mRange});
  };
  for (const Fault& fault : kFaults) {
    DialogLoudnessMeter faulty, zeroed;
    ASSERT_TRUE(faulty.Init(minus23::kRate, 3000.0));
    ASSERT_TRUE(zeroed.Init(minus23::kRate, 3000.0));
    minus23::Feed(faulty, WithMiddleSample(speech, fault.channel, fault.value));
    minus23::Feed(zeroed, WithMiddleSample(speech, fault.channel, 0.0));
    EXPECT_EQ(readings(faulty), readings(zeroed)) << fault.name;
    EXPECT_EQ(RoundToTenth(PowerToLoudness(faulty.mGate.mSpeechMeanSquare)), -23.0) << fault.name;
  }
}

// The RMS meter behind "BS1770" weighting filters, driven as the audio callback drives it.
struct RMSRig
{
  RMSMeter meter;
  WeightingFilter filters[2];

  // Set up as in the callback: a 400 ms window in "SUM" mode, and one "BS1770" filter per channel.
  RMSRig()
  {
    meter.Init(10.0, 10000.0, minus23::kRate);
    meter.SetWindowLength(400.0);
    meter.SetMeterMode(RMSMeter::kSum);
    for (WeightingFilter& filter : filters) filter.Design(WeightingFilter::kBS1770, minus23::kRate);
  }
  void Feed(const Programme& programme)
  {
    for (size_t n = 0; n < programme.Size(); ++n) {
      const double l = programme.left[n], r = programme.right[n];
      // Peak and true peak see the raw samples and the RMS path sees the filtered ones, so a fault
      // passes through the filter state too; the four unused positions stay at zero.
      meter.ProcessPeak(RMSMeter::kStereo, l, r, 0.0, 0.0, 0.0, 0.0);
      meter.ProcessTruePeak(RMSMeter::kStereo, l, r, 0.0, 0.0, 0.0, 0.0, 1.0);
      meter.ProcessRMS(RMSMeter::kStereo, RMSMeter::kBS1770Weights, filters[0].Process(l), filters[1].Process(r), 0.0,
                       0.0, 0.0, 0.0);
    }
  }
  // Exact values for comparing faulty against zeroed.
  std::vector<double> Readings() const
  {
    std::vector<double> readings = {meter.mMeanSquare,    meter.mMeanSquareMax,   meter.mIntegratedMeanSquare,
                                    meter.mSamplePeakMax, meter.GetTruePeakMax(), meter.GetCrest()};
    for (int k = 0; k < 2; ++k) readings.insert(readings.end(), {meter.mPeak[k].mMax, meter.mOver[k].mValue});
    return readings;
  }
  // "ML" and "IL" as the readouts show them.
  std::vector<double> Levels() const
  {
    return {RoundToTenth(AmplitudeToDb(std::sqrt(meter.mMeanSquare))),
            RoundToTenth(AmplitudeToDb(std::sqrt(meter.mIntegratedMeanSquare)))};
  }
};

TEST(NonFiniteSamples, RMSMeterReadsTheProgramme)
{
  const Programme music = minus23::Music();
  RMSRig clean;
  clean.Feed(music);
  // Makes sure the clean integrated level is real programme and not the floor, so that matching it
  // proves something.
  ASSERT_GT(clean.Levels()[1], -40.0);
  for (const Fault& fault : kFaults) {
    RMSRig faulty, zeroed;
    faulty.Feed(WithMiddleSample(music, fault.channel, fault.value));
    zeroed.Feed(WithMiddleSample(music, fault.channel, 0.0));
    EXPECT_EQ(faulty.Readings(), zeroed.Readings()) << fault.name;
    EXPECT_EQ(faulty.Levels(), clean.Levels()) << fault.name;
  }
}

}  // namespace
