#pragma once
// A small plug-in with one parameter of each kind and the product's state identity.

#include "product/BrelvoIdentity.h"
#include "tests/plug/HookRecordingPlug.h"

class FuzzPlug : public HookRecordingPlug
{
public:
  explicit FuzzPlug(bool xmlState) : HookRecordingPlug(5, "1-1 2-2", 2)
  {
    mXMLState = xmlState;
    SetPresetVendorInfo("Ostrane", "Brelvo", kBrelvoVersion);
    GetParam(0)->InitEnum("Type", 1, 3);
    GetParam(0)->SetDisplayText(0, "RMS");
    GetParam(1)->InitDouble("RMS Window", 600.0, 10.0, 10000.0, 1.0, "ms", "", 2.5);
    GetParam(2)->InitInt("GUI Layout", 0, 0, 3);
    GetParam(3)->InitDouble("Gain", -18.0, -40.0, 0.0, 0.1, "dB");
    GetParam(4)->InitEnum("Sync", 0, 2);
    GetParam(4)->SetIsPartialState(false);
  }

  // Every value must lie in its range and convert to a display text after any load.
  void CheckValues() const
  {
    for (int i = 0; i < NParams(); ++i) {
      const IParam* param = GetParam(i);
      if (!(param->Value() >= param->GetMin() && param->Value() <= param->GetMax())) __builtin_trap();
      char text[64];
      param->GetDisplayForHost(text);
    }
  }
};
