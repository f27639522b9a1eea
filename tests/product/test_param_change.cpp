// Parameter reactions, the match commands, the scale commands and "Save as Default".

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "tests/product/BrelvoTestSupport.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Leaves a measurement in the RMS meter and clears the hand-over flags, so a reset shows.
void MeasureSomething(TestBrelvo& plug)
{
  plug.RMS().mSamplePeakMax = 0.5;
  plug.HandOverFlag(Brelvo::kMetersDue) = plug.HandOverFlag(Brelvo::kReadoutsDue) = false;
}

bool WasReset(TestBrelvo& plug)
{
  return plug.RMS().mSamplePeakMax == 0.0 && plug.HandOverFlag(Brelvo::kMetersDue) &&
         plug.HandOverFlag(Brelvo::kReadoutsDue);
}

struct ReactionCase
{
  int index;
  double value;
  bool resets;
};

const ReactionCase kReactionCases[] = {
    {kType, 1, true},
    {kRMSChannelConfig, 3, true},
    {kRMSGain, 3.5, true},
    {kRMSRefLevel, -20.0, false},
    {kRMSOffset, 1, false},
    {kRMSMeterMode, 2, true},
    {kRMSWindow, 300.0, true},
    {kRMSWeighting, 2, true},
    {kEBUChannelConfig, 4, true},
    {kEBUGain, -3.0, true},
    {kEBURefLevel, -16.0, false},
    {kEBUOffset, 1, false},
    {kDialChannelConfig, 0, true},
    {kDialGain, 2.0, true},
    {kDialRefLevel, -20.0, false},
    {kDialOffset, 1, false},
    {kDialSWindow, 2000.0, true},
    {kSync, 1, false},
    {kWriteAutomationData, 1, false},
    {kEnableTruePeak, 0, false},
    {kToggleTooltips, 0, false},
    {kGUILayout, 0, false},
    {kOutRMSIL, -10.0, false},
    {kOutEBULRA, 5.0, false},
};

}  // namespace

TEST(ParamChange, AChangedValueReactsAndTheSameValueDoesNothing)
{
  ScopedDataHome home;
  TestBrelvo plug;
  for (const ReactionCase& c : kReactionCases) {
    SCOPED_TRACE(kParamSpecs[c.index].name);
    MeasureSomething(plug);
    plug.SetFromHost(c.index, c.value);
    EXPECT_EQ(WasReset(plug), c.resets);

    MeasureSomething(plug);
    plug.SetFromHost(c.index, c.value);
    EXPECT_FALSE(WasReset(plug));
  }
  // The mirrors took the values.
  const std::pair<int, double> expected[] = {{kType, 1},
                                             {kRMSChannelConfig, 3},
                                             {kRMSGain, 3.5},
                                             {kRMSRefLevel, -20.0},
                                             {kRMSMeterMode, 2},
                                             {kRMSWindow, 300.0},
                                             {kRMSWeighting, 2},
                                             {kEBUChannelConfig, 4},
                                             {kEBUOffset, 1},
                                             {kDialChannelConfig, 0},
                                             {kDialSWindow, 2000.0},
                                             {kSync, 1},
                                             {kWriteAutomationData, 1},
                                             {kEnableTruePeak, 0},
                                             {kToggleTooltips, 0}};
  for (const auto& [index, value] : expected) EXPECT_EQ(plug.ParamMirror(index), value) << kParamSpecs[index].name;
  EXPECT_EQ(plug.ChannelWeighting(5).mType, 2);
  EXPECT_EQ(plug.RMS().mWindowMs, 300.0);
}

TEST(ParamChange, WindowsResetAndTheirSpecialRules)
{
  ScopedDataHome home;
  TestBrelvo plug;

  // "AES17" forces 600 ms; a window change under it still resets; leaving it restores the window.
  plug.SetFromHost(kRMSWindow, 100.0);
  plug.SetFromHost(kRMSMeterMode, 1);
  EXPECT_EQ(plug.RMS().mWindowMs, 600.0);
  MeasureSomething(plug);
  plug.SetFromHost(kRMSWindow, 200.0);
  EXPECT_EQ(plug.RMS().mWindowMs, 600.0);
  EXPECT_TRUE(WasReset(plug));
  plug.SetSampleRate(48000.0);  // a rebuilt meter is forced the same way
  plug.Reset();
  EXPECT_EQ(plug.RMS().mWindowMs, 600.0);
  EXPECT_EQ(plug.RMS().mSampleRate, 48000.0);
  plug.SetFromHost(kRMSMeterMode, 0);
  EXPECT_EQ(plug.RMS().mWindowMs, 200.0);

  // "Dial S-Window" counts whole milliseconds.
  plug.SetFromHost(kDialSWindow, 2500.7);
  EXPECT_EQ(plug.ParamMirror(kDialSWindow), 2500.0);
  MeasureSomething(plug);
  plug.SetFromHost(kDialSWindow, 2500.2);
  EXPECT_FALSE(WasReset(plug));

  // "Reset" acts on 1 only; "GUI Scale" asks for a resize.
  MeasureSomething(plug);
  plug.SetFromHost(kReset, 0);
  EXPECT_FALSE(WasReset(plug));
  plug.SetFromHost(kReset, 1);
  EXPECT_TRUE(WasReset(plug));
  MeasureSomething(plug);
  plug.SetFromHost(kReset, 1);  // acts on the value, not on a change
  EXPECT_TRUE(WasReset(plug));
  plug.SetFromHost(kGUIScale, 1.5);
  double scaleX = 0.0, scaleY = 0.0;
  plug.GUIScalePair(&scaleX, &scaleY);
  EXPECT_EQ(scaleX, 1.5);
  EXPECT_EQ(scaleY, 1.5);
  EXPECT_TRUE(plug.HandOverFlag(Brelvo::kResizePending));
  plug.HandOverFlag(Brelvo::kResizePending) = false;
  plug.SetFromHost(kGUIScale, 1.5);
  EXPECT_FALSE(plug.HandOverFlag(Brelvo::kResizePending));

  // Indices that are neither parameters nor commands do nothing: the gaps around the commands.
  MeasureSomething(plug);
  for (int index :
       {-1, int(kNumParams), kCmdMatchRMSIntegrated - 1, kCmdResetScale + 1, kCmdSaveDefaultPreset + 1, 1000})
    plug.OnParamChange(index);
  EXPECT_FALSE(WasReset(plug));
}

TEST(ParamChange, HostValuesAreTakenToTheStep)
{
  // The host sends normalised values; the round trip must not make 3000 ms 2999 ms, and a host
  // echoing the current value back must change nothing.
  ScopedDataHome home;
  TestBrelvo plug;
  ASSERT_EQ(plug.Initialize(nullptr, nullptr), AAX_SUCCESS);
  auto hostSets = [&plug](int index, double normalized) {
    const std::string id = std::to_string(index + 1);
    return plug.UpdateParameterNormalizedValue(id.c_str(), normalized);
  };
  for (double ms : {3000.0, 10000.0, 2500.0, 99999.0, 10.0}) {
    hostSets(kDialSWindow, plug.GetParam(kDialSWindow)->ToNormalized(ms));
    EXPECT_EQ(plug.ParamMirror(kDialSWindow), ms);
    EXPECT_EQ(plug.GetParam(kDialSWindow)->Value(), ms);
  }
  hostSets(kDialSWindow, plug.GetParam(kDialSWindow)->ToNormalized(2500.7));
  EXPECT_EQ(plug.ParamMirror(kDialSWindow), 2500.0);  // still whole milliseconds, truncated

  // A factory preset with a window of 3000 ms, then the host echoes every value back.
  int preset = 0;
  while (std::string(plug.GetPresetName(preset)) != "TASA Leq(M)") ++preset;
  ASSERT_TRUE(plug.RestorePreset(preset));
  for (int index : {kRMSWindow, kDialSWindow, kRMSGain, kRMSRefLevel, kType, kRMSWeighting}) {
    SCOPED_TRACE(kParamSpecs[index].name);
    MeasureSomething(plug);
    const double before = plug.GetParam(index)->Value();
    hostSets(index, plug.GetParam(index)->GetNormalized());
    EXPECT_EQ(plug.GetParam(index)->Value(), before);
    EXPECT_FALSE(WasReset(plug));
  }
  EXPECT_EQ(plug.ParamMirror(kRMSWindow), 3000.0);

  // A NaN from the host leaves the parameter, the host's own parameter and the meters as they were.
  MeasureSomething(plug);
  const double gain = plug.GetParam(kRMSGain)->Value();
  double hostValue = 0.0;
  plug.GetParameterNormalizedValue("7", &hostValue);
  hostSets(kRMSGain, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(plug.GetParam(kRMSGain)->Value(), gain);
  double hostAfter = -1.0;
  plug.GetParameterNormalizedValue("7", &hostAfter);
  EXPECT_EQ(hostAfter, hostValue);
  EXPECT_FALSE(WasReset(plug));
}

TEST(MatchCommands, GainMatchesTheReference)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.mTestMouseDown = true;

  // Integrated level -24.3 dBFS, reference -18, gain 0: the gain becomes 6.3 dB and the meters restart.
  plug.RMS().mIntegratedMeanSquare = std::pow(10.0, -24.3 / 10.0);
  plug.OnParamChange(kCmdMatchRMSIntegrated);
  EXPECT_NEAR(plug.ParamMirror(kRMSGain), 6.3, 1e-9);
  EXPECT_NEAR(plug.GetParam(kRMSGain)->Value(), 6.3, 1e-9);
  EXPECT_EQ(plug.RMS().mIntegratedMeanSquare, 0.0);
  bool informed = false;
  for (const auto& [index, normalized] : plug.TakeInformed())
    informed = informed || (index == kRMSGain && std::fabs(normalized - (6.3 + 60.0) / 120.0) < 1e-9);
  EXPECT_TRUE(informed);

  // A match beyond +60 dB stops at 60 in the member and in the parameter.
  plug.SetFromHost(kRMSRefLevel, 0.0);
  plug.RMS().mSamplePeakMax = std::pow(10.0, -100.0 / 20.0);
  plug.OnParamChange(kCmdMatchRMSPeak);
  EXPECT_EQ(plug.ParamMirror(kRMSGain), 60.0);
  EXPECT_NEAR(plug.GetParam(kRMSGain)->Value(), 60.0, 1e-9);

  // EBU short-term maximum of -20.04 LUFS counts as -20.0; reference -23.
  plug.Loudness().mShortTerm.mMax = std::exp((-20.04 + 0.691) / 4.342944819);
  plug.Loudness().mShortTerm.mHasValue = 1;
  plug.OnParamChange(kCmdMatchEBUShortTermMax);
  EXPECT_NEAR(plug.ParamMirror(kEBUGain), -3.0, 1e-9);

  // The dialogue true peak is not rounded.
  plug.Dialog().mTruePeak[2].mMax = std::pow(10.0, -1.04 / 20.0);
  plug.OnParamChange(kCmdMatchDialTruePeak);
  EXPECT_NEAR(plug.ParamMirror(kDialGain), -24.0 + 1.04, 1e-9);
}

namespace {

struct MatchCase
{
  int command;    // the command the match button sends
  int gainIndex;  // the gain it sets
  double gain;    // reference minus the one measure set below
  void (*measure)(TestBrelvo&);
};

// Each case sets only the measure its command reads, so a command reading another one finds no
// value and changes nothing. References: -18 dBFS, -23 LUFS, -24 LKFS.
const MatchCase kMatchCases[] = {
    {kCmdMatchRMSIntegrated, kRMSGain, 6.3,
     [](TestBrelvo& p) { p.RMS().mIntegratedMeanSquare = std::pow(10.0, -24.3 / 10.0); }},
    {kCmdMatchRMSMomentaryMax, kRMSGain, 12.0,
     [](TestBrelvo& p) { p.RMS().mMeanSquareMax = std::pow(10.0, -30.0 / 10.0); }},
    {kCmdMatchRMSPeak, kRMSGain, -12.0, [](TestBrelvo& p) { p.RMS().mSamplePeakMax = AmplitudeOfDb(-6.0); }},
    {kCmdMatchRMSTruePeak, kRMSGain, -15.0, [](TestBrelvo& p) { p.RMS().mTruePeak[4].mMax = AmplitudeOfDb(-3.04); }},
    {kCmdMatchEBUIntegrated, kEBUGain, 7.0,
     [](TestBrelvo& p) {
       p.Loudness().mIntegrated.mLoudness = -29.96;
       p.Loudness().mIntegrated.mWritePos = 1;
     }},
    {kCmdMatchEBUShortTermMax, kEBUGain, -3.0,
     [](TestBrelvo& p) {
       p.Loudness().mShortTerm.mMax = PowerOfLoudness(-20.0);
       p.Loudness().mShortTerm.mHasValue = 1;
     }},
    {kCmdMatchEBUMomentaryMax, kEBUGain, 10.0,
     [](TestBrelvo& p) {
       p.Loudness().mMomentary.mMax = PowerOfLoudness(-33.0);
       p.Loudness().mMomentary.mHasValue = 1;
     }},
    {kCmdMatchEBUTruePeak, kEBUGain, -21.96,
     [](TestBrelvo& p) { p.Loudness().mTruePeak[5].mMax = AmplitudeOfDb(-1.04); }},
    {kCmdMatchDialIntegrated, kDialGain, 6.0,
     [](TestBrelvo& p) {
       p.Dialog().mGate.mSpeechMeanSquare = PowerOfLoudness(-30.0);
       p.Dialog().mGate.mWritePos = 1;
     }},
    {kCmdMatchDialShortTermMax, kDialGain, -4.0,
     [](TestBrelvo& p) {
       p.Dialog().mShortTerm.mMax = PowerOfLoudness(-20.0);
       p.Dialog().mShortTerm.mHasValue = 1;
     }},
    {kCmdMatchDialMomentaryMax, kDialGain, 16.0,
     [](TestBrelvo& p) {
       p.Dialog().mMomentary.mMax = PowerOfLoudness(-40.0);
       p.Dialog().mMomentary.mHasValue = 1;
     }},
    {kCmdMatchDialTruePeak, kDialGain, -21.5,
     [](TestBrelvo& p) { p.Dialog().mTruePeak[0].mMax = AmplitudeOfDb(-2.5); }},
};

}  // namespace

TEST(MatchCommands, EachCommandMatchesItsOwnMeasure)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.mTestMouseDown = true;
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(c.command);
    for (int gain : {kRMSGain, kEBUGain, kDialGain}) plug.SetFromHost(gain, 0.0);
    plug.SetFromHost(kReset, 1);  // no measure left from the case before
    plug.SetFromHost(kReset, 0);
    c.measure(plug);
    plug.OnParamChange(c.command);
    for (int gain : {kRMSGain, kEBUGain, kDialGain})
      EXPECT_NEAR(plug.GetParam(gain)->Value(), gain == c.gainIndex ? c.gain : 0.0, 1e-9) << kParamSpecs[gain].name;
  }
  // "AES17" adds its offset to a valid RMS level: -24.3 + 3.0103 dB against -18.
  plug.SetFromHost(kRMSGain, 0.0);
  plug.SetFromHost(kRMSMeterMode, 1);
  kMatchCases[0].measure(plug);
  plug.OnParamChange(kCmdMatchRMSIntegrated);
  EXPECT_NEAR(plug.ParamMirror(kRMSGain), 6.3 - 3.0103, 1e-4);
}

// A match after a host thread set the gain, before the editor's tick showed it: the gain the
// meters use is the one the parameter, its control and the host hold, even when the match gives
// the value the control still shows.
TEST(MatchCommands, AfterAHostSetTheMemberFollowsTheParameter)
{
  ScopedDataHome home;
  TestBrelvo plug;
  ASSERT_EQ(plug.EffectInit(), AAX_SUCCESS);
  plug.mTestMouseDown = true;
  auto* gui = static_cast<IGraphics*>(plug.GetGUI());
  const IParam* gain = plug.GetParam(kRMSGain);
  // Peak -15 dBFS against the reference -18: -3 dB.
  plug.RMS().mSamplePeakMax = AmplitudeOfDb(-15.0);
  plug.OnParamChange(kCmdMatchRMSPeak);
  gui->OnGUITimerTick();
  std::thread([&] { plug.UpdateParameterNormalizedValue("7", gain->ToNormalized(10.0)); }).join();
  // Peak -5 dBFS measured with +10 dB: -3 dB again.
  plug.RMS().mSamplePeakMax = AmplitudeOfDb(-5.0);
  plug.TakeInformed();
  plug.OnParamChange(kCmdMatchRMSPeak);
  gui->OnGUITimerTick();

  EXPECT_NEAR(gain->Value(), -3.0, 1e-9);
  EXPECT_EQ(plug.ParamMirror(kRMSGain), gain->Value());
  double lastInformed = -1.0;
  for (const auto& [index, normalized] : plug.TakeInformed())
    if (index == kRMSGain) lastInformed = normalized;
  EXPECT_NEAR(lastInformed, gain->GetNormalized(), 1e-12);
  for (int i = 0; i < gui->GetNControls(); ++i) {
    if (gui->GetControl(i)->mParamIdx == kRMSGain) {
      EXPECT_NEAR(gui->GetControl(i)->GetValue(), gain->GetNormalized(), 1e-12);
    }
  }
}

TEST(MatchCommands, InvalidMeasuresOrNoClickChangeNothing)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.mTestMouseDown = true;

  // Nothing measured yet, in every calculation mode: "AES17" adds its offset only to a valid level.
  for (int mode : {0, 1, 2}) {
    plug.SetFromHost(kRMSMeterMode, mode);
    for (int command = kCmdMatchRMSIntegrated; command <= kCmdMatchDialTruePeak; ++command) {
      plug.HandOverFlag(Brelvo::kMetersDue) = false;
      plug.OnParamChange(command);
      EXPECT_FALSE(plug.HandOverFlag(Brelvo::kMetersDue)) << "command " << command << " mode " << mode;
    }
  }
  const std::pair<int, double> expected[] = {{kRMSGain, 0.0}, {kEBUGain, 0.0}, {kDialGain, 0.0}};
  for (const auto& [index, value] : expected) EXPECT_EQ(plug.ParamMirror(index), value) << kParamSpecs[index].name;

  // An integrated loudness of -70.0 is no value; -69.9 is.
  plug.Loudness().mIntegrated.mLoudness = -70.0;
  plug.Loudness().mIntegrated.mWritePos = 1;
  plug.OnParamChange(kCmdMatchEBUIntegrated);
  EXPECT_EQ(plug.ParamMirror(kEBUGain), 0.0);
  plug.Loudness().mIntegrated.mLoudness = -69.9;
  plug.Loudness().mIntegrated.mWritePos = 1;
  plug.OnParamChange(kCmdMatchEBUIntegrated);
  EXPECT_NEAR(plug.ParamMirror(kEBUGain), 46.9, 1e-9);

  // Without a held mouse button the command does nothing.
  plug.mTestMouseDown = false;
  plug.RMS().mIntegratedMeanSquare = 0.01;
  plug.OnParamChange(kCmdMatchRMSIntegrated);
  EXPECT_EQ(plug.ParamMirror(kRMSGain), 0.0);
}

TEST(ScaleCommands, ResetAndDrag)
{
  ScopedDataHome home;
  TestBrelvo plug;

  struct DragCase
  {
    double dx, dy, expected;
  };
  const DragCase drags[] = {
      {61.0, 0.0, std::sqrt(1.0 + 61.0 / 616.0)},
      {5000.0, 5000.0, 3.0},
      {-600.0, 0.0, 0.5},
      {-1000.0, 10.0, 1.0},  // the root of a negative product: the scale stays
      {0.0, 0.0, 1.0},
  };
  for (const DragCase& drag : drags) {
    plug.OnParamChange(kCmdResetScale);
    plug.HandOverFlag(Brelvo::kResizePending) = false;
    plug.mHasDrag = true;
    plug.mDragX = drag.dx;
    plug.mDragY = drag.dy;
    plug.OnParamChange(kCmdResizeDrag);
    EXPECT_NEAR(plug.ParamMirror(kGUIScale), drag.expected, 1e-12) << drag.dx << "," << drag.dy;
    double scaleX = 0.0, scaleY = 0.0;
    plug.GUIScalePair(&scaleX, &scaleY);
    EXPECT_EQ(scaleX, plug.ParamMirror(kGUIScale));
    EXPECT_EQ(scaleY, plug.ParamMirror(kGUIScale));
    EXPECT_NEAR(plug.GetParam(kGUIScale)->Value(), drag.expected, 1e-9);
    EXPECT_EQ(plug.HandOverFlag(Brelvo::kResizePending), drag.expected != 1.0);
  }

  // Control-click resets, but not with Shift held or without the mouse down.
  plug.SetFromHost(kGUIScale, 2.0);
  plug.mTestMouseDown = true;
  plug.mTestControl = plug.mTestShift = true;
  plug.OnParamChange(kCmdResetScaleCtrlClick);
  EXPECT_EQ(plug.ParamMirror(kGUIScale), 2.0);
  plug.mTestShift = false;
  plug.OnParamChange(kCmdResetScaleCtrlClick);
  EXPECT_EQ(plug.ParamMirror(kGUIScale), 1.0);
  EXPECT_NEAR(plug.GetParam(kGUIScale)->Value(), 1.0, 1e-12);
}

TEST(SaveAsDefault, WritesTheFileThatLaterInstancesStartFrom)
{
  ScopedDataHome home;
  {
    TestBrelvo plug;
    plug.SetFromHost(kType, kTypeDIAL);
    plug.SetFromHost(kRMSWindow, 3000.0);
    plug.SetFromHost(kDialSWindow, 10000.0);
    plug.SetFromHost(kGUIScale, 1.5);
    plug.OnParamChange(kCmdSaveDefaultPreset);
    EXPECT_TRUE(plug.SaveDefaultPreset(plug.IPlugPathes::mPresetFolder));
  }
  struct stat info;
  ASSERT_EQ(stat((home.PresetFolder() + "default.qvp").c_str(), &info), 0);

  TestBrelvo later;
  EXPECT_EQ(later.ParamMirror(kType), kTypeDIAL);
  EXPECT_EQ(later.ParamMirror(kGUIScale), 1.5);
  EXPECT_EQ(later.RMS().mWindowMs, 3000.0);
  EXPECT_EQ(later.ParamMirror(kDialSWindow), 10000.0);
  EXPECT_EQ(later.Dialog().mShortTerm.mLength, 441000);
  EXPECT_STREQ(later.mCurrentPresetName.Get(), "Init");
  EXPECT_STREQ(later.GetPresetName(0), "Init");
}

TEST(SaveAsDefault, FailureIsReportedAndLeavesTheOldFile)
{
  ScopedDataHome home;
  TestBrelvo plug;
  ASSERT_TRUE(plug.SaveDefaultPreset(plug.IPlugPathes::mPresetFolder));
  const std::string target = home.PresetFolder() + "default.qvp";
  std::ifstream before(target);
  const std::string oldText((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());

  // A folder path that runs through a plain file cannot take the temporary file.
  const std::string blocker = home.Path() + "/plain-file";
  std::ofstream(blocker) << "x";
  WDL_String badFolder((blocker + "/").c_str());
  EXPECT_FALSE(plug.SaveDefaultPreset(badFolder));
  EXPECT_FALSE(plug.SaveDefaultPreset(WDL_String("")));

  std::ifstream after(target);
  const std::string newText((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
  EXPECT_EQ(oldText, newText);
}
