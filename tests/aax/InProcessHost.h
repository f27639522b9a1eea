// The harness host driving the test plug-in inside the test program: the description goes into a
// host collection, instances come from the registered callbacks.
#pragma once

#include <memory>
#include <string>

#include "host/plugin/HostDescription.h"
#include "host/plugin/HostInstance.h"
#include "plug/aax/AAXDescription.h"
#include "plug/aax/AAX_CEffectGUI_IPLUG.h"
#include "tests/aax/AAXGainPlug.h"

inline IACFUnknown* CreateAAXGainPlug()
{
  return static_cast<AAX_CIPlugParameters*>(new AAXGainPlug());
}

inline AAXPlugInfo AAXGainPlugInfo(const char* channelIOs = "1-1 2-2 4-4 5-5 6-6")
{
  return {"TestPlug",
          "TestMaker",
          channelIOs,
          "com.TestMaker.aax.TestPlug",
          AAX_CTypeID(AAXGainPlug::kMfrID),
          AAX_CTypeID(AAXGainPlug::kUniqueID),
          0x10203,
          0x200,
          false,
          0};
}

struct InProcessHost
{
  explicit InProcessHost(const char* channelIOs = "1-1 2-2 4-4 5-5 6-6")
  {
    mResult =
        DescribeEffect(&mCollection, AAXGainPlugInfo(channelIOs), CreateAAXGainPlug, AAX_CEffectGUI_IPLUG::Create);
  }

  const HostEffect& Effect() const { return *mCollection.mEffects.at(0); }

  // An initialised instance of the component with the given input count.
  std::unique_ptr<HostInstance> Instance(int inputs, double sampleRate = 48000.0)
  {
    for (const HostComponent* component : Effect().mComponents)
      if (AAX_StemChannelCount(component->InputStemFormat()) == inputs) {
        std::string error;
        return HostInstance::Create(Effect(), *component, sampleRate, &error);
      }
    return nullptr;
  }

  static AAXGainPlug* Plug(const HostInstance& instance) { return dynamic_cast<AAXGainPlug*>(instance.Parameters()); }

  HostCollection mCollection;
  AAX_Result mResult = AAX_SUCCESS;
};
