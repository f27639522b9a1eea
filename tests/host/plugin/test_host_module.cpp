// The test module loaded into the harness through its entry points only.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "host/plugin/HostInstance.h"
#include "host/plugin/HostModule.h"

namespace {

// Runs nm on the module and keeps each defined symbol whose type letter is T, D, B or W (code,
// initialised data, uninitialised data, weak). Comparing the whole set with the seven entry points
// makes any extra exported function or object fail the test, as well as any missing entry point.
TEST(HostModule, ExportsOnlyTheSevenEntryPoints)
{
  FILE* pipe = popen(("nm -D --defined-only '" + std::string(TEST_MODULE_PATH) + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe)) {
    // Each buffer is one byte larger than its sscanf width (63, 7, 399), leaving room for the
    // terminator. A line that yields fewer than three fields is skipped.
    char address[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3 &&
        (type[0] == 'T' || type[0] == 'D' || type[0] == 'B' || type[0] == 'W'))
      exported.insert(name);
  }
  pclose(pipe);
  const std::set<std::string> expected = {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                          "ACFCanUnloadNow",   "ACFStartup",           "ACFShutdown",
                                          "ACFGetSDKVersion"};
  EXPECT_EQ(exported, expected);
}

TEST(HostModule, MissingModuleIsReported)
{
  HostModule module;
  std::string error;
  // A path that does not exist makes Load return false, put a message containing "no module" in
  // error and leave Effect() null.
  EXPECT_FALSE(module.Load("/nonexistent/Brelvo.so", &error));
  EXPECT_NE(error.find("no module"), std::string::npos);
  EXPECT_EQ(module.Effect(), nullptr);
}

TEST(HostModule, RendersAndRoundTripsAChunkThroughTheEntryPoints)
{
  HostModule module;
  std::string error;
  ASSERT_TRUE(module.Load(TEST_MODULE_PATH, &error)) << error;
  const HostEffect& effect = *module.Effect();
  ASSERT_EQ(effect.mComponents.size(), 5u);

  // Component 1 is the one taken as stereo here, which the two inputs checked below confirm.
  const HostComponent& stereo = *effect.mComponents[1];
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, stereo, 44100.0, &error);
  ASSERT_TRUE(instance) << error;
  ASSERT_EQ(instance->NumInputs(), 2);

  std::vector<float> left(512), right(512), outLeft(512), outRight(512);
  for (int i = 0; i < 512; ++i) {
    left[size_t(i)] = 0.001f * float(i);
    right[size_t(i)] = -0.002f * float(i);
  }
  const float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};

  // -6.0206 dB is 20·log10(0.5), so each output sample should be half its input, checked at sample
  // 400 within 1e-6.
  ASSERT_EQ(instance->SetParameterFromAssignment("Gain=-6.0206", &error), HostInstance::Assignment::kApplied) << error;
  instance->Render(inputs, outputs, 512);
  EXPECT_NEAR(outLeft[400], 0.5f * left[400], 1e-6);
  EXPECT_NEAR(outRight[400], 0.5f * right[400], 1e-6);

  std::vector<uint8_t> state;
  // The state is saved while Gain is -6.0206. Gain and Mode are then changed on the first
  // instance, so the second instance's -6.02 dB can only come from the saved bytes.
  ASSERT_EQ(instance->SaveState(&state), AAX_SUCCESS);
  ASSERT_EQ(instance->SetParameterFromAssignment("Gain=0", &error), HostInstance::Assignment::kApplied);
  ASSERT_EQ(instance->SetParameterFromAssignment("Mode=Delta", &error), HostInstance::Assignment::kApplied);

  // A second instance takes the state of the first.
  std::unique_ptr<HostInstance> second = HostInstance::Create(effect, stereo, 44100.0, &error);
  ASSERT_TRUE(second) << error;
  ASSERT_EQ(second->LoadState(state), AAX_SUCCESS);
  HostParameterInfo gain;
  ASSERT_TRUE(second->GetParameterInfo("1", &gain));
  EXPECT_EQ(gain.mText, "-6.02 dB");
  second->Render(inputs, outputs, 512);
  EXPECT_NEAR(outLeft[400], 0.5f * left[400], 1e-6);

  // The module keeps its code while instances live, and lets go once they are gone.
  module.Unload();
  EXPECT_NE(module.Effect(), nullptr);
  instance.reset();
  second.reset();
  module.Unload();
  EXPECT_EQ(module.Effect(), nullptr);
}

}  // namespace
