#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/plug/HookRecordingPlug.h"
#include "tests/plug/RecordingGraphics.h"

namespace {
// Host-side float buffers for one block.
struct HostBuffers
{
  HostBuffers(int channels, int frames) : mData(channels, std::vector<float>(frames, 0.0f))
  {
    for (auto& channel : mData) mPointers.push_back(channel.data());
  }
  std::vector<std::vector<float>> mData;
  std::vector<float*> mPointers;
};

// Connects the first nIn inputs and nOut outputs and attaches the host buffers, as the host layer does.
void ConnectBlock(IPlugBase& plug, HostBuffers& in, int nIn, HostBuffers& out, int nOut, int frames)
{
  plug.SetInputChannelConnections(0, nIn, true);
  plug.SetInputChannelConnections(nIn, plug.NInChannels() - nIn, false);
  plug.AttachInputBuffers(0, plug.NInChannels(), in.mPointers.data(), frames);
  plug.SetOutputChannelConnections(0, nOut, true);
  plug.SetOutputChannelConnections(nOut, plug.NOutChannels() - nOut, false);
  plug.AttachOutputBuffers(0, plug.NOutChannels(), out.mPointers.data());
}
}  // namespace

TEST(IPlugBase, ChannelConfigurationParsing)
{
  const struct
  {
    const char* text;
    int nConfigs;
    int nIn;
    int nOut;
  } cases[] = {
      {"1-1 2-2 4-4 5-5 6-6", 5, 6, 6},
      {"2-1", 1, 2, 1},
      {nullptr, 0, 0, 0},
      {"2-2 ", 2, 2, 2},     // a trailing blank yields one more 0-0 configuration
      {"x-3 1-y", 2, 1, 0},  // numbers that do not parse count 0
  };
  for (const auto& c : cases) {
    HookRecordingPlug plug(2, c.text);
    EXPECT_EQ(plug.NChannelIO(), c.nConfigs) << (c.text ? c.text : "null");
    EXPECT_EQ(plug.NInChannels(), c.nIn);
    EXPECT_EQ(plug.NOutChannels(), c.nOut);
  }
  HookRecordingPlug plug(2, "2-2 ");
  EXPECT_EQ(plug.GetChannelIOConfig(1)->mNIn, 0);
  EXPECT_EQ(plug.GetChannelIOConfig(1)->mNOut, 0);
  EXPECT_FALSE(plug.IsInChannelConnected(2));
}

TEST(IPlugBase, ConstructionDefaults)
{
  HookRecordingPlug plug(3, "1-1", 2);
  EXPECT_EQ(plug.NParams(), 3);
  EXPECT_EQ(plug.GetParam(3), nullptr);
  EXPECT_STREQ(plug.GetPresetName(0), "empty 0");
  EXPECT_STREQ(plug.GetPresetName(1), "empty 1");
  EXPECT_EQ(plug.GetHost(), -1);
  EXPECT_EQ(plug.GetSampleRate(), 44100.0);
  EXPECT_EQ(plug.GetBlockSize(), 0);
  EXPECT_STREQ(plug.GetAPIString(), "AAX");
  EXPECT_STREQ(plug.GetArchString(), "x64");
}

TEST(IPlugBase, BlockSizeChangeZeroesScratchBuffers)
{
  HookRecordingPlug plug(1, "2-2");
  plug.SetBlockSize(4);
  plug.SetInputChannelConnections(0, 2, false);
  plug.mInData.Get(0)[3] = 5.0;
  plug.SetBlockSize(4);  // same size: contents stay
  EXPECT_EQ(plug.mInData.Get(0)[3], 5.0);
  plug.SetBlockSize(8);  // another size: zeroed and re-pointed
  EXPECT_EQ(plug.GetBlockSize(), 8);
  for (int f = 0; f < 8; ++f) EXPECT_EQ(plug.mInData.Get(0)[f], 0.0);
  plug.mInData.Get(1)[0] = 1.0;
  plug.ZeroScratchBuffers();
  EXPECT_EQ(plug.mInData.Get(1)[0], 0.0);
}

TEST(IPlugBase, ProcessAndPassThroughWithFewerInputsOrOutputs)
{
  const int frames = 4;
  // Two inputs, six outputs: channels 0 and 1 copied, 2 to 5 zeroed.
  HookRecordingPlug wide(1, "2-6");
  wide.SetBlockSize(frames);
  HostBuffers in(2, frames), out(6, frames);
  for (int c = 0; c < 2; ++c)
    for (int f = 0; f < frames; ++f) in.mData[c][f] = (float)(c * 10 + f + 1);
  for (auto& channel : out.mData) channel.assign(frames, 99.0f);
  ConnectBlock(wide, in, 2, out, 6, frames);
  wide.ProcessBuffers(0.0f, frames);
  for (int c = 0; c < 6; ++c)
    for (int f = 0; f < frames; ++f) EXPECT_EQ(out.mData[c][f], c < 2 ? in.mData[c][f] : 0.0f) << c << "," << f;

  // Three inputs, one output: only channel 0 passes, in both paths.
  HookRecordingPlug narrow(1, "3-1");
  narrow.SetBlockSize(frames);
  HostBuffers in3(3, frames), out1(1, frames);
  for (int c = 0; c < 3; ++c)
    for (int f = 0; f < frames; ++f) in3.mData[c][f] = (float)(c + 0.5 * f);
  ConnectBlock(narrow, in3, 3, out1, 1, frames);
  narrow.PassThroughBuffers(0.0f, frames);
  for (int f = 0; f < frames; ++f) EXPECT_EQ(out1.mData[0][f], in3.mData[0][f]);
  out1.mData[0].assign(frames, 0.0f);
  narrow.ProcessBuffers(0.0f, frames);
  for (int f = 0; f < frames; ++f) EXPECT_EQ(out1.mData[0][f], in3.mData[0][f]);

  // Of three outputs only the connected one is written to the host.
  HookRecordingPlug subset(1, "3-3");
  subset.SetBlockSize(frames);
  HostBuffers out3(3, frames);
  out3.mData[1].assign(frames, 7.0f);
  ConnectBlock(subset, in3, 3, out3, 1, frames);
  subset.PassThroughBuffers(0.0f, frames);
  for (int f = 0; f < frames; ++f) {
    EXPECT_EQ(out3.mData[0][f], in3.mData[0][f]);
    EXPECT_EQ(out3.mData[1][f], 7.0f);
  }

  // Unconnected inputs read their zeroed scratch buffers; host buffers go to connected ones in order.
  HookRecordingPlug partial(1, "2-2");
  partial.SetBlockSize(frames);
  HostBuffers in1(1, frames), out2(2, frames);
  in1.mData[0].assign(frames, 3.0f);
  out2.mData[1].assign(frames, 9.0f);
  ConnectBlock(partial, in1, 1, out2, 2, frames);
  partial.ProcessBuffers(0.0f, frames);
  for (int f = 0; f < frames; ++f) {
    EXPECT_EQ(out2.mData[0][f], 3.0f);
    EXPECT_EQ(out2.mData[1][f], 0.0f);
  }
}

TEST(IPlugBase, LatencyDelayLine)
{
  const int frames = 5;
  HookRecordingPlug plug(1, "1-1", 1, 3);
  plug.mDelay = new NChanDelayLine(1, 1);
  plug.SetLatency(3);
  plug.SetBlockSize(frames);
  HostBuffers in(1, frames), out(1, frames);
  for (int f = 0; f < frames; ++f) in.mData[0][f] = (float)(f + 1);
  ConnectBlock(plug, in, 1, out, 1, frames);
  plug.PassThroughBuffers(0.0f, frames);
  const float expected[frames] = {0, 0, 0, 1, 2};
  for (int f = 0; f < frames; ++f) EXPECT_EQ(out.mData[0][f], expected[f]);

  // Processing writes the inputs into the line, so a later pass-through continues from them.
  plug.ProcessBuffers(0.0f, frames);
  ConnectBlock(plug, in, 1, out, 1, frames);
  plug.PassThroughBuffers(0.0f, frames);
  const float continued[frames] = {3, 4, 5, 1, 2};
  for (int f = 0; f < frames; ++f) EXPECT_EQ(out.mData[0][f], continued[f]);

  // Latency 0 is the direct copy.
  plug.SetLatency(0);
  plug.PassThroughBuffers(0.0f, frames);
  for (int f = 0; f < frames; ++f) EXPECT_EQ(out.mData[0][f], in.mData[0][f]);
}

TEST(IPlugBase, ParameterEntryFromGUI)
{
  HookRecordingPlug plug(2);
  plug.GetParam(1)->InitDouble("Gain", 0.0, -20.0, 20.0, 0.1, "dB");

  plug.SetParameterFromGUI(1, 0.75);
  EXPECT_DOUBLE_EQ(plug.GetParam(1)->Value(), 10.0);
  ASSERT_EQ(plug.mHostChanges.size(), 1u);
  EXPECT_EQ(plug.mHostChanges[0].mNormalized, 0.75);
  EXPECT_EQ(plug.mParamChanges, std::vector<int>{1});

  plug.SetParameterFromGUI1(1, false, -10.0);  // real value converted first, no OnParamChange
  EXPECT_DOUBLE_EQ(plug.GetParam(1)->Value(), -10.0);
  ASSERT_EQ(plug.mHostChanges.size(), 2u);
  EXPECT_DOUBLE_EQ(plug.mHostChanges[1].mNormalized, 0.25);
  EXPECT_EQ(plug.mParamChanges.size(), 1u);

  plug.DirtyParameters();
  ASSERT_EQ(plug.mHostChanges.size(), 4u);
  EXPECT_EQ(plug.mHostChanges[2].mIdx, 0);
  EXPECT_EQ(plug.mHostChanges[3].mIdx, 1);
}

TEST(IPlugBase, AttachGraphicsPushesNormalizedValues)
{
  HookRecordingPlug plug(2);
  plug.GetParam(0)->InitDouble("Gain", 10.0, -20.0, 20.0, 0.1, "dB");
  plug.AttachGraphics(nullptr);
  EXPECT_EQ(plug.GetGUI(), nullptr);

  RecordingGraphics* graphics = new RecordingGraphics(&plug);
  plug.AttachGraphics(graphics);  // owned by the plug-in from here on
  EXPECT_EQ(plug.GetGUI(), graphics);
  EXPECT_EQ(graphics->mPrepared, 1);
  ASSERT_EQ(graphics->mPushes.size(), 2u);
  EXPECT_DOUBLE_EQ(graphics->mPushes[0].mValue, 0.75);
  EXPECT_TRUE(graphics->mPushes[0].mNormalized);

  graphics->mPushes.clear();
  plug.RedrawParamControls();  // real values this time
  ASSERT_EQ(graphics->mPushes.size(), 2u);
  EXPECT_DOUBLE_EQ(graphics->mPushes[0].mValue, 10.0);
  EXPECT_FALSE(graphics->mPushes[0].mNormalized);
}

TEST(IPlugBase, MutexRecursionAndExclusion)
{
  HookRecordingPlug plug(8, "1-1");
  plug.mXMLState = false;
  ByteChunk state;
  ASSERT_TRUE(plug.SerializeState(&state));

  // Another thread holds the lock while this one loads state (OnParamChange for every parameter
  // under the lock) and makes a GUI change (OnParamChange once): both wait, neither deadlocks.
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    WDL_MutexLock lock(&plug.mMutex);
    holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  while (!holding) std::this_thread::yield();
  EXPECT_EQ(plug.UnserializeState(&state, 0), 64);
  plug.SetParameterFromGUI(3, 1.0);
  holder.join();
  EXPECT_EQ(plug.mParamChanges, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 3}));
}

TEST(NChanDelayLine, ChannelsKeepTheirOwnHistory)
{
  // Two inputs, three outputs: two delayed channels; the third output is not touched.
  NChanDelayLine line(2, 3);
  line.SetDelayTime(2);
  double in0[4] = {1, 2, 3, 4}, in1[4] = {10, 20, 30, 40};
  double out0[4], out1[4], out2[4] = {7, 7, 7, 7};
  double* inputs[] = {in0, in1};
  double* outputs[] = {out0, out1, out2};
  line.ProcessBlock(inputs, outputs, 4);
  const double expected0[4] = {0, 0, 1, 2}, expected1[4] = {0, 0, 10, 20};
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(out0[f], expected0[f]) << f;
    EXPECT_EQ(out1[f], expected1[f]) << f;
    EXPECT_EQ(out2[f], 7.0) << f;
  }
  // In place (outputs are the inputs) the history still comes out first.
  line.ProcessBlock(inputs, inputs, 2);
  EXPECT_EQ(in0[0], 3.0);
  EXPECT_EQ(in0[1], 4.0);
  EXPECT_EQ(in1[0], 30.0);
  EXPECT_EQ(in1[1], 40.0);
  // A new delay time restarts from a zeroed ring.
  line.SetDelayTime(1);
  line.ProcessBlock(inputs, outputs, 2);
  EXPECT_EQ(out0[0], 0.0);
  EXPECT_EQ(out0[1], 3.0);
  EXPECT_EQ(out1[1], 30.0);
}
