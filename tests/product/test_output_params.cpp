// The output-parameter map and the timer hooks that write it.

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/IGraphics.h"
#include "tests/product/BrelvoTestSupport.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>

namespace {

// Writes the outputs and returns what the host was told, by index.
std::map<int, double> Write(TestBrelvo& plug)
{
  plug.TakeInformed();
  plug.WriteOutputParams();
  std::map<int, double> told;
  for (const auto& [index, normalized] : plug.TakeInformed()) told[index] = normalized;
  return told;
}

double Value(const TestBrelvo& plug, int index)
{
  return plug.GetParam(index)->Value();
}

constexpr double kExact = 0.0;
constexpr double kNear = 1e-9;

struct Expected
{
  int index;
  double value;
  double tolerance;  // kExact or kNear
};

// Checks the stored values of the listed output parameters.
void ExpectOutputs(const TestBrelvo& plug, std::initializer_list<Expected> expected)
{
  for (const Expected& e : expected)
    EXPECT_NEAR(Value(plug, e.index), e.value, e.tolerance) << kParamSpecs[e.index].name;
}

}  // namespace

TEST(OutputParams, RMSModeRoundsAndAddsOffsets)
{
  ScopedDataHome home;
  TestBrelvo plug;
  RMSMeter& meter = plug.RMS();
  meter.mIntegratedMeanSquare = std::pow(10.0, -20.04 / 10.0);
  meter.mMeanSquare = std::pow(10.0, -12.26 / 10.0);
  meter.mMeanSquareMax = std::pow(10.0, 30.0 / 10.0);
  meter.mSamplePeakMax = AmplitudeOfDb(-3.04);
  meter.mTruePeak[3].mMax = AmplitudeOfDb(-2.96);
  meter.mLevelOffsetDb = 3.0103;

  const std::map<int, double> told = Write(plug);
  ASSERT_EQ(told.size(), 6u);
  EXPECT_EQ(told.begin()->first, kOutRMSIL);
  ExpectOutputs(plug, {{kOutRMSIL, -20.0 + 3.0103, kNear},
                       {kOutRMSML, -12.3 + 3.0103, kNear},
                       {kOutRMSMLMax, 24.0, kExact},  // clamped to the maximum
                       {kOutRMSPeakMax, -3.0, kNear},
                       {kOutRMSTPMax, -3.0, kNear},  // rounded in this mode
                       {kOutRMSCrest, meter.GetCrest(), kExact}});
  EXPECT_EQ(told.at(kOutRMSMLMax), 1.0);

  // Relative display subtracts the reference from the levels, not from the peaks.
  plug.SetFromHost(kRMSOffset, 1);
  plug.SetFromHost(kRMSRefLevel, -20.0);
  Write(plug);
  ExpectOutputs(plug, {{kOutRMSIL, 3.0103, kNear}, {kOutRMSPeakMax, -3.0, kNear}});
}

TEST(OutputParams, EBUModeMapsLoudnessRangeAndTruePeak)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.SetFromHost(kType, kTypeEBU);
  LoudnessMeter& meter = plug.Loudness();

  // Before any gated block the integrated value reads -70, its minimum, with and without offset.
  std::map<int, double> told = Write(plug);
  ASSERT_EQ(told.size(), 7u);
  EXPECT_EQ(Value(plug, kOutEBUIL), -70.0);
  EXPECT_EQ(told.at(kOutEBUIL), 0.0);
  plug.SetFromHost(kEBUOffset, 1);
  Write(plug);
  EXPECT_EQ(Value(plug, kOutEBUIL), -70.0);

  meter.mShortTerm.mMeanSquare = PowerOfLoudness(-20.04);
  meter.mShortTerm.mMax = PowerOfLoudness(-18.96);
  meter.mShortTerm.mHasValue = 1;
  meter.mMomentary.mMeanSquare = PowerOfLoudness(-30.04);
  meter.mMomentary.mMax = PowerOfLoudness(-25.06);
  meter.mIntegrated.mLoudness = -22.96;
  meter.mRange.mRange = 7.3;
  meter.mTruePeak[1].mMax = AmplitudeOfDb(-1.04);
  Write(plug);
  ExpectOutputs(plug, {{kOutEBUSL, 3.0, kNear},  // -20.0 minus the reference -23
                       {kOutEBUSLMax, 4.0, kNear},
                       {kOutEBUML, -7.0, kNear},
                       {kOutEBUMLMax, -2.1, kNear},
                       {kOutEBUIL, 0.0, kNear},
                       {kOutEBUTPMax, -1.04, kNear},  // not rounded
                       {kOutEBULRA, 7.3, kExact}});

  // +30 dBTP is written as the maximum 24 and reaches the host as 1.0.
  meter.mTruePeak[1].mMax = AmplitudeOfDb(30.0);
  told = Write(plug);
  EXPECT_EQ(Value(plug, kOutEBUTPMax), 24.0);
  EXPECT_EQ(told.at(kOutEBUTPMax), 1.0);

  // Readings that are not finite follow one rule for the stored value and the host's: NaN is
  // the floor, infinities the ends of the range; the state carries what the host was told.
  const double inf = std::numeric_limits<double>::infinity();
  meter.mTruePeak[1].mMax = inf;
  meter.mRange.mRange = std::numeric_limits<double>::quiet_NaN();
  meter.mShortTerm.mMeanSquare = inf;
  told = Write(plug);
  const struct
  {
    int index;
    double stored;
    double normalized;
  } cases[] = {{kOutEBUTPMax, 24.0, 1.0}, {kOutEBULRA, 0.0, 0.0}, {kOutEBUSL, 24.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kParamSpecs[c.index].name);
    EXPECT_EQ(Value(plug, c.index), c.stored);
    EXPECT_EQ(told.at(c.index), c.normalized);
    EXPECT_EQ(plug.GetParam(c.index)->GetNormalized(), c.normalized);
  }
}

TEST(OutputParams, DialogModeMapsSpeechShareAndOffsets)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.SetFromHost(kType, kTypeDIAL);
  DialogLoudnessMeter& meter = plug.Dialog();

  std::map<int, double> told = Write(plug);
  ASSERT_EQ(told.size(), 7u);
  EXPECT_EQ(told.begin()->first, kOutDialIL);
  EXPECT_EQ(Value(plug, kOutDialPercentage), 0.0);
  EXPECT_EQ(Value(plug, kOutDialIL), -70.0);

  meter.mGate.mBlockCount = 200;
  meter.mGate.mSpeechBlockCount = 150;
  meter.mGate.mSpeechMeanSquare = PowerOfLoudness(-24.04);
  meter.mDialogRange.mRange = 4.2;
  meter.mRange.mRange = 9.9;
  meter.mShortTerm.mMeanSquare = PowerOfLoudness(-26.04);
  meter.mShortTerm.mMax = PowerOfLoudness(-21.96);
  meter.mTruePeak[5].mMax = AmplitudeOfDb(-0.96);
  Write(plug);
  ExpectOutputs(plug, {{kOutDialSL, -26.0, kNear},
                       {kOutDialSLMax, -22.0, kNear},
                       {kOutDialTPMax, -0.96, kNear},  // not rounded
                       {kOutDialPercentage, 75.0, kExact},
                       {kOutDialIL, -24.0, kNear},
                       {kOutDialLRA, 4.2, kExact},
                       {kOutDialNLRA, 9.9, kExact}});

  // Relative to the reference -24 LKFS: the loudness values move, ranges, share and peak do not.
  plug.SetFromHost(kDialOffset, 1);
  Write(plug);
  ExpectOutputs(plug, {{kOutDialIL, 0.0, kNear},
                       {kOutDialSL, -2.0, kNear},
                       {kOutDialSLMax, 2.0, kNear},
                       {kOutDialLRA, 4.2, kExact},
                       {kOutDialPercentage, 75.0, kExact},
                       {kOutDialTPMax, -0.96, kNear}});
}

TEST(OutputParams, TimerHooksWriteOnlyWhenDueAndForTheirHost)
{
  ScopedDataHome home;
  TestBrelvo plug;
  // The test plays the idle thread: the hook is open, the graphics object's own thread stays silent.
  plug.OpenIdleHook();
  static_cast<IGraphics*>(plug.GetGUI())->SetIdleHookEnabled(false);
  plug.SetFromHost(kWriteAutomationData, 1);
  plug.HandOverFlag(Brelvo::kOutputWriteDue) = true;
  plug.TakeInformed();

  // Editor never opened: nothing is written.
  plug.OnGUITimer();
  EXPECT_TRUE(plug.TakeInformed().empty());
  EXPECT_TRUE(plug.HandOverFlag(Brelvo::kOutputWriteDue));

  // The idle thread writes only for the one host that asks for it.
  plug.OnIdleThreadTick();
  EXPECT_TRUE(plug.TakeInformed().empty());

  plug.SetGUIOpened(true);
  plug.OnGUITimer();
  EXPECT_EQ(plug.TakeInformed().size(), 6u);
  EXPECT_FALSE(plug.HandOverFlag(Brelvo::kOutputWriteDue));

  plug.mHost = 1;
  plug.HandOverFlag(Brelvo::kOutputWriteDue) = true;
  plug.OnGUITimer();
  EXPECT_TRUE(plug.TakeInformed().empty());
  plug.OnIdleThreadTick();
  EXPECT_EQ(plug.TakeInformed().size(), 6u);

  // "WriteAutomationData" off: the due flag waits until it is on again.
  plug.SetFromHost(kWriteAutomationData, 0);
  plug.HandOverFlag(Brelvo::kOutputWriteDue) = true;
  plug.OnIdleThreadTick();
  EXPECT_TRUE(plug.TakeInformed().empty());
  EXPECT_TRUE(plug.HandOverFlag(Brelvo::kOutputWriteDue));
}

// The host's transport stopping makes the bars, readouts and (while written) outputs due at once; the
// refresh stays pending, also with the editor closed, until a timer tick of the open editor takes it.
TEST(OutputParams, TransportStopMakesTheRefreshesDueUntilTheTimerTakesThem)
{
  ScopedDataHome home;
  TestBrelvo plug;
  const auto pending = [&plug] {
    WDL_String text;
    EXPECT_TRUE(plug.CustomDataText(kAAX_CustomData_StopRefreshPending, &text));
    return std::string(text.Get());
  };
  for (const int writes : {0, 1}) {
    SCOPED_TRACE(writes ? "outputs written" : "outputs not written");
    plug.SetFromHost(kWriteAutomationData, writes);
    plug.SetGUIOpened(false);
    for (const auto flag : {Brelvo::kMetersDue, Brelvo::kReadoutsDue, Brelvo::kOutputWriteDue})
      plug.HandOverFlag(flag) = false;
    plug.TakeInformed();
    EXPECT_EQ(pending(), "0");

    EXPECT_EQ(plug.NotificationReceived(kAAXNotification_TransportStopped, nullptr, 0), AAX_SUCCESS);
    EXPECT_TRUE(plug.HandOverFlag(Brelvo::kMetersDue));
    EXPECT_TRUE(plug.HandOverFlag(Brelvo::kReadoutsDue));
    EXPECT_EQ(plug.HandOverFlag(Brelvo::kOutputWriteDue), writes == 1);
    plug.OnGUITimer();
    EXPECT_EQ(pending(), "1");
    EXPECT_TRUE(plug.TakeInformed().empty());

    plug.SetGUIOpened(true);
    plug.OnGUITimer();
    EXPECT_EQ(pending(), "0");
    EXPECT_FALSE(plug.HandOverFlag(Brelvo::kReadoutsDue));
    EXPECT_EQ(plug.TakeInformed().size(), writes ? 6u : 0u);
  }
}
