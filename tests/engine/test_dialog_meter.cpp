/*
 * Tests the dialog loudness meter by feeding a mono signal into chosen channels of a layout and
 * then reading its internal state directly: the speech gate, the dialog and overall loudness
 * ranges, the momentary and short-term windows, the 100 ms block buffer, and the peak and
 * true-peak meters. Feed calls ProcessPeak and then ProcessLoudness for each sample, and Init must
 * come before any feeding. A second Init empties every measure. The speech-gated mean is checked
 * against libebur128's integrated loudness. The gate runs at 32, 44.1 and 48 kHz but stays empty
 * at 88.2 and 96 kHz, while the other measures keep running.
 */
#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <vector>

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "tests/engine/GeneratedAudio.h"

namespace {

// Layout values passed to the meter; in the 5.1 layout, channel 3 is the LFE (see the surround
// test).
constexpr int kMono = 0, kStereo = 1, kFivePointOne = 4;

// The gate holds a value once its write position has moved or its ring has wrapped; after a full
// turn mWritePos is back at 0, so mWrapped is needed too.
bool GateHasValue(const DialogLoudnessMeter& meter)
{
  return meter.mGate.mWritePos > 0 || meter.mGate.mWrapped != 0;
}

// Feeds a mono signal to the given channels of a layout, in the audio callback's order.
void Feed(DialogLoudnessMeter& meter, int layout, const std::vector<float>& signal, unsigned channelMask,
          bool measure = true)
{
  for (float sample : signal) {
    double ch[6];
    // Bit k of channelMask selects channel k: 0b11 feeds channels 0 and 1, and 0b001000 feeds only
    // channel 3.
    for (int k = 0; k < 6; ++k) ch[k] = (channelMask >> k) & 1u ? sample : 0.0;
    // Peaks always get true, so they keep moving while `measure` is false and loudness is held.
    meter.ProcessPeak(layout, true, ch[0], ch[1], ch[2], ch[3], ch[4], ch[5]);
    meter.ProcessLoudness(layout, measure, ch[0], ch[1], ch[2], ch[3], ch[4], ch[5]);
  }
}

double ReferenceIntegratedLoudness(const std::vector<float>& signal, int rate)
{
  // A stereo state with the mono signal copied into both channels, matching a kStereo feed with
  // mask 0b11.
  ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_I);
  std::vector<float> interleaved(signal.size() * 2);
  for (size_t i = 0; i < signal.size(); ++i) interleaved[2 * i] = interleaved[2 * i + 1] = signal[i];
  ebur128_add_frames_float(state, interleaved.data(), signal.size());
  double loudness = 0.0;
  ebur128_loudness_global(state, &loudness);
  ebur128_destroy(&state);
  return loudness;
}

TEST(DialogLoudnessMeter, SpeechGatedLoudnessOfSpeechMatchesIntegratedLoudness)
{
  for (int rate : {32000, 44100, 48000}) {
    const auto& speech = generated::Speech(rate);
    ASSERT_FALSE(speech.empty());
    DialogLoudnessMeter meter;
    ASSERT_TRUE(meter.Init(rate, 3000.0));
    Feed(meter, kStereo, speech, 0b11);
    ASSERT_TRUE(GateHasValue(meter)) << rate;
    // Share of all decided blocks that the gate judged to be speech.
    const double share = double(meter.mGate.mSpeechBlockCount) / meter.mGate.mBlockCount;
    // The first 21 blocks (the detector's latency) are decided on silence.
    EXPECT_GE(share, 0.9 * (meter.mGate.mBlockCount - 21) / meter.mGate.mBlockCount) << rate;
    const double reference = ReferenceIntegratedLoudness(speech, rate);
    // Speech is nearly the whole signal, so the speech-only mean square in LUFS must land within
    // 0.5 LU of the whole-signal integrated loudness.
    EXPECT_NEAR(PowerToLoudness(meter.mGate.mSpeechMeanSquare), reference, 0.5) << rate;
    EXPECT_TRUE(meter.mDialogRange.mWritePos > 0) << "speech blocks reach the speech range";
    EXPECT_GT(meter.mDialogRange.mRange, 0.0);
  }
}

TEST(DialogLoudnessMeter, WithoutGateAtOtherRatesTheRestStillMeasures)
{
  for (double rate : {88200.0, 96000.0}) {
    DialogLoudnessMeter meter;
    EXPECT_TRUE(meter.Init(rate, 3000.0)) << rate;
    Feed(meter, kStereo, generated::Sine(int(rate), 5.0, 997.0, 0.5f), 0b11);
    // Above 48 kHz the gate, and with it the dialog range, stay empty.
    EXPECT_FALSE(GateHasValue(meter)) << rate;
    EXPECT_EQ(meter.mGate.mBlockCount, 0) << rate;
    EXPECT_EQ(meter.mDialogRange.mWritePos, 0) << rate;
    EXPECT_TRUE(meter.mShortTerm.mHasValue) << rate;
    EXPECT_GT(meter.mRange.mWritePos, 0) << rate;
    // The sine's amplitude is 0.5, so both peak meters must come close to it.
    EXPECT_GT(meter.mTruePeak[0].mMax, 0.49) << rate;
    EXPECT_GT(meter.mPeak[1].mMax, 0.49) << rate;
  }
}

struct WindowCase
{
  double sWindowMs;
  int length;
  int hop;
};

TEST(DialogLoudnessMeter, SWindowLengthAndHop)
{
  // At 48 kHz the S-window length is sWindowMs × 48 samples, so 3000 ms gives 144000 and 99999 ms
  // gives 4799952, while the block and momentary hop stay at 4800 (100 ms).
  const WindowCase cases[] = {
      {3000.0, 144000, 4799}, {2000.0, 96000, 4800}, {1000.0, 48000, 4799},
      {100.0, 4800, 4800},    {10.0, 480, 4800},     {99999.0, 4799952, 4799},
  };
  for (const WindowCase& c : cases) {
    DialogLoudnessMeter meter;
    ASSERT_TRUE(meter.Init(48000.0, c.sWindowMs));
    EXPECT_EQ(meter.mShortTerm.mLength, c.length) << c.sWindowMs;
    EXPECT_EQ(meter.mShortTerm.mHopLength, c.hop) << c.sWindowMs;
    EXPECT_EQ(meter.mBlock.mLength, 4800);
    EXPECT_EQ(meter.mMomentary.mHopLength, 4800);
  }
  // The gate's ring and both ranges hold an hour of 100 ms values; only the range of all
  // S-window values has a relative gate.
  DialogLoudnessMeter meter;
  ASSERT_TRUE(meter.Init(44100.0, 3000.0));
  // 36000 = 3600 s / 0.1 s; 4410 samples is 100 ms at 44.1 kHz.
  EXPECT_EQ(meter.mGate.mCapacity, 36000);
  EXPECT_EQ(meter.mGate.mBlockLength, 4410);
  for (const LoudnessRange* range : {&meter.mRange, &meter.mDialogRange}) {
    EXPECT_EQ(range->mCapacity, 36000);
    EXPECT_EQ(range->mAbsoluteGate, -70.0);
    EXPECT_EQ(range->mLowPercent, 10.0);
    EXPECT_EQ(range->mHighPercent, 95.0);
  }
  EXPECT_EQ(meter.mRange.mRelativeGate, -20.0);
  EXPECT_EQ(meter.mDialogRange.mRelativeGate, -144.0);
}

TEST(DialogLoudnessMeter, SurroundLfeReachesTheDetectorButNotTheLoudness)
{
  DialogLoudnessMeter meter;
  ASSERT_TRUE(meter.Init(48000.0, 3000.0));
  const auto lfe = generated::Sine(48000, 0.05, 60.0, 0.6f);
  Feed(meter, kFivePointOne, lfe, 0b001000);  // channel 3 of "5.1" is the LFE
  // A signal on the LFE alone arrives in the block buffer at a sixth of its value, so the LFE
  // reaches the speech detector.
  for (size_t i = 0; i < lfe.size(); ++i) ASSERT_FLOAT_EQ(meter.mBlock.mData[i], float(lfe[i] / 6.0)) << i;
  // All six channels each pass their own filter pair once; the LFE weighs 0.
  const auto tone = generated::Sine(48000, 0.5, 997.0, 0.5f);
  Feed(meter, kFivePointOne, tone, 0b001000);
  // The LFE weighs 0 in the loudness, so the momentary power stays near zero.
  EXPECT_LT(meter.mMomentary.mMeanSquare, 1e-20);
  // Mask 0b110000 drives channels 4 and 5, the surrounds.
  Feed(meter, kFivePointOne, tone, 0b110000);
  EXPECT_GT(PowerToLoudness(meter.mMomentary.mMeanSquare), -12.0) << "surrounds weigh 1.41 each";
  // Channel 5's K-weighting high-pass state has moved, so that channel was filtered.
  EXPECT_GT(meter.mKHighPass[5].mY1 * meter.mKHighPass[5].mY1, 0.0);
}

TEST(DialogLoudnessMeter, MeasureOffHoldsTheBlockWhereItStopped)
{
  DialogLoudnessMeter meter;
  ASSERT_TRUE(meter.Init(48000.0, 3000.0));
  const std::vector<float> part(1000, 0.25f);
  Feed(meter, kMono, part, 0b1);
  Feed(meter, kMono, std::vector<float>(10000, 0.75f), 0b1, false);
  // 1000 samples went in while measuring; the 10000 fed with measure off left the block position
  // there.
  EXPECT_EQ(meter.mBlock.mWritePos, 1000);
  EXPECT_EQ(meter.mGate.mBlockCount, 0);
  EXPECT_FALSE(meter.mMomentary.mHasValue);
  EXPECT_GT(meter.mPeak[0].mMax, 0.7) << "peaks keep moving";
  // 1000 + 3800 = 4800 completes the first block, so the gate counts one block and the block
  // position wraps to 0.
  Feed(meter, kMono, std::vector<float>(3800, 0.5f), 0b1);
  EXPECT_EQ(meter.mGate.mBlockCount, 1);
  EXPECT_EQ(meter.mBlock.mWritePos, 0);
}

TEST(DialogLoudnessMeter, NewSWindowEmptiesEveryMeasure)
{
  const auto& speech = generated::Speech(48000);
  ASSERT_FALSE(speech.empty());
  DialogLoudnessMeter meter;
  ASSERT_TRUE(meter.Init(48000.0, 3000.0));
  Feed(meter, kStereo, speech, 0b11);
  ASSERT_TRUE(GateHasValue(meter));
  ASSERT_GT(meter.mRange.mWritePos, 0);
  // Re-initialising with another S window clears every measure; the new 1000 ms window is 48000
  // samples long.
  ASSERT_TRUE(meter.Init(48000.0, 1000.0));
  EXPECT_FALSE(GateHasValue(meter));
  EXPECT_EQ(meter.mGate.mBlockCount, 0);
  EXPECT_EQ(meter.mGate.mSpeechMeanSquare, 0.0);
  EXPECT_EQ(meter.mRange.mWritePos, 0);
  EXPECT_EQ(meter.mDialogRange.mWritePos, 0);
  EXPECT_FALSE(meter.mShortTerm.mHasValue);
  EXPECT_EQ(meter.mShortTerm.mLength, 48000);
  EXPECT_EQ(meter.mTruePeak[0].mMax, 0.0);
}

// Each decision pairs with the momentary power 21 blocks older, every block counts. After
// construction the first 21 decisions pair with the delay line's zeros; after a reset in the
// middle of a programme, with the last 21 powers from before it.
TEST(DialogLoudnessMeter, FirstDecisionsPairWithTheDelayLinesContents)
{
  constexpr int kBlock = 4800, kDelay = 21;
  const auto& speech = generated::Speech(48000);
  ASSERT_FALSE(speech.empty());
  // Only whole 4800-sample blocks are fed; any remainder is dropped.
  const int blocks = static_cast<int>(speech.size() / kBlock);
  DialogLoudnessMeter meter;
  ASSERT_TRUE(meter.Init(48000.0, 3000.0));
  std::vector<double> powers[2];  // momentary power at the end of each block of each run
  for (int run = 0; run < 2; ++run) {
    // ResetLoudness clears the gate but not the momentary delay line, so run 1 pairs with run 0's
    // last powers.
    if (run == 1) meter.ResetLoudness();
    const DialogGate& gate = meter.mGate;
    int earlySpeech = 0;
    for (int b = 0; b < blocks; ++b) {
      // The gate writes to the ring only when it stores a value, so an unmoved position means
      // nothing was stored for this block.
      const int stored = gate.mWritePos;
      Feed(meter, kStereo, std::vector<float>(speech.begin() + b * kBlock, speech.begin() + (b + 1) * kBlock), 0b11);
      powers[run].push_back(meter.mMomentary.mMeanSquare);
      if (gate.mWritePos == stored) continue;
      // Example: in run 1, block 0 pairs with powers[0][blocks - 21] and block 20 with
      // powers[0][blocks - 1].
      const double paired = b >= kDelay ? powers[run][b - kDelay] : run == 0 ? 0.0 : powers[0][blocks - kDelay + b];
      ASSERT_EQ(gate.mRing[stored], paired) << "run " << run << ", block " << b;
      earlySpeech += b < kDelay;
    }
    EXPECT_GT(earlySpeech, 0) << "speech decisions within the first 21 blocks: " << run;
    // Every fed block is counted, speech or not.
    EXPECT_EQ(gate.mBlockCount, blocks) << run;
  }
}

}  // namespace
