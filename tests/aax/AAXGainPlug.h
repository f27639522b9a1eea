// A small plug-in on the AAX binding for the binding's tests, the harness tests and the render
// benchmark: a gain stage over every routed channel, with one parameter of each kind and one
// output parameter. It counts the hooks the binding calls.
#pragma once

#include <cmath>
#include <vector>

#include "plug/aax/IPlugAAX.h"

// Each hook the binding calls leaves a trace in the public members below, so a test can check
// which hooks ran, how often and in what order.
class AAXGainPlug : public IPlugAAX
{
public:
  // The enumerators are the parameter indices, and kNumParams, the count of the five before it, is
  // passed to the base constructor as the number of parameters.
  enum { kGain, kMode, kWindow, kCount, kOutLevel, kNumParams };
  static constexpr int kUniqueID = AAX_FourCC("TSTP");
  static constexpr int kMfrID = AAX_FourCC("TSTM");

  // The default list has five tokens, one per channel configuration, and the description test
  // expects one component for each.
  explicit AAXGainPlug(const char* channelIOs = "1-1 2-2 4-4 5-5 6-6")
      : IPlugAAX(nullptr, kNumParams, channelIOs, 1, "TestPlug", "", "TestMaker", 0x10203, kUniqueID, kMfrID, 0, false,
                 true, false, 0)
  {
    GetParam(kGain)->InitDouble("Gain", 0.0, -24.0, 24.0, 0.1, "dB");
    GetParam(kMode)->InitEnum("Mode", 0, 5);
    const char* modes[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
    // Gives each of the five enum values its own display name, so index 2 shows as "Gamma".
    for (int i = 0; i < 5; ++i) GetParam(kMode)->SetDisplayText(i, modes[i]);
    GetParam(kWindow)->InitDouble("Window", 400.0, 10.0, 10000.0, 1.0, "ms");
    GetParam(kCount)->InitInt("Count", 3, 1, 8);
    // The default sits at the bottom of the range, -144 dB.
    GetParam(kOutLevel)->InitDouble("OUT: Level", -144.0, -144.0, 0.0, 0.1, "dB");
    mXMLState = true;
    SetPresetVendorInfo("TestMaker", "TestPlug", "1.2.3");
  }

  void Reset() override
  {
    // The counter and the change list are updated while holding mMutex.
    WDL_MutexLock lock(&mMutex);
    ++mResets;
  }

  void OnParamChange(int paramIdx) override
  {
    WDL_MutexLock lock(&mMutex);
    // Every change is recorded, for any parameter, in the order it arrives.
    mParamChanges.push_back(paramIdx);
    // Turns decibels into a linear factor with 10^(dB/20): +6 dB gives about 1.995 and -24 dB
    // about 0.063. No other parameter affects the gain.
    if (paramIdx == kGain) mGainFactor = std::pow(10.0, GetParam(kGain)->Value() / 20.0);
  }

  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override
  {
    ++mProcessCalls;
    for (int c = 0; c < NOutChannels(); ++c)
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = c < NInChannels() ? inputs[c][i] * mGainFactor : 0.0;
    ITimeInfo time;
    GetTime(&time);
    // Keeps the transport time read during the latest render call.
    mLastTime = time;
  }

  void OnGUIOpen() override { ++mGUIOpens; }
  void OnGUIClose() override { ++mGUICloses; }
  // Stores each keepControls argument in call order.
  void OnGUIRescale(int keepControls) override { mRescales.push_back(keepControls); }
  bool CustomDataText(AAX_CTypeID type, WDL_String* text) override
  {
    // Only the displayed-readouts type gets text; for any other type it returns false and leaves
    // text unchanged.
    if (type != kAAX_CustomData_DisplayedReadouts) return false;
    // One readout per line, with name, value and unit separated by tabs.
    text->Set("Level\t-6.0\tdB\n");
    return true;
  }

  int mResets = 0;
  int mGUIOpens = 0, mGUICloses = 0;
  std::vector<int> mRescales;
  int mProcessCalls = 0;
  double mGainFactor = 1.0;
  std::vector<int> mParamChanges;
  ITimeInfo mLastTime;
};
