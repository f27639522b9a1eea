// The real module's description as a host receives it: the names, codes, plug-in IDs and version a
// host stores with a session to find the plug-in again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "host/plugin/HostInstance.h"
#include "host/plugin/HostModule.h"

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

// A list parameter names each choice one way only. A list of words takes a choice as shown or its
// number counted from 0; a list whose choices show numbers (channel configurations) takes a choice
// as shown or the number it shows, never a position, which would read "4" as "5.1" or "6 Ch.".
// Anything else is refused, naming the choices.
TEST_F(ProductModule, ListParametersTakeEachChoiceOneWayOnly)
{
  std::string error;
  std::unique_ptr<HostInstance> instance =
      HostInstance::Create(*module.Effect(), *module.Effect()->mComponents[1], 48000.0, &error);
  ASSERT_TRUE(instance) << error;
  const struct List
  {
    std::string name, before, choices;  // each case starts from the value before
  } lists[] = {
      {"EBU Channel Config", "2.0", R"("1.0", "2.0", "4.0", "4.1", "5.1")"},
      {"Dial Channel Config", "2.0", R"("1.0", "2.0", "4.0", "4.1", "5.1")"},
      {"RMS Channel Config", "Right", R"("Stereo", "Left", "Right", "4 Ch.", "6 Ch.")"},
      {"Type", "DIAL", R"("RMS", "EBU", "DIAL")"},
  };
  const struct
  {
    const char* assignment;
    const char* shown;  // null: refused
  } cases[] = {
      {"EBU Channel Config=5.1", "5.1"},
      {"EBU Channel Config= 4.0 ", "4.0"},
      {"EBU Channel Config=4", "4.0"},
      {"EBU Channel Config=1", "1.0"},
      {"EBU Channel Config=4.10", "4.1"},
      {"EBU Channel Config=1.6", nullptr},
      {"EBU Channel Config=0", nullptr},
      {"EBU Channel Config=5", nullptr},
      {"EBU Channel Config=4.05", nullptr},
      {"EBU Channel Config=", nullptr},
      {"Dial Channel Config=1", "1.0"},
      {"Dial Channel Config=3", nullptr},
      {"RMS Channel Config=4", "4 Ch."},
      {"RMS Channel Config=6", "6 Ch."},
      {"RMS Channel Config=Left", "Left"},
      {"RMS Channel Config=1", nullptr},
      {"Type=EBU", "EBU"},
      {"Type=1", "EBU"},
      {"Type=0", "RMS"},
      {"Type=1.0", nullptr},
      {"Type=ebu", nullptr},
      {"Type=3", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignment);
    const std::string assignment = c.assignment, name = assignment.substr(0, assignment.find('='));
    const List& list = *std::find_if(std::begin(lists), std::end(lists), [&](const List& l) { return l.name == name; });
    ASSERT_EQ(instance->SetParameterFromAssignment(name + "=" + list.before, &error),
              HostInstance::Assignment::kApplied)
        << error;
    error.clear();
    const HostInstance::Assignment result = instance->SetParameterFromAssignment(assignment, &error);
    HostParameterInfo info;
    ASSERT_TRUE(instance->GetParameterInfo(instance->FindParameterByName(name).c_str(), &info));
    if (c.shown) {
      EXPECT_EQ(result, HostInstance::Assignment::kApplied) << error;
      EXPECT_EQ(info.mText, c.shown);
    } else {
      EXPECT_EQ(result, HostInstance::Assignment::kWrong);
      EXPECT_EQ(info.mText, list.before);
      EXPECT_NE(error.find("its choices are " + list.choices + " (written as shown"), std::string::npos) << error;
    }
  }
}

}  // namespace
