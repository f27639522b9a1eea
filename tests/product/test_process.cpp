// The audio callback: gain, routing, silence on unrouted outputs, the hand-over flags, "Sync" with
// the host transport, reset and activation.

#include "engine/levels/RMSMeter.h"
#include "product/MeterReadings.h"
#include "product/RefreshCounter.h"
#include "tests/engine/MinusTwentyThree.h"
#include "tests/product/BrelvoTestSupport.h"

#include <cmath>
#include <string>

namespace {

struct RoutingCase
{
  int type;
  int config;
  int connected;
  const char* passed;    // positions that carry input x gain; every other connected output is silent
  int connectedIn = -1;  // fewer connected inputs than outputs; -1 for as many
};

const RoutingCase kRoutingCases[] = {
    {kTypeRMS, 0, 6, "01"},
    {kTypeRMS, 1, 6, "0"},
    {kTypeRMS, 2, 6, "1"},
    {kTypeRMS, 3, 6, "0123"},
    {kTypeRMS, 4, 6, "012345"},
    {kTypeRMS, 4, 2, "01"},
    {kTypeRMS, 2, 1, ""},
    {kTypeEBU, 0, 6, "0"},
    {kTypeEBU, 1, 6, "01"},
    {kTypeEBU, 2, 6, "0123"},
    {kTypeEBU, 3, 6, "01234"},
    {kTypeEBU, 4, 6, "012345"},
    {kTypeEBU, 4, 4, "0123"},
    {kTypeDIAL, 0, 2, "0"},
    {kTypeDIAL, 1, 6, "01"},
    {kTypeDIAL, 3, 5, "01234"},
    {kTypeDIAL, 4, 6, "012345"},
    // Routed positions beyond the connected inputs read silence, even with a buffer behind them.
    {kTypeEBU, 4, 6, "01", 2},
    {kTypeRMS, 3, 4, "0", 1},
};

int ConfigParam(int type)
{
  return type == kTypeRMS ? kRMSChannelConfig : type == kTypeEBU ? kEBUChannelConfig : kDialChannelConfig;
}

}  // namespace

TEST(Process, RoutingOverModeConfigurationAndConnectedChannels)
{
  ScopedDataHome home;
  TestBrelvo plug;
  const int n = 600;  // chunks of the render loop and a part of one
  for (const RoutingCase& c : kRoutingCases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.config) + "/" + std::to_string(c.connected));
    plug.SetFromHost(kType, c.type);
    plug.SetFromHost(ConfigParam(c.type), c.config);
    plug.Connect(c.connectedIn < 0 ? c.connected : c.connectedIn, c.connected);
    std::vector<std::vector<double>> in(6), out = Buffers(6, n, 7.0);  // 7.0 marks "not written"
    for (int k = 0; k < 6; ++k)
      for (int i = 0; i < n; ++i) in[k].push_back(0.1 * (k + 1) + 1e-4 * i);
    plug.Render(in, out, n);
    for (int k = 0; k < 6; ++k) {
      const bool passed = std::string(c.passed).find(char('0' + k)) != std::string::npos;
      for (int i = 0; i < n; ++i) {
        const double expected = k >= c.connected ? 7.0 : passed ? in[k][i] : 0.0;
        ASSERT_EQ(out[k][i], expected) << "position " << k << " frame " << i;
      }
    }
  }
}

TEST(Process, GainAppliesToOutputsAndSwitchingSilencesOnTheNextBlock)
{
  ScopedDataHome home;
  TestBrelvo plug;
  const int n = 32;
  auto in = Buffers(6, n, 0.25), out = Buffers(6, n, 0.0);

  plug.SetFromHost(kRMSGain, -144.0);  // the meters receive zeros as well
  plug.Render(in, out, n);
  EXPECT_EQ(out[0][0], 0.0);
  EXPECT_EQ(out[1][n - 1], 0.0);
  EXPECT_EQ(plug.RMS().mSamplePeakMax, 0.0);

  plug.SetFromHost(kRMSGain, 6.0206);
  plug.Render(in, out, n);
  EXPECT_NEAR(out[0][0], 0.5, 1e-5);
  EXPECT_NEAR(out[1][n - 1], 0.5, 1e-5);

  // "EBU" uses its own gain: the RMS gain of -144 dB no longer applies.
  plug.SetFromHost(kType, kTypeEBU);
  plug.Render(in, out, n);
  EXPECT_DOUBLE_EQ(out[0][0], 0.25);
  plug.SetFromHost(kEBUChannelConfig, 0);
  plug.Render(in, out, n);
  EXPECT_DOUBLE_EQ(out[0][0], 0.25);
  EXPECT_EQ(out[1][0], 0.0);
}

TEST(Process, HandOverFlagsFollowTheSampleRate)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.SetFromHost(kWriteAutomationData, 1);
  struct Rate
  {
    double hz;
    int meters, readouts;
  };
  for (const Rate rate : {Rate{44100.0, 2205, 4410}, Rate{48000.0, 2400, 4800}}) {
    SCOPED_TRACE(rate.hz);
    plug.SetSampleRate(rate.hz);
    plug.Reset();
    plug.HandOverFlag(Brelvo::kMetersDue) = plug.HandOverFlag(Brelvo::kReadoutsDue) =
        plug.HandOverFlag(Brelvo::kOutputWriteDue) = false;
    auto in = Buffers(6, rate.readouts, 0.0), out = Buffers(6, rate.readouts, 0.0);

    plug.Render(in, out, rate.meters - 1);
    EXPECT_FALSE(plug.HandOverFlag(Brelvo::kMetersDue));
    EXPECT_FALSE(plug.HandOverFlag(Brelvo::kOutputWriteDue));
    plug.Render(in, out, 1);
    EXPECT_TRUE(plug.HandOverFlag(Brelvo::kMetersDue));
    EXPECT_TRUE(plug.HandOverFlag(Brelvo::kOutputWriteDue));
    EXPECT_FALSE(plug.HandOverFlag(Brelvo::kReadoutsDue));
    plug.Render(in, out, rate.readouts - rate.meters);
    EXPECT_TRUE(plug.HandOverFlag(Brelvo::kReadoutsDue));
  }

  // With "WriteAutomationData" off the output flag is not raised; switched on, it comes at the
  // end of the interval already running.
  plug.SetFromHost(kWriteAutomationData, 0);
  plug.HandOverFlag(Brelvo::kOutputWriteDue) = false;
  auto in = Buffers(6, 4800, 0.0), out = Buffers(6, 4800, 0.0);
  plug.Render(in, out, 2400);
  EXPECT_FALSE(plug.HandOverFlag(Brelvo::kOutputWriteDue));
  plug.Render(in, out, 1000);
  plug.SetFromHost(kWriteAutomationData, 1);
  plug.Render(in, out, 1399);
  EXPECT_FALSE(plug.HandOverFlag(Brelvo::kOutputWriteDue));
  plug.Render(in, out, 1);
  EXPECT_TRUE(plug.HandOverFlag(Brelvo::kOutputWriteDue));
}

TEST(Process, SyncFollowsTheTransport)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.SetFromHost(kSync, 1);
  const int n = 256;
  auto out = Buffers(6, n, 0.0);

  // A host without transport information measures as if playing, and never resets.
  auto loud = Buffers(6, n, 0.9);
  plug.Render(loud, out, n);
  EXPECT_TRUE(plug.Playing());
  EXPECT_DOUBLE_EQ(plug.RMS().mSamplePeakMax, 0.9);

  // Stopped: bars follow the input, the maxima and the RMS integration stand still; audio passes.
  plug.mHostTransport = true;
  auto medium = Buffers(6, n, 0.5);
  const long long countBefore = plug.RMS().mIntegratedCount;
  plug.Render(medium, out, n);
  EXPECT_FALSE(plug.Playing());
  EXPECT_DOUBLE_EQ(plug.RMS().mSamplePeakMax, 0.9);
  EXPECT_EQ(plug.RMS().mIntegratedCount, countBefore);
  EXPECT_DOUBLE_EQ(plug.RMS().mPeak[0].mMax, 0.9);
  EXPECT_GT(plug.RMS().mPeak[0].mEnvelope, 0.0);
  EXPECT_DOUBLE_EQ(out[0][n - 1], 0.5);

  // The stop-to-play edge resets the meters, then measures the first playing sample.
  plug.mTransportRunning = true;
  auto quiet = Buffers(6, n, 0.3);
  plug.Render(quiet, out, 1);
  EXPECT_TRUE(plug.Playing());
  EXPECT_DOUBLE_EQ(plug.RMS().mSamplePeakMax, 0.3);
  EXPECT_EQ(plug.RMS().mIntegratedCount, 1);
}

TEST(Process, TransportStartClearsTheWeightingFilters)
{
  ScopedDataHome home;
  const int n = 512;
  std::vector<std::vector<double>> loud(6, std::vector<double>(n)), quiet = loud;
  for (int i = 0; i < n; ++i) {
    loud[0][i] = loud[1][i] = 0.9 * std::sin(0.05 * i);
    quiet[0][i] = quiet[1][i] = 0.3 * std::sin(0.31 * i);
  }
  auto out = Buffers(6, n, 0.0);

  // After a run, a stop and a start, the measurement equals that of a fresh instance started on
  // the same audio: the filters hold nothing of what came before.
  TestBrelvo used, fresh;
  for (TestBrelvo* plug : {&used, &fresh}) {
    plug->SetFromHost(kRMSWeighting, 2);
    plug->SetFromHost(kSync, 1);
    plug->mHostTransport = true;
    plug->mTransportRunning = true;
  }
  used.Render(loud, out, n);
  used.mTransportRunning = false;
  used.Render(loud, out, n);
  used.mTransportRunning = true;
  used.Render(quiet, out, n);
  fresh.Render(quiet, out, n);
  EXPECT_GT(fresh.RMS().mIntegratedMeanSquare, 0.0);
  EXPECT_EQ(used.RMS().mIntegratedMeanSquare, fresh.RMS().mIntegratedMeanSquare);
}

// A render call's frames advance the refresh counters at once, to the counts and flags of one step
// per sample: from every count below, at and above the period, over and across periods.
TEST(Process, RefreshCountersAdvanceByChunksAsBySample)
{
  for (int period : {0, 1, 2, 7, 64, 4800}) {
    for (int start : {0, 1, period - 1, period, period + 3}) {
      if (start < 0) continue;
      for (int frames : {0, 1, 2, 6, 7, 8, 63, 64, 65, 4799, 4800, 9601}) {
        int bySample = start, byChunk = start;
        bool raised = false;
        for (int i = 0; i < frames; ++i) {
          if (++bySample >= period) {
            bySample = 0;
            raised = true;
          }
        }
        EXPECT_EQ(AdvanceRefreshCounter(byChunk, period, frames), raised) << period << " " << start << " " << frames;
        EXPECT_EQ(byChunk, bySample) << period << " " << start << " " << frames;
      }
    }
  }
}

TEST(Process, ResetRebuildsOnlyOnChangedRateOrBlockSize)
{
  ScopedDataHome home;
  TestBrelvo plug;
  auto in = Buffers(6, 64, 0.5), out = Buffers(6, 64, 0.0);
  plug.Render(in, out, 64);

  plug.Reset();
  EXPECT_DOUBLE_EQ(plug.RMS().mSamplePeakMax, 0.5);

  plug.SetBlockSize(2048);
  plug.Reset();
  EXPECT_EQ(plug.RMS().mSamplePeakMax, 0.0);
  // The new block size is the one the next reset compares with.
  plug.Render(in, out, 64);
  plug.Reset();
  EXPECT_DOUBLE_EQ(plug.RMS().mSamplePeakMax, 0.5);

  plug.Render(in, out, 64);
  plug.SetSampleRate(96000.0);
  plug.Reset();
  EXPECT_EQ(plug.RMS().mSampleRate, 96000.0);
  EXPECT_EQ(plug.RMS().mSamplePeakMax, 0.0);
  EXPECT_EQ(plug.MeterRefreshSamples(), 4800);
}

// A host may run the plug-in at a rate the meters refuse: the audio passes through bit for bit in
// every mode, nothing is measured, and at a supported rate the meters measure again.
TEST(Process, AtARefusedSampleRateAudioPassesThroughUnmeasured)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.Connect(2, 2);
  const int n = 1500;
  // Buffers for all six positions, of which two are connected.
  std::vector<std::vector<double>> in(6);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < n; ++i) in[k].push_back(0.9 * std::sin(0.01 * (k + 1) * i) + 1e-300 * i);
  for (double rate : {0.0, 1.0, -44100.0, std::nan(""), 1e7, 2e9}) {
    SCOPED_TRACE(rate);
    plug.SetSampleRate(rate);
    plug.Reset();
    for (int type : {kTypeRMS, kTypeEBU, kTypeDIAL}) {
      plug.SetFromHost(kType, type);
      auto out = Buffers(6, n, 7.0);
      plug.Render(in, out, n);
      for (int k = 0; k < 2; ++k)
        for (int i = 0; i < n; ++i) ASSERT_EQ(out[k][i], in[k][i]) << "mode " << type << " position " << k;
    }
    EXPECT_EQ(plug.RMS().mPeak[0].mMax, 0.0);
    EXPECT_EQ(plug.Loudness().mPeak[0].mMax, 0.0);
    EXPECT_EQ(plug.Dialog().mPeak[0].mMax, 0.0);
  }
  plug.SetSampleRate(48000.0);
  plug.Reset();
  auto out = Buffers(6, n, 0.0);
  plug.Render(in, out, n);
  EXPECT_GT(plug.Dialog().mPeak[0].mMax, 0.8);
}

TEST(Process, ActivationResetsOnlyForTheOneHostWithSyncOn)
{
  ScopedDataHome home;
  TestBrelvo plug;
  auto in = Buffers(6, 16, 0.5), out = Buffers(6, 16, 0.0);
  struct Case
  {
    int host;
    bool active;
    int sync;
    bool resets;
  };
  for (const Case c :
       {Case{29, true, 1, true}, Case{2, true, 1, false}, Case{29, false, 1, false}, Case{29, true, 0, false}}) {
    plug.SetFromHost(kSync, 0);
    plug.Render(in, out, 16);
    plug.mHost = c.host;
    plug.SetFromHost(kSync, c.sync);
    plug.OnActivate(c.active);
    EXPECT_EQ(plug.RMS().mSamplePeakMax, c.resets ? 0.0 : 0.5) << c.host << c.active << c.sync;
  }
}

// One NaN or infinity in the middle of a -23 LUFS programme reaches the output untouched, while
// every mode measures it as silence: each reading equals that of the programme with a zero in its
// place, and the integrated loudness reads -23.0 in "EBU" and "DIAL".
TEST(Process, NonFiniteSampleIsMeasuredAsSilenceAndPassesThrough)
{
  ScopedDataHome home;
  const minus23::Programme music = minus23::Music(), speech = minus23::Speech();
  ASSERT_GT(speech.Size(), 0u);
  struct Case
  {
    int type;
    const minus23::Programme* programme;
    int channel;
    double value;
  };
  const Case cases[] = {
      {kTypeRMS, &music, 0, std::nan("")}, {kTypeRMS, &music, 1, HUGE_VAL},       {kTypeEBU, &music, 0, std::nan("")},
      {kTypeEBU, &music, 1, -HUGE_VAL},    {kTypeDIAL, &speech, 0, std::nan("")}, {kTypeDIAL, &speech, 1, HUGE_VAL},
  };
  const int block = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.channel) + "/" + std::to_string(c.value));
    const size_t middle = c.programme->Size() / 2;
    TestBrelvo faulty, zeroed;
    for (TestBrelvo* plug : {&faulty, &zeroed}) {
      plug->SetSampleRate(minus23::kRate);
      plug->Reset();
      plug->SetFromHost(kType, c.type);
      plug->SetFromHost(ConfigParam(c.type), c.type == kTypeRMS ? 0 : 1);  // "Stereo", "2.0"
      plug->SetFromHost(kRMSWeighting, 1);                                 // "BS1770"
      minus23::Programme programme = *c.programme;
      programme.Channel(c.channel)[middle] = plug == &faulty ? c.value : 0.0;
      auto in = Buffers(6, block, 0.0), out = Buffers(6, block, 0.0);
      for (size_t start = 0; start + block <= programme.Size(); start += block) {
        for (int k = 0; k < 2; ++k)
          std::copy_n(programme.Channel(k).begin() + static_cast<long>(start), block, in[k].begin());
        plug->Render(in, out, block);
        for (int k = 0; k < 2; ++k) {
          for (int i = 0; i < block; ++i) {
            ASSERT_TRUE(out[k][i] == in[k][i] || (std::isnan(out[k][i]) && std::isnan(in[k][i])))
                << "output " << k << " at " << start + size_t(i) << " passes the input through untouched";
          }
        }
      }
    }
    for (int which = 0; which < 4; ++which) {
      MatchLevel faultyLevel, zeroedLevel;
      if (c.type == kTypeRMS) {
        faultyLevel = MatchLevelOf(faulty.RMS(), kCmdMatchRMSIntegrated + which);
        zeroedLevel = MatchLevelOf(zeroed.RMS(), kCmdMatchRMSIntegrated + which);
      } else if (c.type == kTypeEBU) {
        faultyLevel = MatchLevelOf(faulty.Loudness(), kCmdMatchEBUIntegrated + which);
        zeroedLevel = MatchLevelOf(zeroed.Loudness(), kCmdMatchEBUIntegrated + which);
      } else {
        faultyLevel = MatchLevelOf(faulty.Dialog(), kCmdMatchDialIntegrated + which);
        zeroedLevel = MatchLevelOf(zeroed.Dialog(), kCmdMatchDialIntegrated + which);
      }
      EXPECT_TRUE(faultyLevel.valid) << which;
      EXPECT_EQ(faultyLevel.valid, zeroedLevel.valid) << which;
      EXPECT_EQ(faultyLevel.db, zeroedLevel.db) << which;
      if (which == 0 && c.type != kTypeRMS) {
        EXPECT_EQ(faultyLevel.db, -23.0) << "integrated";
      }
    }
  }
}
