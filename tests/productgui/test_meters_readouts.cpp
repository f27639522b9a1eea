// The bar meters, peak numbers, lamps and readouts of each mode, filled from the plug-in's own
// meter set by its GUI timer; the editor hooks that open, close and rescale the editor.
#include "tests/productgui/EditorModelFixture.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/ISVGImage.h"
#include "graphics/controls/ISVGCommandControls.h"
#include "product/MeterReadings.h"
#include "product/gui/BrelvoLayout.h"
#include "product/gui/BrelvoSkin.h"
#include "product/gui/ReadoutText.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Fixture helpers that write straight into the plug-in's current meter set, force one GUI tick,
// and read back the texts and values of the readout and meter controls.
struct MetersReadouts : EditorModelFixture
{
  // Current() is the meter set in use right now; tests change its fields directly and then call
  // Refresh so the GUI picks the new values up.
  MeterSet& Meters() { return *plug.Meters().Current(); }

  // One GUI tick with both refreshes due, as after a reset.
  void Refresh()
  {
    // Without the opened flag the timer leaves the texts alone: the never-opened case below keeps
    // "-144.0" after a tick.
    plug.SetGUIOpened(true);
    plug.HandOverFlag(Brelvo::kMetersDue) = true;
    plug.HandOverFlag(Brelvo::kReadoutsDue) = true;
    plug.OnGUITimer();
  }

  // Returns the texts of count readouts starting at index first, e.g. Readouts(6, 7) gives the
  // seven readouts 6 to 12.
  std::vector<std::string> Readouts(int first, int count)
  {
    std::vector<std::string> texts;
    // Readout i is read from ReadoutControl(2 * i), so neighbouring readouts sit two slots apart;
    // Readout() below uses the same mapping.
    for (int i = first; i < first + count; ++i) texts.push_back(TextOf(plug.ReadoutControl(2 * i)));
    return texts;
  }
  std::string Readout(int index) { return TextOf(plug.ReadoutControl(2 * index)); }
  // Each meter channel k has its peak number at kPeakTextSlot + k, next to its bar and lamp slots.
  std::string PeakNumber(int k) { return TextOf(plug.MeterControl(kPeakTextSlot + k)); }
  // Bars and lamps are read as the control's value, a fraction where 1.0 is a full bar or a lit
  // lamp.
  double ValueOf(int slot) { return Control(plug.MeterControl(slot))->mValue; }
};

using Texts = std::vector<std::string>;

}  // namespace

TEST(ReadoutText, FormatsFloorsValidityOffsetsAndZero)
{
  struct Case
  {
    bool offsetOn, valid;
    int decimals;
    double value, ref, floor;
    const char* text;
  };
  // Fields: offset on, valid, decimals, value, reference, floor, expected text. An invalid reading
  // gives "---". A value strictly below the floor or NaN gives "-inf", but a value equal to the
  // floor still prints, so -144 at floor -144 shows "-144.0". With the offset on, the reference is
  // subtracted: -24 - (-23) = "-1.0". Results that round to zero print without a minus sign:
  // -0.04, and -23.04 - (-23), give "0.0".
  const Case cases[] = {
      {false, false, 1, -20.0, 0.0, -70.0, "---"},  {true, true, 1, -75.0, -23.0, -70.0, "-inf"},
      {true, true, 1, -24.0, -23.0, -70.0, "-1.0"}, {false, true, 1, 0.0, 0.0, 0.0, "0.0"},
      {false, true, 0, 66.67, 0.0, 0.0, "67"},      {false, true, 1, -0.04, 0.0, -143.0, "0.0"},
      {false, true, 0, -0.4, 0.0, -143.0, "0"},     {true, true, 1, -23.04, -23.0, -70.0, "0.0"},
      {false, true, 1, -0.06, 0.0, -143.0, "-0.1"}, {false, true, 1, -144.0, 0.0, -144.0, "-144.0"},
      {false, true, 1, NAN, 0.0, -143.0, "-inf"},
  };
  for (const Case& c : cases) {
    char text[kReadoutTextSize];
    FormatReadout(text, c.offsetOn, c.valid, c.decimals, c.value, c.ref, c.floor);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  // Peak numbers start with a space unless they read "-inf", which only -144 dB gives here; -143.9
  // still prints.
  const std::pair<double, const char*> peaks[] = {{0.0, " 0.0"},      {-0.04, " 0.0"},  {14.0, " 14.0"},
                                                  {-12.34, " -12.3"}, {-144.0, "-inf"}, {-143.9, " -143.9"}};
  for (const auto& [db, expected] : peaks) {
    char text[kReadoutTextSize];
    FormatPeakNumber(text, db);
    EXPECT_STREQ(text, expected) << db;
  }
}

TEST_F(MetersReadouts, SilenceAfterAResetInEachMode)
{
  // Each row holds the mode, the index of its first readout and its texts after a reset. RMS uses
  // readouts 0 to 5, EBU 6 to 12 and DIAL 13 to 19, the same order as the output table further
  // down. Readings that need gated or integrated data show "---", plain levels show "-inf", and
  // RMS readout 2 sits exactly at its floor and prints "-144.0".
  const std::tuple<int, int, Texts> modes[] = {
      {kTypeRMS, 0, {"-inf", "-inf", "-144.0", "-inf", "-inf", "0.0"}},
      {kTypeEBU, 6, {"---", "-inf", "-inf", "-inf", "-inf", "-inf", "---"}},
      {kTypeDIAL, 13, {"---", "-inf", "-inf", "---", "---", "-inf", "---"}},
  };
  for (const auto& [type, first, texts] : modes) {
    SCOPED_TRACE(type);
    Set(kType, type);
    Refresh();
    EXPECT_EQ(Readouts(first, int(texts.size())), texts);
    // The dialogue mode has its own bars and lamps; RMS and EBU share the level ones.
    const int bar = type == kTypeDIAL ? kDialogueBarSlot : kLevelBarSlot;
    const int lamp = type == kTypeDIAL ? kDialogueLedSlot : kLevelLedSlot;
    for (int k = 0; k < kNumMeterChannels; ++k) {
      EXPECT_EQ(PeakNumber(k), "-inf");
      EXPECT_EQ(ValueOf(bar + k), 0.0);
      EXPECT_EQ(ValueOf(lamp + k), 0.0);
    }
  }
}

TEST_F(MetersReadouts, RMSLevelsAtTheFloorReadTheSameInEveryCalculationMode)
{
  // Silence, and a peak with no power behind it (a channel the weighting leaves out): the readouts
  // and the outputs of the RMS mode, whatever the calculation mode adds to measured levels.
  const std::tuple<double, Texts, std::vector<double>> signals[] = {
      {0.0, {"-inf", "-inf", "-144.0", "-inf", "-inf", "0.0"}, {-144.0, -144.0, -144.0, -144.0, -144.0, 0.0}},
      {0.5, {"-inf", "-inf", "-144.0", "-6.0", "-inf", "0.0"}, {-144.0, -144.0, -144.0, -6.0, -144.0, 0.0}},
  };
  // The output parameters are checked below, so writing them is switched on; kOutputWriteDue then
  // asks for a write on this tick.
  Set(kWriteAutomationData, 1);
  for (int mode : {0, 1, 2}) {
    Set(kRMSMeterMode, mode);
    for (const auto& [peak, texts, outputs] : signals) {
      SCOPED_TRACE(testing::Message() << brelvo_texts::kRMSModes[mode] << ", peak " << peak);
      // Only the sample peak is set, so just readout 3 moves: 20·log10(0.5) = -6.02 shows as
      // "-6.0". The output carries exactly -6.0, so it holds the rounded value. Levels at the
      // floor stay at -144 in every calculation mode.
      Meters().mRMS->mSamplePeakMax = peak;
      plug.HandOverFlag(Brelvo::kOutputWriteDue) = true;
      Refresh();
      EXPECT_EQ(Readouts(0, 6), texts);
      // The six RMS outputs are contiguous from kOutRMSIL, in readout order.
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(plug.GetParam(kOutRMSIL + i)->Value(), outputs[size_t(i)], 1e-9) << i;
    }
  }
}

TEST_F(MetersReadouts, Aes17AddsItsOffsetAfterRounding)
{
  Set(kRMSMeterMode, 1);
  Set(kWriteAutomationData, 1);
  Meters().mRMS->mIntegratedMeanSquare = 0.01;  // -20.0 dB
  plug.HandOverFlag(Brelvo::kOutputWriteDue) = true;
  Refresh();
  EXPECT_EQ(Readout(0), "-17.0");
  // The level is rounded to -20.0 first and then given 3.0103, so the output is -16.9897 and the
  // readout rounds that to "-17.0".
  EXPECT_NEAR(plug.GetParam(kOutRMSIL)->Value(), -20.0 + 3.0103, 1e-9);
}

TEST_F(MetersReadouts, ReadoutOutputAndMatchOfEachReadingAgree)
{
  // Every reading holds a value: each readout shows what its output parameter carries, and each
  // match command acts on that same level.
  MeterSet& meters = Meters();
  RMSMeter& rms = *meters.mRMS;
  DialogLoudnessMeter& dial = *meters.mDialog;
  // After the mode switch, which empties the meters.
  auto holdEveryReading = [&] {
    rms.mIntegratedMeanSquare = 0.01;
    rms.mMeanSquare = std::pow(10.0, -12.26 / 10.0);
    rms.mMeanSquareMax = 0.1;
    rms.mSamplePeakMax = AmplitudeOfDb(-3.04);
    rms.mTruePeak[2].mMax = AmplitudeOfDb(-2.96);
    // Both loudness front ends get the same short-term, momentary, true-peak and range values, so
    // EBU and DIAL readouts are filled alike.
    for (LoudnessFrontEnd* meter :
         {static_cast<LoudnessFrontEnd*>(meters.mLoudness), static_cast<LoudnessFrontEnd*>(meters.mDialog)}) {
      meter->mShortTerm.mMeanSquare = PowerOfLoudness(-20.04);
      meter->mShortTerm.mMax = PowerOfLoudness(-18.96);
      meter->mMomentary.mMeanSquare = PowerOfLoudness(-30.04);
      meter->mMomentary.mMax = PowerOfLoudness(-25.06);
      meter->mShortTerm.mHasValue = meter->mMomentary.mHasValue = 1;
      meter->mTruePeak[1].mMax = AmplitudeOfDb(-1.04);
      // A nonzero write position marks that the range holds a value; without one the range readout
      // shows "---".
      meter->mRange.mWritePos = 1;
      meter->mRange.mRange = 7.3;
    }
    meters.mLoudness->mIntegrated.mWritePos = 1;
    meters.mLoudness->mIntegrated.mLoudness = -22.96;
    dial.mGate.mWritePos = 1;
    dial.mGate.mSpeechMeanSquare = PowerOfLoudness(-24.0);
    // Two speech blocks out of three gives 66.67 %, printed with no decimals.
    dial.mGate.mBlockCount = 3;
    dial.mGate.mSpeechBlockCount = 2;
    dial.mDialogRange.mWritePos = 1;
    dial.mDialogRange.mRange = 5.2;
  };

  // The output parameter and the match command (0 for none) of each readout, by their captions.
  const int outputs[kNumReadouts] = {kOutRMSIL,     kOutRMSML,    kOutRMSMLMax,       kOutRMSPeakMax, kOutRMSTPMax,
                                     kOutRMSCrest,  kOutEBUIL,    kOutEBUSL,          kOutEBUSLMax,   kOutEBUML,
                                     kOutEBUMLMax,  kOutEBUTPMax, kOutEBULRA,         kOutDialIL,     kOutDialSL,
                                     kOutDialSLMax, kOutDialLRA,  kOutDialPercentage, kOutDialTPMax,  kOutDialNLRA};
  // A zero entry means the readout has no match command; the loop skips the match check for it.
  const int commands[kNumReadouts] = {kCmdMatchRMSIntegrated,
                                      0,
                                      kCmdMatchRMSMomentaryMax,
                                      kCmdMatchRMSPeak,
                                      kCmdMatchRMSTruePeak,
                                      0,
                                      kCmdMatchEBUIntegrated,
                                      0,
                                      kCmdMatchEBUShortTermMax,
                                      0,
                                      kCmdMatchEBUMomentaryMax,
                                      kCmdMatchEBUTruePeak,
                                      0,
                                      kCmdMatchDialIntegrated,
                                      0,
                                      kCmdMatchDialShortTermMax,
                                      0,
                                      0,
                                      kCmdMatchDialTruePeak,
                                      0};
  Set(kWriteAutomationData, 1);
  for (int type : {kTypeRMS, kTypeEBU, kTypeDIAL}) {
    Set(kType, type);
    // Called after each Set(kType), because switching the mode empties the meters.
    holdEveryReading();
    plug.HandOverFlag(Brelvo::kOutputWriteDue) = true;
    Refresh();
    for (int readout = 0; readout < kNumReadouts; ++readout) {
      if (ReadoutMode(readout) != type) continue;
      SCOPED_TRACE(ReadoutCaption(readout).Get());
      const double output = plug.GetParam(outputs[readout])->Value();
      char text[kReadoutTextSize];
      // The output is formatted with the offset off, as valid, and with a -1e9 floor so nothing
      // clamps; the percentage uses no decimals. The readout must equal this text exactly.
      FormatReadout(text, false, true, outputs[readout] == kOutDialPercentage ? 0 : 1, output, 0.0, -1e9);
      EXPECT_EQ(Readout(readout), text);
      const int command = commands[readout];
      if (!command) continue;
      // Each match command is resolved against the meter of the mode being shown.
      const MatchLevel level = type == kTypeRMS   ? MatchLevelOf(rms, command)
                               : type == kTypeEBU ? MatchLevelOf(*meters.mLoudness, command)
                                                  : MatchLevelOf(dial, command);
      EXPECT_TRUE(level.valid);
      EXPECT_NEAR(level.db, output, 1e-9);
    }
  }
}

TEST_F(MetersReadouts, ChannelPeaksAtFullScaleAndAbove)
{
  RMSMeter& rms = *Meters().mRMS;
  // Channel 0 peaks at 0 dB, channel 1 at +14 dB.
  rms.mPeak[0].mEnvelope = rms.mPeak[0].mMax = 1.0;
  rms.mPeak[1].mEnvelope = rms.mPeak[1].mMax = std::pow(10.0, 14.0 / 20.0);
  // Only channel 1's over value (0.7) lights its lamp; channel 2's 0.4 leaves its lamp dark, as do
  // channels without over values.
  rms.mOver[1].mValue = 0.7;
  rms.mOver[2].mValue = 0.4;
  Refresh();
  // 0 dB sits at 60/72 of the bar, while +14 dB fills it and is clipped to 1.0.
  EXPECT_NEAR(ValueOf(kLevelBarSlot), 60.0 / 72.0, 1e-12);
  EXPECT_EQ(PeakNumber(0), " 0.0");
  EXPECT_EQ(ValueOf(kLevelBarSlot + 1), 1.0);
  EXPECT_EQ(PeakNumber(1), " 14.0");
  EXPECT_EQ(ValueOf(kLevelLedSlot), 0.0);
  EXPECT_EQ(ValueOf(kLevelLedSlot + 1), 1.0);
  EXPECT_EQ(ValueOf(kLevelLedSlot + 2), 0.0);
}

TEST_F(MetersReadouts, LoudnessReadoutsWithOffsetsFloorsAndRanges)
{
  Set(kType, kTypeEBU);
  // With the offset on, the integrated -24.0 shows as "-1.0" in readout 6, as in the formatting
  // cases with a reference of -23.
  Set(kEBUOffset, 1);
  LoudnessMeter& ebu = *Meters().mLoudness;
  ebu.mIntegrated.mWritePos = 1;
  ebu.mIntegrated.mLoudness = -24.0;
  ebu.mShortTerm.mMeanSquare = 1e-9;  // -90.7 LUFS: below the floor, whatever the offset
  ebu.mRange.mWritePos = 1;
  // A valid zero range still prints "0.0" rather than "---" or "-inf".
  ebu.mRange.mRange = 0.0;
  ebu.mTruePeak[0].mMax = std::pow(10.0, -0.04 / 20.0);  // prints as 0.0, not -0.0
  Refresh();
  EXPECT_EQ(Readout(6), "-1.0");
  EXPECT_EQ(Readout(7), "-inf");
  // True peak is not shifted by the offset: -0.04 dB prints as "0.0".
  EXPECT_EQ(Readout(11), "0.0");
  EXPECT_EQ(Readout(12), "0.0");

  Set(kType, kTypeDIAL);
  DialogLoudnessMeter& dial = *Meters().mDialog;
  dial.mGate.mBlockCount = 3;
  dial.mGate.mSpeechBlockCount = 2;
  dial.mGate.mWritePos = 1;
  Refresh();
  EXPECT_EQ(Readout(17), "67");
  EXPECT_NE(Readout(13), "---");
  // After an hour of speech the gate's ring wraps: still values.
  dial.mGate.mWritePos = 0;
  dial.mGate.mWrapped = 1;
  Refresh();
  EXPECT_EQ(Readout(17), "67");
  EXPECT_NE(Readout(13), "---");
}

TEST_F(MetersReadouts, UnchangedTextsAreNotRedrawnAndNothingMovesBeforeTheFirstOpen)
{
  Meters().mRMS->mIntegratedMeanSquare = 0.01;
  // The timer runs without the editor ever being opened, so readout 0 keeps its initial "-144.0"
  // despite the new level.
  plug.HandOverFlag(Brelvo::kReadoutsDue) = true;
  plug.OnGUITimer();  // the editor was never opened
  EXPECT_EQ(Readout(0), "-144.0");

  Refresh();
  EXPECT_EQ(Readout(0), "-20.0");
  // After the texts are marked clean, a second tick with the same meter values must mark no
  // readout or peak number again.
  CleanAll();
  Refresh();
  for (int i = 0; i < kNumReadouts; ++i) EXPECT_FALSE(Control(plug.ReadoutControl(2 * i))->mDirty) << i;
  for (int k = 0; k < kNumMeterChannels; ++k) EXPECT_FALSE(Control(plug.MeterControl(kPeakTextSlot + k))->mDirty);
}

TEST_F(MetersReadouts, ReadersNeverSeeAMeterSetWhileItIsReplaced)
{
  plug.SetGUIOpened(true);
  std::atomic<bool> stop{false};
  std::thread gui([&] {
    while (!stop.load()) {
      // Both flags are set before every tick so each pass reads the meters while the main thread
      // replaces them.
      plug.HandOverFlag(Brelvo::kMetersDue) = plug.HandOverFlag(Brelvo::kReadoutsDue) = true;
      plug.OnGUITimer();
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Each Reset runs under the plug-in's mutex, and the sample rate alternates so every pass
    // replaces the meter set.
    WDL_MutexLock lock(&plug.mMutex);
    plug.SetSampleRate(i % 2 ? 44100.0 : 48000.0);
    plug.Reset();
  }
  stop = true;
  gui.join();
  // After 200 replacements at most three sets wait retired, so old sets do not pile up.
  EXPECT_LE(plug.Meters().RetiredCount(), 3);
}

TEST_F(MetersReadouts, FirstOpenAtTheStoredScaleAndLaterScalesAtTheFirstTick)
{
  plug.OnGUIClose();  // a close without an open changes nothing
  EXPECT_FALSE(plug.GUIOpened());
  Set(kGUIScale, 1.5);
  // The first open takes the stored 1.5: the base 616 by 352 becomes 924 by 528, and the 16-pixel
  // grip sits in the bottom-right corner.
  plug.OnGUIOpen();
  EXPECT_EQ(Gui()->Width(), 924);
  EXPECT_EQ(Gui()->Height(), 528);
  EXPECT_EQ(Control(0)->mRECT, IRECT(0, 0, 924, 528));
  EXPECT_EQ(plug.ResizeControl()->mRECT, IRECT(908, 512, 924, 528));

  plug.OnGUIClose();
  Set(kGUIScale, 1.25);
  plug.OnGUIOpen();  // a later open does not resize
  EXPECT_EQ(Gui()->Width(), 924);
  // The changed 1.25 is only applied at the next tick: 616 × 1.25 = 770 and 352 × 1.25 = 440.
  plug.OnGUITimer();
  EXPECT_EQ(Gui()->Width(), 770);
  EXPECT_EQ(Gui()->Height(), 440);
  EXPECT_EQ(plug.ResizeControl()->mRECT, IRECT(754, 424, 770, 440));
  // Text sizes follow the scale (base 12 at 1.25 is 15); the grip's image is not rescaled.
  bool sawTwelve = false;
  // Walks every shape of every skin image: the grip's shapes must keep scale 1.0, and size-12 text
  // must become 15 with its cached text dropped.
  for (int slot = 0; slot < plug.SkinImages().GetSize(); ++slot) {
    ISVGImage* image = plug.SkinImages().Get(slot);
    for (int l = 0; l < image->mLayers.GetSize(); ++l)
      for (int s = 0; s < image->mLayers.Get(l)->mShapes.GetSize(); ++s) {
        const ISVGShape* shape = image->mLayers.Get(l)->mShapes.Get(s);
        if (slot == kSkinResizeGrip) {
          EXPECT_EQ(shape->mScaleX, 1.0);
        } else if (shape->mFontSize == 12) {
          sawTwelve = true;
          EXPECT_EQ(shape->mIText.mSize, 15);
          EXPECT_EQ(shape->mIText.mCached, nullptr);
        }
      }
  }
  EXPECT_TRUE(sawTwelve);
}

TEST_F(MetersReadouts, RescaleWithoutKeptControlsChangesNothing)
{
  plug.SetGUIScalePair(2.0);
  const IRECT before = Control(0)->mRECT;
  // With 0 nothing moves; with 1 the root control takes the stored scale 2.0, i.e. 1232 by 704.
  plug.OnGUIRescale(0);
  EXPECT_EQ(Control(0)->mRECT, before);
  plug.OnGUIRescale(1);
  EXPECT_EQ(Control(0)->mRECT, IRECT(0, 0, 1232, 704));
}

TEST_F(MetersReadouts, GripDragResizesTheOpenEditorAtTheNextTick)
{
  plug.OnGUIOpen();
  IMouseMod mouse(true);
  plug.ResizeControl()->OnMouseDown(610, 345, &mouse);
  // Dragging 316 pixels right from 610 gives a scale of sqrt(1 + 316/616) ≈ 1.2300, so the editor
  // becomes int(757.7) = 757 by int(432.97) = 432.
  plug.ResizeControl()->OnMouseDrag(926, 345, 316, 0, &mouse);  // sqrt(1 + 316 / 616) = 1.23
  plug.ResizeControl()->OnMouseUp(926, 345, &mouse);
  plug.OnGUITimer();
  double scale = 0.0, scaleY = 0.0;
  plug.GUIScalePair(&scale, &scaleY);
  // Both axes get the same scale, so the aspect ratio is kept.
  EXPECT_EQ(scaleY, scale);
  EXPECT_NEAR(scale, std::sqrt(1.0 + 316.0 / 616.0), 1e-12);
  EXPECT_EQ(Gui()->Width(), int(616 * scale));
  EXPECT_EQ(Gui()->Height(), int(352 * scale));
  EXPECT_EQ(Control(0)->mRECT, IRECT(0, 0, int(616 * scale), int(352 * scale)));
  EXPECT_EQ(plug.ResizeControl()->mRECT,
            IRECT(int(616 * scale) - 16, int(352 * scale) - 16, int(616 * scale), int(352 * scale)));
}
