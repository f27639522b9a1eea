// The real module's description as a host receives it: the names, codes, plug-in IDs and version a
// host stores with a session to find the plug-in again.
#include <gtest/gtest.h>

#include <iterator>

#include "host/HostModule.h"

namespace {

TEST(ProductModule, DescribesTheProductsIdentity)
{
#ifndef BRELVO_MODULE_PATH
  GTEST_SKIP() << "the product module is not part of this build";
#else
  HostModule module;
  std::string error;
  ASSERT_TRUE(module.Load(BRELVO_MODULE_PATH, &error)) << error;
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
#endif
}

}  // namespace
