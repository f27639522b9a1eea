#pragma once
// A plug-in subclass for framework tests: answers the host-layer hooks and records the calls
// the framework makes into it.

#include <vector>

#include "plug/IPlugBase.h"

class HookRecordingPlug : public IPlugBase
{
public:
  HookRecordingPlug(int nParams, const char* channelIO = "1-1 2-2", int nPresets = 1, int latency = 0)
      : IPlugBase(nParams, channelIO, nPresets, "Effect", "Product", "Maker", 0x00040300, 0x42726C76, 0x4F737472,
                  latency, false, true, false, kAPIAAX)
  {}

  void OnParamChange(int paramIdx) override
  {
    WDL_MutexLock lock(&mMutex);  // as the product does: the lock is taken again inside loads
    mParamChanges.push_back(paramIdx);
  }
  bool AllowStateTransfer(int what) override
  {
    mTransferQuestions.push_back(what);
    return mAllowTransfer;
  }
  void InformHostOfParamChange(int paramIdx, double normalized) override
  {
    mHostChanges.push_back({paramIdx, normalized});
  }
  void OnPresetRestored() override { ++mPresetsRestored; }

  void BeginInformHostOfParamChange(int) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfProgramChange() override {}
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return -1.0; }
  void GetTimeSig(int*, int*) override {}
  void GetTime(ITimeInfo*) override {}
  bool ResizeGraphics(int, int, int) override { return false; }
  bool SendMidiMsg(IMidiMsg*) override { return false; }

  struct HostChange
  {
    int mIdx;
    double mNormalized;
  };
  std::vector<int> mParamChanges;
  std::vector<int> mTransferQuestions;
  std::vector<HostChange> mHostChanges;
  int mPresetsRestored = 0;
  bool mAllowTransfer = true;
};
