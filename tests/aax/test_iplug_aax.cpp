// The plug-in adapter as a host drives it: parameters, rendering, state chunks, notifications and
// the GUI bridge of a plug-in without a graphics object.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "plug/aax/AAX_CIPlugTaperDelegate.h"
#include "tests/aax/InProcessHost.h"

namespace {

// Each test gets a new two-channel instance from the in-process host, and `plug` is the plug-in
// object behind it.
struct AdapterTest : ::testing::Test
{
  void SetUp() override
  {
    instance = host.Instance(2);
    ASSERT_TRUE(instance);
    plug = InProcessHost::Plug(*instance);
    ASSERT_TRUE(plug);
  }

  // Reads the host-facing change counter. Tests compare it before and after an action to see
  // whether that action counted as one change.
  int32_t Changes() const
  {
    int32_t changes = 0;
    instance->Parameters()->GetNumberOfChanges(&changes);
    return changes;
  }

  // Renders one block of a ramp on every input; returns the outputs.
  std::vector<std::vector<float>> RenderRamp(int frames)
  {
    // Outputs are pre-filled with 7.0, so a channel the render never writes cannot pass for
    // processed audio.
    std::vector<std::vector<float>> in(size_t(instance->NumInputs()), std::vector<float>(size_t(frames)));
    std::vector<std::vector<float>> out(size_t(instance->NumOutputs()), std::vector<float>(size_t(frames), 7.0f));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (size_t c = 0; c < in.size(); ++c) {
      // Channel c sample i is (c + 1) · 0.001 · i − 0.3. For example, channel 1 sample 100 is 0.2
      // − 0.3 = −0.1. Each channel differs, so a swapped or duplicated channel shows up.
      for (int i = 0; i < frames; ++i) in[c][size_t(i)] = float(c + 1) * 0.001f * float(i) - 0.3f;
      inPointers.push_back(in[c].data());
    }
    for (auto& channel : out) outPointers.push_back(channel.data());
    instance->Render(inPointers.data(), outPointers.data(), frames);
    // Keeps the exact input so callers can compare outputs against it.
    lastInput = in;
    return out;
  }

  InProcessHost host;
  std::unique_ptr<HostInstance> instance;
  AAXGainPlug* plug = nullptr;
  std::vector<std::vector<float>> lastInput;
};

TEST_F(AdapterTest, EffectInitRegistersBypassFirstThenOneParameterPerKind)
{
  const std::vector<HostParameterInfo> list = instance->ListParameters();
  // The host list holds the bypass parameter plus one entry for each plug-in parameter.
  ASSERT_EQ(list.size(), size_t(1 + AAXGainPlug::kNumParams));

  struct Expected
  {
    const char* id;
    const char* name;
    int32_t type, steps;
    const char* text;
  };
  // Discrete step counts equal the number of choices: 2 for bypass and 5 for Mode (0 to 4).
  // Continuous parameters use 128 steps. The last column is each default value shown through the
  // parameter's display.
  const Expected expected[] = {
      {"MasterBypassID", "Master Bypass", AAX_eParameterType_Discrete, 2, "bypass"},
      {"1", "Gain", AAX_eParameterType_Continuous, 128, "0.00 dB"},
      {"2", "Mode", AAX_eParameterType_Discrete, 5, "Alpha"},
      {"3", "Window", AAX_eParameterType_Continuous, 128, "400.00 ms"},
      {"4", "Count", AAX_eParameterType_Continuous, 128, "3"},
      {"5", "OUT: Level", AAX_eParameterType_Continuous, 128, "-144.00 dB"},
  };
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(list[i].mID, expected[i].id);
    EXPECT_EQ(list[i].mName, expected[i].name);
    EXPECT_EQ(list[i].mType, expected[i].type);
    EXPECT_EQ(list[i].mSteps, expected[i].steps);
    EXPECT_EQ(list[i].mText, expected[i].text);
    EXPECT_TRUE(list[i].mAutomatable);
  }
  // The end-of-range texts confirm that the minimum and maximum go through the same display as the
  // default.
  EXPECT_EQ(list[0].mMaxText, "on");
  EXPECT_EQ(list[2].mMaxText, "Epsilon");
  EXPECT_EQ(list[3].mMinText, "10.00 ms");
  EXPECT_EQ(list[4].mMaxText, "8");

  // EffectInit took the controller's sample rate and reset the plug-in.
  EXPECT_EQ(plug->GetSampleRate(), 48000.0);
  // EffectInit is expected to reset the plug-in exactly once.
  EXPECT_EQ(plug->mResets, 1);
}

// Window is set to 1000 before Initialize, so the host's default must be that value rather than
// the declared 400.
TEST_F(AdapterTest, EffectInitTakesTheCurrentValueAsDefault)
{
  AAXGainPlug fresh;
  fresh.GetParam(AAXGainPlug::kWindow)->Set(1000.0);
  HostController controller;
  ASSERT_EQ(fresh.Initialize(&controller, nullptr), AAX_SUCCESS);
  std::string text;
  double normalized = 0.0;
  // The default is read back as a normalized value and then formatted, so both conversions must
  // agree on 1000 ms.
  fresh.GetParameterDefaultNormalizedValue("3", &normalized);
  fresh.GetParameterStringFromValue("3", normalized, &text);
  EXPECT_EQ(text, "1000.00 ms");
}

TEST_F(AdapterTest, HostParameterIDs)
{
  struct Case
  {
    const char* id;
    AAX_Result result;
    bool reachesPlug;
    bool counts;
  };
  // A registered plug-in ID reaches the plug-in. The bypass ID counts as a change but never
  // reaches the plug-in's parameters. "0" (unregistered), "6" (past the last), empty and
  // trailing-garbage IDs are refused and not counted.
  const Case cases[] = {
      {"2", AAX_SUCCESS, true, true},
      {"MasterBypassID", AAX_SUCCESS, false, true},
      {"0", AAX_ERROR_INVALID_PARAMETER_ID, false, false},
      {"6", AAX_ERROR_INVALID_PARAMETER_ID, false, false},
      {"", AAX_ERROR_INVALID_PARAMETER_ID, false, false},
      {"2x", AAX_ERROR_INVALID_PARAMETER_ID, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    plug->mParamChanges.clear();
    const int32_t before = Changes();
    // 1.0 on Mode's 0 to 4 range gives 4, which is checked below for the accepted ID.
    EXPECT_EQ(instance->Parameters()->UpdateParameterNormalizedValue(c.id, 1.0), c.result);
    EXPECT_EQ(Changes(), before + (c.counts ? 1 : 0));
    // The packet for an ID is marked dirty exactly when the update counted as a change.
    EXPECT_EQ(plug->PacketDispatcher().IsDirty(c.id), c.counts);
    if (c.reachesPlug) {
      EXPECT_EQ(plug->mParamChanges, std::vector<int>{AAXGainPlug::kMode});
      EXPECT_EQ(plug->GetParam(AAXGainPlug::kMode)->Int(), 4);
    } else {
      EXPECT_TRUE(plug->mParamChanges.empty());
    }
  }
  // After the bypass ID was set to 1.0 in the loop, the host's bypass parameter reads true.
  bool bypass = false;
  plug->GetBypassParam()->GetValueAsBool(&bypass);
  EXPECT_TRUE(bypass);
  EXPECT_FALSE(plug->IsBypassed());  // the plug-in sees it at the next render call
}

TEST_F(AdapterTest, PlugInChangesReachTheHostAutomation)
{
  // A GUI edit wrapped in begin/end should reach the host as touch, set and release, in that
  // order, all on ID "1".
  plug->BeginInformHostOfParamChange(AAXGainPlug::kGain);
  plug->SetParameterFromGUI(AAXGainPlug::kGain, 0.75);
  plug->EndInformHostOfParamChange(AAXGainPlug::kGain);
  const std::vector<HostAutomation::Event> events = instance->Automation().Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].mKind, HostAutomation::kTouch);
  EXPECT_EQ(events[1].mKind, HostAutomation::kSet);
  EXPECT_EQ(events[2].mKind, HostAutomation::kRelease);
  for (const auto& event : events) EXPECT_EQ(event.mID, "1");
  EXPECT_DOUBLE_EQ(events[1].mValue, 0.75);
  double hostValue = 0.0;
  // The host's own copy of the value follows the GUI edit.
  instance->Parameters()->GetParameterNormalizedValue("1", &hostValue);
  EXPECT_DOUBLE_EQ(hostValue, 0.75);

  // An index without a host parameter is ignored rather than dereferenced.
  plug->InformHostOfParamChange(AAXGainPlug::kNumParams, 0.5);
  // The automation count stays at 3, so neither out-of-range index produced an event.
  plug->BeginInformHostOfParamChange(-1);
  EXPECT_EQ(instance->Automation().Count(), 3u);
}

TEST_F(AdapterTest, RenderPassesAudioAndFollowsTheTransport)
{
  // Ticks equal to three quarters are expected to give a PPQ position of 3.0.
  instance->Transport().mTempo = 90.0;
  instance->Transport().mSampleLocation = 96000;
  instance->Transport().mTicks = 3.0 * kAAX_TicksPerQuarter;
  // 6.0206 dB is 20·log10(2), a gain of 2, so each output sample should be twice its input.
  instance->SetParameter("1", plug->GetParam(AAXGainPlug::kGain)->ToNormalized(6.0206));
  const auto out = RenderRamp(256);
  EXPECT_EQ(plug->mProcessCalls, 1);
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < 256; i += 51) EXPECT_NEAR(out[c][i], 2.0f * lastInput[c][i], 1e-6);
  EXPECT_EQ(plug->mLastTime.mTempo, 90.0);
  EXPECT_EQ(plug->mLastTime.mSamplePos, 96000.0);
  EXPECT_EQ(plug->mLastTime.mPPQPos, 3.0);
  EXPECT_TRUE(plug->mLastTime.mTransportIsRunning);
  EXPECT_EQ(plug->GetTempo(), 90.0);

  // Meter, loop in ticks and a sample location past 32 bits; the bar field is the caller's.
  HostTransport& transport = instance->Transport();
  // The location is 3·2^32 + 77. GetSamplePos is expected to give 77, while GetTime reports the
  // full value as a double.
  transport.mSampleLocation = (int64_t(3) << 32) + 77;
  transport.mNumerator = 7;
  transport.mDenominator = 8;
  transport.mLooping = true;
  transport.mLoopStartTicks = 2 * kAAX_TicksPerQuarter;
  // 10 quarters plus half a quarter gives a cycle end of 10.5.
  transport.mLoopEndTicks = 10 * kAAX_TicksPerQuarter + kAAX_TicksPerQuarter / 2;
  EXPECT_EQ(plug->GetSamplePos(), 77);
  int numerator = 0, denominator = 0;
  plug->GetTimeSig(&numerator, &denominator);
  EXPECT_EQ(numerator, 7);
  EXPECT_EQ(denominator, 8);
  ITimeInfo time;
  // mLastBar is preset to 12.5 and must come back unchanged.
  time.mLastBar = 12.5;
  plug->GetTime(&time);
  EXPECT_EQ(time.mSamplePos, double((int64_t(3) << 32) + 77));
  EXPECT_EQ(time.mNumerator, 7);
  EXPECT_EQ(time.mDenominator, 8);
  EXPECT_TRUE(time.mTransportLoopEnabled);
  EXPECT_EQ(time.mCycleStart, 2.0);
  EXPECT_EQ(time.mCycleEnd, 10.5);
  EXPECT_EQ(time.mLastBar, 12.5);
}

TEST_F(AdapterTest, BypassPassesAudioThroughUntouched)
{
  // Gain is raised to 12 dB before bypassing, so any processing would alter the audio. Bypass must
  // skip ProcessBlock entirely.
  instance->SetParameter("1", plug->GetParam(AAXGainPlug::kGain)->ToNormalized(12.0));
  instance->SetParameter(kAAX_ParameterID_MasterBypass, 1.0);
  const auto out = RenderRamp(300);
  EXPECT_EQ(plug->mProcessCalls, 0);
  EXPECT_TRUE(plug->IsBypassed());
  // memcmp demands bit-identical samples, with no tolerance.
  for (size_t c = 0; c < 2; ++c) EXPECT_EQ(0, std::memcmp(out[c].data(), lastInput[c].data(), 300 * sizeof(float)));
}

TEST_F(AdapterTest, BlockGrowthResetsOnce)
{
  // A 1024-frame block causes no reset. The first 2048-frame block grows the block size and resets
  // once. Later smaller or equal blocks reset nothing, so the block size only grows.
  const int resetsAfterInit = plug->mResets;
  RenderRamp(1024);
  EXPECT_EQ(plug->mResets, resetsAfterInit);
  RenderRamp(2048);
  EXPECT_EQ(plug->GetBlockSize(), 2048);
  EXPECT_EQ(plug->mResets, resetsAfterInit + 1);
  RenderRamp(512);
  RenderRamp(2048);
  EXPECT_EQ(plug->GetBlockSize(), 2048);
  EXPECT_EQ(plug->mResets, resetsAfterInit + 1);
}

TEST(Adapter, ChannelCountsComeFromTheStemFormats)
{
  InProcessHost host;
  // The input is 0.5 everywhere. At the default 0 dB gain, the last output sample should still be
  // 0.5 for each channel count.
  for (int channels : {1, 2, 4, 5, 6}) {
    SCOPED_TRACE(channels);
    auto instance = host.Instance(channels);
    ASSERT_TRUE(instance);
    AAXGainPlug* plug = InProcessHost::Plug(*instance);
    std::vector<std::vector<float>> in(size_t(channels), std::vector<float>(64, 0.5f));
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(64, 0.0f));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (auto& c : in) inPointers.push_back(c.data());
    for (auto& c : out) outPointers.push_back(c.data());
    instance->Render(inPointers.data(), outPointers.data(), 64);
    for (int c = 0; c < 6; ++c) {
      // Channels below the instance's count are connected; the rest, up to six, are not.
      EXPECT_EQ(plug->IsInChannelConnected(c), c < channels);
      EXPECT_EQ(plug->IsOutChannelConnected(c), c < channels);
    }
    for (auto& c : out) EXPECT_EQ(c[63], 0.5f);
  }
}

TEST_F(AdapterTest, ChunkErrors)
{
  AAX_IEffectParameters* parameters = instance->Parameters();
  // The out value is preset to 1 to show that an invalid index writes 0. Only index 0 exists, and
  // its ID is the plug-in's unique ID.
  AAX_CTypeID id = 1;
  EXPECT_EQ(parameters->GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(parameters->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, AAX_CTypeID(AAXGainPlug::kUniqueID));

  // The size is preset to 99 so the test sees it zeroed for an unknown chunk ID.
  uint32_t size = 99;
  EXPECT_EQ(parameters->GetChunkSize(AAX_FourCC("QQQQ"), &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);
  // 512 uint64_t values give 4096 bytes, aligned for the chunk record. fSize claims 4000 bytes of
  // room.
  std::vector<uint64_t> storage(512, 0);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  record->fSize = 4000;
  EXPECT_EQ(parameters->GetChunk(AAX_FourCC("QQQQ"), record), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(parameters->SetChunk(AAX_FourCC("QQQQ"), record), AAX_ERROR_INVALID_CHUNK_ID);

  // A record with less room than the state is refused, not overrun.
  ASSERT_EQ(parameters->GetChunkSize(id, &size), AAX_SUCCESS);
  ASSERT_GT(size, 8u);
  // One byte less than the state size is refused. The exact size is accepted, and fSize keeps that
  // size.
  record->fSize = int32_t(size - 1);
  EXPECT_EQ(parameters->GetChunk(id, record), AAX_ERROR_INVALID_CHUNK_ID);
  record->fSize = int32_t(size);
  EXPECT_EQ(parameters->GetChunk(id, record), AAX_SUCCESS);
  EXPECT_EQ(record->fSize, int32_t(size));
}

TEST_F(AdapterTest, SetChunkRoundTrip)
{
  // Mode at 0.5 maps to 0.5 · 4 = 2, whose text is "Gamma".
  instance->SetParameter("1", plug->GetParam(AAXGainPlug::kGain)->ToNormalized(-6.0));
  instance->SetParameter("2", 0.5);
  std::vector<uint8_t> state;
  ASSERT_EQ(instance->SaveState(&state), AAX_SUCCESS);
  ASSERT_GT(state.size(), 4u);
  uint32_t framed = 0;
  // The first four bytes are a native-order uint32 giving the length of the XML that follows.
  std::memcpy(&framed, state.data(), 4);
  EXPECT_EQ(framed + 4, state.size());  // 32-bit length, then the XML document
  EXPECT_NE(std::string(state.begin() + 4, state.end()).find("PresetXMLTree"), std::string::npos);

  // Moves both values away from the saved state so the load has to restore them.
  instance->SetParameter("1", 0.9);
  instance->SetParameter("2", 0.0);
  instance->Automation().Clear();
  plug->mParamChanges.clear();
  const int32_t before = Changes();
  ASSERT_EQ(instance->LoadState(state), AAX_SUCCESS);
  EXPECT_NEAR(plug->GetParam(AAXGainPlug::kGain)->Value(), -6.0, 1e-6);
  EXPECT_EQ(plug->GetParam(AAXGainPlug::kMode)->Int(), 2);
  // A load reports every parameter once to the plug-in and once to the host, but bumps the host's
  // change counter only once.
  EXPECT_EQ(plug->mParamChanges.size(), size_t(AAXGainPlug::kNumParams));
  EXPECT_EQ(instance->Automation().Count(), size_t(AAXGainPlug::kNumParams));  // every value told to the host
  EXPECT_EQ(Changes(), before + 1);
  std::string text;
  instance->Parameters()->GetParameterValueString("2", &text);
  EXPECT_EQ(text, "Gamma");
}

// A chunk that does not load is refused with an error result; the values stay as they were and the
// host still hears every one of them.
TEST_F(AdapterTest, SetChunkReportsARefusedChunk)
{
  instance->SetParameter("1", plug->GetParam(AAXGainPlug::kGain)->ToNormalized(-6.0));
  std::vector<uint8_t> state;
  ASSERT_EQ(instance->SaveState(&state), AAX_SUCCESS);
  const std::string text(state.begin() + 4, state.end());

  // Builds a chunk in the saved state's layout: a 4-byte length, then the document.
  auto framed = [](const std::string& document) {
    std::vector<uint8_t> chunk(4 + document.size());
    const uint32_t length = uint32_t(document.size());
    std::memcpy(chunk.data(), &length, 4);
    std::memcpy(chunk.data() + 4, document.data(), document.size());
    return chunk;
  };
  std::string foreign = text;
  // Replaces the 9 characters of "TestMaker" to make an otherwise valid document from another
  // vendor.
  foreign.replace(foreign.find("TestMaker"), 9, "OtherMaker");
  std::string deep;
  // Produces well-formed XML nested 300 elements deep.
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  const struct
  {
    const char* what;
    std::vector<uint8_t> chunk;
  } cases[] = {
      {"empty", {}},
      {"random bytes", {1, 2, 3, 250, 17, 0, 9}},
      {"cut short", std::vector<uint8_t>(state.begin(), state.begin() + long(state.size() / 2))},
      {"another vendor", framed(foreign)},
      {"nested too deep", framed(deep)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    instance->Automation().Clear();
    const int32_t before = Changes();
    // Each bad chunk returns AAX_ERROR_CHUNK_REFUSED. The gain stays at −6 dB, yet the host hears
    // every parameter and counts one change, as with a good load.
    EXPECT_EQ(instance->LoadState(c.chunk), AAX_ERROR_CHUNK_REFUSED);
    EXPECT_NEAR(plug->GetParam(AAXGainPlug::kGain)->Value(), -6.0, 1e-6);
    EXPECT_EQ(instance->Automation().Count(), size_t(AAXGainPlug::kNumParams));
    EXPECT_EQ(Changes(), before + 1);
  }
  // The untouched document, framed the same way, loads. This shows the refusals above come from
  // their content, not the framing.
  EXPECT_EQ(instance->LoadState(framed(text)), AAX_SUCCESS);
}

// A host whose automation, told of a value, waits for a thread of its own that sets the gain and so
// needs the plug-in's lock: a state load tells it every value without a deadlock, and the set that
// came in between is the last value of the parameter, of the host's copy and of what the host heard.
TEST_F(AdapterTest, AStateLoadTellsAHostThatWaitsForItsOwnThread)
{
  // On its first set request, this host starts a thread that sets the gain through the plug-in. It
  // then blocks for up to 20 s until that set finishes, recording whether it did.
  struct WaitingHost : AAX_IAutomationDelegate
  {
    AAX_Result TouchParameter(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result ReleaseParameter(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override
    {
      // Keeps the last value heard for each ID.
      heard[id] = value;
      if (!thread.joinable()) {
        thread = std::thread([this] {
          plug->UpdateParameterNormalizedValue("1", setValue);
          setDone = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!setDone && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        setInTime = setDone.load();
      }
      return AAX_SUCCESS;
    }

    AAXGainPlug* plug = nullptr;
    double setValue = 0.0;
    std::map<std::string, double> heard;
    std::thread thread;
    std::atomic<bool> setDone{false};
    bool setInTime = false;
  };

  instance->SetParameter("1", 0.9);
  std::vector<uint8_t> state;
  ASSERT_EQ(instance->SaveState(&state), AAX_SUCCESS);
  WaitingHost host;
  host.plug = plug;
  host.setValue = 0.25;
  // Re-initializes with the same controller but with this host as the automation delegate.
  ASSERT_EQ(plug->Initialize(plug->Controller(), &host), AAX_SUCCESS);
  EXPECT_EQ(instance->LoadState(state), AAX_SUCCESS);
  if (host.thread.joinable()) host.thread.join();
  EXPECT_TRUE(host.setInTime);
  double hostCopy = -1.0;
  instance->Parameters()->GetParameterNormalizedValue("1", &hostCopy);
  // The thread's 0.25 set after the loaded 0.9 must be the final value in all three places.
  EXPECT_EQ(plug->GetParam(AAXGainPlug::kGain)->GetNormalized(), 0.25);
  EXPECT_EQ(hostCopy, 0.25);
  EXPECT_EQ(host.heard["1"], 0.25);
  // One heard entry per plug-in parameter; the bypass parameter is not told.
  EXPECT_EQ(host.heard.size(), size_t(AAXGainPlug::kNumParams));
}

TEST_F(AdapterTest, CompareActiveChunk)
{
  // 64 uint64_t values give a zeroed 512-byte record.
  std::vector<uint64_t> storage(64, 0);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  bool equal = true;
  record->fChunkID = AAX_CTypeID(AAXGainPlug::kUniqueID);
  EXPECT_EQ(instance->Parameters()->CompareActiveChunk(record, &equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);  // XML state never compares equal
  // A chunk ID other than the plug-in's compares equal.
  record->fChunkID = AAX_FourCC("ELSE");
  equal = false;
  EXPECT_EQ(instance->Parameters()->CompareActiveChunk(record, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
}

TEST_F(AdapterTest, OfflineNotifications)
{
  const int resets = plug->mResets;
  // Entering and leaving offline mode each reset the plug-in once. An unknown notification
  // succeeds without a reset.
  EXPECT_EQ(instance->Notify(kAAXNotification_EnteringOfflineMode), AAX_SUCCESS);
  EXPECT_TRUE(plug->IsRenderingOffline());
  EXPECT_EQ(instance->Notify(kAAXNotification_ExitingOfflineMode), AAX_SUCCESS);
  EXPECT_FALSE(plug->IsRenderingOffline());
  EXPECT_EQ(plug->mResets, resets + 2);
  EXPECT_EQ(instance->Notify(AAX_FourCC("ABCD")), AAX_SUCCESS);
  EXPECT_EQ(plug->mResets, resets + 2);
}

TEST_F(AdapterTest, PrivateDataFieldHoldsTheInstance)
{
  auto* context = static_cast<AAXAlgorithmContext*>(instance->RenderContext());
  ASSERT_NE(context->mPrivateData, nullptr);
  // The private-data field points to a pointer to the plug-in, seen as AAX_CIPlugParameters.
  EXPECT_EQ(*context->mPrivateData, static_cast<AAX_CIPlugParameters*>(plug));

  uint32_t small = 0xFFFFFFFF;
  // The private-data field refuses a 4-byte buffer and leaves it unchanged. The meters field
  // accepts one and zero-fills it.
  EXPECT_NE(plug->ResetFieldData(kFieldPrivateData, &small, sizeof(small)), AAX_SUCCESS);
  EXPECT_EQ(small, 0xFFFFFFFF);
  uint32_t other = 0xFFFFFFFF;
  EXPECT_EQ(plug->ResetFieldData(kFieldMeters, &other, sizeof(other)), AAX_SUCCESS);
  EXPECT_EQ(other, 0u);
}

TEST_F(AdapterTest, GUIObjectWithoutGraphicsOpensNothing)
{
  std::string error;
  ASSERT_TRUE(instance->CreateGUI(&error));
  AAX_Point size;
  size.horz = 12.0f;
  size.vert = 34.0f;
  // Without graphics, the view size keeps the caller's 12 × 34.
  EXPECT_EQ(instance->GUI()->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 12.0f);
  EXPECT_EQ(size.vert, 34.0f);
  int nativeView = 0;
  HostViewContainer container(&nativeView);
  EXPECT_EQ(instance->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(instance->GUI()->ParameterUpdated("2"), AAX_SUCCESS);
  EXPECT_EQ(instance->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_FALSE(plug->ResizeGraphics(100, 100, 0));  // no graphics object: nothing happens
  EXPECT_EQ(container.mSize.horz, 0.0f);
  EXPECT_TRUE(plug->mRescales.empty());
}

// Audio thread, host parameter thread and the GUI timer's output writes on one instance at once:
// the plug-in's lock keeps parameter changes and state reads between render calls.
TEST_F(AdapterTest, HostThreadsShareTheInstanceWithTheAudioThread)
{
  // Three threads share one instance. A host thread sets gain and toggles bypass. A GUI thread
  // reports OutLevel and saves state every 16th round. The main thread renders.
  constexpr int kRounds = 2000;
  std::atomic<int> finished{0};
  std::thread host([&] {
    for (int i = 0; i < kRounds; ++i) {
      instance->Parameters()->UpdateParameterNormalizedValue("1", (i % 10) / 10.0);
      instance->Parameters()->UpdateParameterNormalizedValue(kAAX_ParameterID_MasterBypass, double(i % 2));
    }
    ++finished;
  });
  std::thread gui([&] {
    std::vector<uint8_t> state;
    for (int i = 0; i < kRounds; ++i) {
      plug->InformHostOfParamChange(AAXGainPlug::kOutLevel, (i % 100) / 100.0);
      if (i % 16 == 0) instance->SaveState(&state);
    }
    ++finished;
  });
  // Renders alternating 96- and 128-frame blocks until at least 50 are done and both threads have
  // finished.
  for (int block = 0; block < 50 || finished.load() < 2; ++block) RenderRamp(block % 2 ? 128 : 96);
  host.join();
  gui.join();
  // No block exceeds 1024 frames, so the size never grows. Each InformHostOfParamChange gives one
  // automation event, 2000 in all.
  EXPECT_EQ(plug->GetBlockSize(), 1024);
  EXPECT_EQ(instance->Automation().Count(), size_t(kRounds));
}

// A host thread sets the gain while the user edits it, round after round, in either order: the
// host's copy ends each round at the value the parameter holds.
TEST_F(AdapterTest, HostSetsAndUserEditsLeaveTheHostsCopyAtTheParametersValue)
{
  // Each round, the user edit and the host set race in no fixed order. After both, the host's copy
  // must equal the parameter.
  constexpr int kRounds = 3000;
  const IParam* gain = plug->GetParam(AAXGainPlug::kGain);
  const double hostValue = gain->ToNormalized(12.0), userValue = gain->ToNormalized(-12.0);
  std::atomic<int> hostRound{-1}, hostDone{-1};
  std::thread host([&] {
    for (int round = 0; round < kRounds; ++round) {
      while (hostRound.load() < round) std::this_thread::yield();
      instance->Parameters()->UpdateParameterNormalizedValue("1", hostValue);
      hostDone.store(round);
    }
  });
  int differing = 0;
  for (int round = 0; round < kRounds; ++round) {
    hostRound.store(round);
    plug->SetParameterFromGUI(AAXGainPlug::kGain, userValue);
    while (hostDone.load() < round) std::this_thread::yield();
    double hostCopy = -1.0;
    instance->Parameters()->GetParameterNormalizedValue("1", &hostCopy);
    if (std::fabs(hostCopy - gain->GetNormalized()) > 1e-12) ++differing;
  }
  host.join();
  EXPECT_EQ(differing, 0) << "rounds of " << kRounds;
}

TEST(AdapterTaper, MapsThroughTheParameterAndConstrains)
{
  IParam param;
  // The taper delegate maps through this IParam, and the test checks that its clone keeps that
  // mapping.
  param.InitDouble("Window", 400.0, 10.0, 10000.0, 1.0, "ms", "", 2.0);
  AAX_CIPlugTaperDelegate<double> taper(&param);
  std::unique_ptr<AAX_ITaperDelegate<double>> clone(taper.Clone());
  EXPECT_EQ(clone->GetMinimumValue(), 10.0);
  EXPECT_EQ(clone->GetMaximumValue(), 10000.0);
  EXPECT_EQ(clone->ConstrainRealValue(-5.0), 10.0);
  EXPECT_EQ(clone->ConstrainRealValue(20000.0), 10000.0);
  for (double real : {10.0, 400.0, 5000.0, 10000.0})
    EXPECT_NEAR(clone->NormalizedToReal(clone->RealToNormalized(real)), real, 1e-9 * real);
  // Out-of-range inputs clamp: normalized 1.5 gives the maximum, and real 1e9 gives 1.0.
  EXPECT_EQ(clone->NormalizedToReal(1.5), 10000.0);
  EXPECT_EQ(clone->RealToNormalized(1e9), 1.0);
  EXPECT_DOUBLE_EQ(clone->RealToNormalized(400.0), param.ToNormalized(400.0));
}

}  // namespace

TEST_F(AdapterTest, CustomDataTextWithItsSizeFirstAndNothingForOtherTypes)
{
  AAX_IEffectParameters* parameters = instance->Parameters();
  uint32_t written = 99;
  // A null buffer is refused, but the needed size is still reported through `written`.
  EXPECT_EQ(parameters->GetCustomData(kAAX_CustomData_DisplayedReadouts, 0, nullptr, &written),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(written, 15u);  // the text and its terminating zero
  char data[15];
  // 14 bytes is one short, so it is refused; 15 bytes succeeds.
  EXPECT_EQ(parameters->GetCustomData(kAAX_CustomData_DisplayedReadouts, 14, data, &written),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(parameters->GetCustomData(kAAX_CustomData_DisplayedReadouts, 15, data, &written), AAX_SUCCESS);
  // 14 characters plus the terminating zero make the 15 bytes.
  EXPECT_STREQ(data, "Level\t-6.0\tdB\n");
  std::string text;
  EXPECT_TRUE(instance->GetCustomText(kAAX_CustomData_DisplayedReadouts, &text));
  EXPECT_EQ(text, "Level\t-6.0\tdB\n");
  // An unknown data type returns AAX_ERROR_UNIMPLEMENTED and sets `written` to 0.
  EXPECT_EQ(parameters->GetCustomData(AAX_FourCC("none"), 15, data, &written), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(instance->GetCustomText(AAX_FourCC("none"), &text));
}
