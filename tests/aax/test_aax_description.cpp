// The effect description as the host receives it.
#include <gtest/gtest.h>

#include "tests/aax/InProcessHost.h"

namespace {

int32_t PropertyOf(const HostComponent& component, uint32_t property)
{
  int32_t value = -1;
  // A missing property fails the current test but still returns -1, so the comparison that follows
  // also fails and shows -1.
  EXPECT_TRUE(component.mProperties->GetProperty(property, &value)) << "property " << property;
  return value;
}

TEST(AAXDescription, OneEffectWithFiveComponents)
{
  InProcessHost host;
  ASSERT_EQ(host.mResult, AAX_SUCCESS);
  ASSERT_EQ(host.mCollection.mEffects.size(), 1u);
  const HostEffect& effect = host.Effect();
  EXPECT_EQ(effect.mEffectID, "com.TestMaker.aax.TestPlug");
  EXPECT_EQ(effect.mNames, std::vector<std::string>{"TestPlug"});
  EXPECT_EQ(effect.mCategories, std::vector<uint32_t>{0x200});
  EXPECT_EQ(host.mCollection.mPackageNames, std::vector<std::string>{"TestPlug"});
  EXPECT_EQ(host.mCollection.mManufacturerNames, std::vector<std::string>{"TestMaker"});
  EXPECT_EQ(host.mCollection.mPackageVersion, 0x10203u);
  EXPECT_NE(effect.Proc(kAAXProcPtr_CreateEffectParameters), nullptr);
  EXPECT_NE(effect.Proc(kAAXProcPtr_CreateEffectGUI), nullptr);

  // One expected stem format per token of the default channel list, in token order.
  const uint32_t formats[] = {0x1, 0x10002, 0x40004, 0x50005, 0x60006};
  ASSERT_EQ(effect.mComponents.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const HostComponent& component = *effect.mComponents[k];
    const std::string digit = std::to_string(k + 1);
    EXPECT_EQ(uint32_t(PropertyOf(component, kAAXProperty_InputStemFormat)), formats[k]);
    EXPECT_EQ(uint32_t(PropertyOf(component, kAAXProperty_OutputStemFormat)), formats[k]);
    // Plug-in IDs follow the component's 1-based position, so the first component is "EFN1" and
    // the fifth "EFN5".
    EXPECT_EQ(FourCCText(uint32_t(PropertyOf(component, kAAXProperty_PlugInID_Native))), "EFN" + digit);
    EXPECT_EQ(FourCCText(uint32_t(PropertyOf(component, kAAXProperty_PlugInID_AudioSuite))), "EFA" + digit);
    EXPECT_EQ(FourCCText(uint32_t(PropertyOf(component, kAAXProperty_ManufacturerID))), "TSTM");
    EXPECT_EQ(FourCCText(uint32_t(PropertyOf(component, kAAXProperty_ProductID))), "TSTP");
    EXPECT_EQ(PropertyOf(component, kAAXProperty_CanBypass), 1);
    EXPECT_EQ(PropertyOf(component, kAAXProperty_AlgorithmLocation), 0);
    // No side-chain property and no reserved property are set, even with a null output pointer.
    EXPECT_FALSE(component.mProperties->GetProperty(kAAXProperty_SupportsSideChain, nullptr));
    EXPECT_FALSE(component.mProperties->GetProperty(kAAXProperty_Reserved151, nullptr));
    EXPECT_EQ(component.mProcessProc, &AlgorithmProcessFunction);

    // Properties in the order they are added.
    const std::vector<std::pair<uint32_t, int32_t>> properties = {
        {kAAXProperty_AlgorithmLocation, 0},
        {kAAXProperty_InputStemFormat, int32_t(formats[k])},
        {kAAXProperty_OutputStemFormat, int32_t(formats[k])},
        {kAAXProperty_CanBypass, 1},
        {kAAXProperty_ManufacturerID, int32_t(AAXGainPlug::kMfrID)},
        {kAAXProperty_ProductID, int32_t(AAXGainPlug::kUniqueID)},
        {kAAXProperty_PlugInID_Native, int32_t(kNativePlugInIDs[k])},
        {kAAXProperty_PlugInID_AudioSuite, int32_t(kAudioSuitePlugInIDs[k])},
    };
    // Comparing the whole list means any extra, missing or reordered property fails the test.
    EXPECT_EQ(component.mProperties->mProperties, properties);

    // Fields in the order described: placeholders for global MIDI, input MIDI, the transport
    // node, audio, buffer length, the meter placeholder, then the instance pointer block.
    ASSERT_EQ(component.mFields.size(), 8u);
    // The field indices in the order they were described; the same indices are looked up one by
    // one below.
    const AAX_CFieldIndex order[] = {6, 5, 7, 0, 1, 2, 9, 8};
    for (size_t f = 0; f < 8; ++f) EXPECT_EQ(component.mFields[f].mIndex, order[f]);
    // Each of these three placeholders is a 4-byte private-data field.
    for (AAX_CFieldIndex placeholder : {5u, 6u, 9u}) {
      const HostField* field = component.FindField(placeholder);
      EXPECT_EQ(field->mKind, HostField::kPrivateData);
      EXPECT_EQ(field->mSize, 4);
    }
    const HostField* transport = component.FindField(7);
    EXPECT_EQ(transport->mKind, HostField::kMIDINode);
    EXPECT_EQ(transport->mNodeType, kAAX_MIDINode_Transport);
    EXPECT_EQ(transport->mName, "Transport");
    EXPECT_EQ(transport->mOptions, 0xFFFFu);
    EXPECT_EQ(component.FindField(8)->mKind, HostField::kPrivateData);
    EXPECT_EQ(component.FindField(8)->mSize, 8);
    // Field index 3 is never described.
    EXPECT_EQ(component.FindField(3), nullptr);  // no side chain
  }
}

TEST(AAXDescription, TokensThatDoNotReadAsTwoNumbersTakeNoID)
{
  struct Case
  {
    const char* channelIOs;
    std::vector<uint32_t> inputFormats;
  };
  const Case cases[] = {
      {"1-1 x-2 2-2", {0x1, 0x10002}},
      {"a-1 6-6", {0x60006}},
      {"9-9 0-1", {0xFF9C0000, 0xFF9C0000}},  // 9 channels and 0 channels have no stem format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channelIOs);
    InProcessHost host(c.channelIOs);
    ASSERT_EQ(host.mResult, AAX_SUCCESS);
    const auto& components = host.Effect().mComponents;
    ASSERT_EQ(components.size(), c.inputFormats.size());
    for (size_t k = 0; k < components.size(); ++k) {
      EXPECT_EQ(components[k]->InputStemFormat(), c.inputFormats[k]);
      int32_t nativeID = 0;
      components[k]->mProperties->GetProperty(kAAXProperty_PlugInID_Native, &nativeID);
      EXPECT_EQ(FourCCText(uint32_t(nativeID)), "EFN" + std::to_string(k + 1));
    }
  }
  // Every count from 1 to 8 survives the round trip through a stem format, and a negative count
  // gives no format.
  for (int count = 1; count <= 8; ++count) EXPECT_EQ(AAX_StemChannelCount(StemFormatByChannels(count)), count);
  EXPECT_EQ(StemFormatByChannels(-1), kAAX_StemFormat_None);
}

// A collection that gives no descriptor, or whose descriptors refuse names.
class FailingCollection : public HostCollection
{
public:
  class RefusingEffect : public HostEffect
  {
  public:
    // Refusing every name makes the description fail at its first AddName call.
    AAX_Result AddName(const char*) override { return AAX_ERROR_INVALID_ARGUMENT; }
  };
  // Returns null when mNoDescriptor is set; otherwise returns a new refusing effect that stays
  // owned by the collection, replacing any earlier one.
  AAX_IEffectDescriptor* NewDescriptor() override
  {
    if (mNoDescriptor) return nullptr;
    mRefusing = std::make_unique<RefusingEffect>();
    return mRefusing.get();
  }
  bool mNoDescriptor = false;
  std::unique_ptr<RefusingEffect> mRefusing;
};

TEST(AAXDescription, FailuresAreReportedAndTheEffectIsNotAdded)
{
  FailingCollection noDescriptor;
  noDescriptor.mNoDescriptor = true;
  EXPECT_EQ(DescribeEffect(&noDescriptor, AAXGainPlugInfo(), CreateAAXGainPlug, AAX_CEffectGUI_IPLUG::Create),
            AAX_ERROR_NULL_OBJECT);
  // With no descriptor, the description stops before any manufacturer name is recorded.
  EXPECT_TRUE(noDescriptor.mManufacturerNames.empty());

  FailingCollection refusing;
  EXPECT_NE(DescribeEffect(&refusing, AAXGainPlugInfo(), CreateAAXGainPlug, AAX_CEffectGUI_IPLUG::Create), AAX_SUCCESS);
  EXPECT_TRUE(refusing.mEffects.empty());
  // Manufacturer name and package version are recorded before the name is refused, but the
  // half-built effect is never added.
  EXPECT_EQ(refusing.mManufacturerNames, std::vector<std::string>{"TestMaker"});
  EXPECT_EQ(refusing.mPackageVersion, 0x10203u);

  // More configurations than there are plug-in IDs.
  HostCollection crowded;
  // All nine tokens read as valid, so only their number can cause the failure.
  EXPECT_NE(DescribeEffect(&crowded, AAXGainPlugInfo("1-1 1-1 1-1 1-1 1-1 1-1 1-1 1-1 1-1"), CreateAAXGainPlug,
                           AAX_CEffectGUI_IPLUG::Create),
            AAX_SUCCESS);
  EXPECT_TRUE(crowded.mEffects.empty());
}

TEST(AAXDescription, RenderCallbackSkipsContextsWithoutAnInstance)
{
  // Three contexts are built: a null pointer, a field array with every entry null, and one whose
  // private-data field points to a null instance pointer.
  void* emptyFields[10] = {};
  AAX_CIPlugParameters* noInstance = nullptr;
  void* noInstanceFields[10] = {};
  noInstanceFields[kFieldPrivateData] = &noInstance;
  void* const contexts[] = {nullptr, emptyFields, noInstanceFields};
  // Takes the context range as begin and end pointers, like an iterator pair.
  AlgorithmProcessFunction(contexts, contexts + 3);  // must not crash
  SUCCEED();
}

}  // namespace
