// The test plug-in built as a module, for the harness tests and the render benchmark.
#include "tests/aax/AAXGainPlug.h"

const AAXPlugInfo kAAXPlugInfo = {
    "TestPlug",
    "TestMaker",
    "1-1 2-2 4-4 5-5 6-6",
    "com.TestMaker.aax.TestPlug",
    AAX_CTypeID(AAXGainPlug::kMfrID),
    AAX_CTypeID(AAXGainPlug::kUniqueID),
    0x10203,
    0x200,
    false,
    0,
};

IPlugBase* CreatePlugInstance()
{
  return new AAXGainPlug();
}
