#pragma once
// A GUI object that draws nothing and records what the plug-in pushes into it.

#include <vector>

#include "tests/support/NullWindowGraphics.h"

class RecordingGraphics : public NullWindowGraphics
{
public:
  explicit RecordingGraphics(IPlugBase* plug) : NullWindowGraphics(plug, 10, 10) {}

  struct Push
  {
    int mIdx;
    double mValue;
    bool mNormalized;
  };
  std::vector<Push> mPushes;
  int mPrepared = 0;

  void PrepDraw() override { ++mPrepared; }
  void SetParameterFromPlug(int paramIdx, double value, bool normalized) override
  {
    mPushes.push_back({paramIdx, value, normalized});
  }
};
