// The real module's description as a host receives it: the names, codes, plug-in IDs and version a
// host stores with a session to find the plug-in again.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "host/HostInstance.h"
#include "host/HostModule.h"

namespace {

// The product module, loaded through its entry points.
struct ProductModule : ::testing::Test
{
  void SetUp() override
  {
#ifndef BRELVO_MODULE_PATH
    GTEST_SKIP() << "the product module is not part of this build";
#else
    std::string error;
    ASSERT_TRUE(module.Load(BRELVO_MODULE_PATH, &error)) << error;
#endif
  }
  HostModule module;
};

TEST_F(ProductModule, DescribesTheProductsIdentity)
{
  const HostCollection& collection = *module.Description();
  EXPECT_EQ(collection.mManufacturerNames, std::vector<std::string>{"Ostrane"});
  EXPECT_EQ(collection.mPackageNames, std::vector<std::string>{"Brelvo"});
  EXPECT_EQ(collection.mPackageVersion, 0x4030Du);
  ASSERT_EQ(collection.mEffects.size(), 1u);
  const HostEffect& effect = *collection.mEffects[0];
  EXPECT_EQ(effect.mEffectID, "com.Ostrane.aax.Brelvo");
  EXPECT_EQ(effect.mNames, std::vector<std::string>{"Brelvo"});
  EXPECT_EQ(effect.mCategories, std::vector<uint32_t>{0x200});

  struct Expected
  {
    uint32_t format;
    const char* nativeID;
    const char* audioSuiteID;
  };
  const Expected expected[] = {
      {0x1, "EFN1", "EFA1"},     {0x10002, "EFN2", "EFA2"}, {0x40004, "EFN3", "EFA3"},
      {0x50005, "EFN4", "EFA4"}, {0x60006, "EFN5", "EFA5"},
  };
  ASSERT_EQ(effect.mComponents.size(), std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(expected[k].nativeID);
    const HostComponent& component = *effect.mComponents[k];
    EXPECT_EQ(component.InputStemFormat(), expected[k].format);
    EXPECT_EQ(component.OutputStemFormat(), expected[k].format);
    EXPECT_EQ(FourCCText(uint32_t(component.Property(kAAXProperty_ManufacturerID, 0))), "QVHK");
    EXPECT_EQ(FourCCText(uint32_t(component.Property(kAAXProperty_ProductID, 0))), "QVX7");
    EXPECT_EQ(FourCCText(uint32_t(component.Property(kAAXProperty_PlugInID_Native, 0))), expected[k].nativeID);
    EXPECT_EQ(FourCCText(uint32_t(component.Property(kAAXProperty_PlugInID_AudioSuite, 0))), expected[k].audioSuiteID);
    // No MIDI input and no side chain; the transport node is there.
    ASSERT_NE(component.FindField(5), nullptr);
    EXPECT_EQ(component.FindField(5)->mKind, HostField::kPrivateData);
    EXPECT_EQ(component.FindField(3), nullptr);
    ASSERT_NE(component.FindField(7), nullptr);
    EXPECT_EQ(component.FindField(7)->mKind, HostField::kMIDINode);
  }
}

// A host may offer any sample rate: at one the meters refuse, the product initialises through its
// entry points and passes the audio through bit for bit in every mode.
TEST_F(ProductModule, PassesAudioThroughAtRatesTheMetersRefuse)
{
  const HostEffect& effect = *module.Effect();
  const HostComponent& stereo = *effect.mComponents[1];
  constexpr int kFrames = 4800;
  std::vector<float> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    left[size_t(i)] = 0.9f * std::sin(0.01f * float(i));
    right[size_t(i)] = -0.3f * std::sin(0.07f * float(i));
  }
  const float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};
  std::string error;
  for (double rate : {std::nan(""), 0.0, 1.0, 2e9}) {
    SCOPED_TRACE(rate);
    std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, stereo, rate, &error);
    ASSERT_TRUE(instance) << error;
    for (const char* mode : {"Type=RMS", "Type=EBU", "Type=DIAL"}) {
      ASSERT_EQ(instance->SetParameterFromAssignment(mode, &error), HostInstance::Assignment::kApplied) << error;
      instance->Render(inputs, outputs, kFrames);
      EXPECT_EQ(outLeft, left) << mode;
      EXPECT_EQ(outRight, right) << mode;
    }
  }
}

}  // namespace
