/*
 * Turns the product's AAXPlugInfo into the effect description the host reads at registration, and
 * renders audio for the host afterwards. DescribeEffect adds the names and category, then reads
 * the blank-separated channel configurations and fills one AAXSetupInfo per configuration.
 * DescribeAlgorithmComponent turns each setup into a component whose fields follow
 * EAAXContextField, with its properties and the native render callback. Result codes of all steps
 * are ORed together, so a single failure leaves the total unequal to AAX_SUCCESS.
 * AlgorithmProcessFunction later reads each context's private-data field, which the component
 * reserves at pointer size, to reach the instance that renders.
 */
#include "plug/aax/AAXDescription.h"

#include <cstdio>
#include <string>

#include "plug/aax/IPlugAAX.h"

const AAX_EStemFormat kStemFormatByChannels[9] = {
    kAAX_StemFormat_None, 0x1, 0x10002, 0x20003, 0x40004, 0x50005, 0x60006, 0x80007, 0xC0008,
};

const AAX_CTypeID kNativePlugInIDs[8] = {
    AAX_FourCC("EFN1"), AAX_FourCC("EFN2"), AAX_FourCC("EFN3"), AAX_FourCC("EFN4"),
    AAX_FourCC("EFN5"), AAX_FourCC("EFN6"), AAX_FourCC("EFN7"), AAX_FourCC("EFN8"),
};

const AAX_CTypeID kAudioSuitePlugInIDs[8] = {
    AAX_FourCC("EFA1"), AAX_FourCC("EFA2"), AAX_FourCC("EFA3"), AAX_FourCC("EFA4"),
    AAX_FourCC("EFA5"), AAX_FourCC("EFA6"), AAX_FourCC("EFA7"), AAX_FourCC("EFA8"),
};

AAX_EStemFormat StemFormatByChannels(int channels)
{
  // Any count outside the table's nine entries gives no format rather than reading past the array.
  if (channels < 0 || channels > 8) return kAAX_StemFormat_None;
  return kStemFormatByChannels[channels];
}

namespace {

// Bytes reserved in place of a MIDI node or meters that the setup does not ask for.
constexpr int32_t kPlaceholderSize = 4;
// The private-data field holds the instance pointer that AlgorithmProcessFunction reads through
// mPrivateData.
constexpr int32_t kInstancePointerSize = 8;

// Calls add for every line of text up to the first empty one.
template <typename AddLine>
void ForEachLine(const char* text, AddLine add)
{
  // A null text acts as "" and gives no call. Example: "A\nB" gives "A", then "B"; "A\n\nB" stops
  // after "A"; a trailing line break ends the loop at the empty rest.
  std::string all(text ? text : "");
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = std::min(all.find('\n', start), all.size());
    if (end == start) break;
    add(all.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// Either way the field is described, with a MIDI node or with a placeholder of kPlaceholderSize
// bytes.
AAX_Result AddMIDIOrPlaceholder(AAX_IComponentDescriptor* component, AAX_CFieldIndex field, bool wanted,
                                AAX_EMIDINodeType type, const char* name, uint32_t mask)
{
  if (wanted) return component->AddMIDINode(field, type, name, mask);
  return component->AddPrivateData(field, kPlaceholderSize, 0);
}

}  // namespace

AAX_Result DescribeAlgorithmComponent(AAX_IEffectDescriptor* descriptor, const AAXSetupInfo& setup)
{
  AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
  if (!component) return AAX_ERROR_NULL_OBJECT;

  AAX_Result result = AAX_SUCCESS;
  result |= AddMIDIOrPlaceholder(component, kFieldGlobalMIDI, setup.mNeedsGlobalMIDI, kAAX_MIDINode_Global,
                                 setup.mGlobalMIDINodeName, setup.mGlobalMIDIEventMask);
  result |= AddMIDIOrPlaceholder(component, kFieldInputMIDI, setup.mNeedsInputMIDI, kAAX_MIDINode_LocalInput,
                                 setup.mInputMIDINodeName, setup.mInputMIDIChannelMask);
  result |= AddMIDIOrPlaceholder(component, kFieldTransport, setup.mNeedsTransport, kAAX_MIDINode_Transport,
                                 setup.mTransportMIDINodeName, 0xFFFF);
  result |= component->AddAudioIn(kFieldAudioIn);
  result |= component->AddAudioOut(kFieldAudioOut);
  if (setup.mNeedsSideChain) result |= component->AddSideChainIn(kFieldSideChain);
  result |= component->AddAudioBufferLength(kFieldBufferLength);
  if (setup.mNumMeters > 0)
    result |= component->AddMeters(kFieldMeters, setup.mMeterIDs, uint32_t(setup.mNumMeters));
  else
    result |= component->AddPrivateData(kFieldMeters, kPlaceholderSize, 0);
  // 16 is the size of the stem name and format arrays, so larger counts are cut there.
  for (int i = 0; i < setup.mNumAuxOutputStems && i < 16; ++i)
    result |= component->AddAuxOutputStem(setup.mAuxOutputStemFormats[i], setup.mAuxOutputStemNames[i]);
  result |= component->AddPrivateData(kFieldPrivateData, kInstancePointerSize, 0);

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  // The component is not added when its property map cannot be made.
  if (!properties) return result | AAX_ERROR_NULL_OBJECT;
  if (setup.mProperty151) properties->AddProperty(kAAXProperty_Reserved151, 1);
  result |= properties->AddProperty(kAAXProperty_AlgorithmLocation, int32_t(setup.mProperty56));
  result |= properties->AddProperty(kAAXProperty_InputStemFormat, int32_t(setup.mInputStemFormat));
  result |= properties->AddProperty(kAAXProperty_OutputStemFormat, int32_t(setup.mOutputStemFormat));
  if (setup.mNeedsSideChain) result |= properties->AddProperty(kAAXProperty_SupportsSideChain, 1);
  result |= properties->AddProperty(kAAXProperty_CanBypass, setup.mProperty60 ? 1 : 0);
  result |= properties->AddProperty(kAAXProperty_ManufacturerID, int32_t(setup.mManufacturerID));
  result |= properties->AddProperty(kAAXProperty_ProductID, int32_t(setup.mProductID));
  result |= properties->AddProperty(kAAXProperty_PlugInID_Native, int32_t(setup.mPluginID));
  if (setup.mAudioSuiteID != kAAX_NoID)
    result |= properties->AddProperty(kAAXProperty_PlugInID_AudioSuite, int32_t(setup.mAudioSuiteID));

  // The render callback is registered with the property map, and only then is the component handed
  // to the descriptor.
  result |= component->AddProcessProc_Native(AlgorithmProcessFunction, properties);
  result |= descriptor->AddComponent(component);
  return result;
}

AAX_Result DescribeEffect(AAX_ICollection* collection, const AAXPlugInfo& info, AAX_CreateObjectProc createParameters,
                          AAX_CreateObjectProc createGUI)
{
  // The collection is used again below for package and manufacturer names, so a null one is
  // refused before anything else.
  AAX_IEffectDescriptor* descriptor = collection ? collection->NewDescriptor() : nullptr;
  if (!descriptor) return AAX_ERROR_NULL_OBJECT;

  AAX_Result result = AAX_SUCCESS;
  ForEachLine(info.effectName, [&](const char* name) {
    result |= descriptor->AddName(name);
    collection->AddPackageName(name);
  });
  result |= descriptor->AddCategory(info.category);

  // Configurations are separated by blanks; one that does not read as two numbers takes no ID.
  const std::string channelIOs(info.channelIOs ? info.channelIOs : "");
  int described = 0;
  size_t start = 0;
  while (start < channelIOs.size()) {
    size_t end = channelIOs.find(' ', start);
    if (end == std::string::npos) end = channelIOs.size();
    // Consecutive blanks give empty tokens, which fail the scan below and are skipped without
    // taking an ID.
    const std::string token = channelIOs.substr(start, end - start);
    start = end + 1;
    int inputs = 0, outputs = 0;
    // Example: "1-1 2-2" gives two components, the first with the first native and AudioSuite IDs,
    // the second with the second. Trailing text after the two numbers is ignored.
    if (std::sscanf(token.c_str(), "%d-%d", &inputs, &outputs) != 2) continue;
    // A ninth readable configuration has no ID left; the error is recorded and the rest of the
    // list is dropped, which also keeps AddEffect from running.
    if (described >= 8) {
      result |= AAX_ERROR_INVALID_ARGUMENT;
      break;
    }
    AAXSetupInfo setup;
    setup.mInputStemFormat = StemFormatByChannels(inputs);
    setup.mOutputStemFormat = StemFormatByChannels(outputs);
    setup.mManufacturerID = info.mfrID;
    setup.mProductID = info.uniqueID;
    setup.mPluginID = kNativePlugInIDs[described];
    setup.mAudioSuiteID = kAudioSuitePlugInIDs[described];
    setup.mProperty60 = true;
    setup.mNeedsInputMIDI = info.doesMidi;
    // The string lives until the end of this iteration, so the pointer stored in setup stays valid
    // through DescribeAlgorithmComponent.
    const std::string midiName = std::string(info.effectName ? info.effectName : "") + " Midi";
    setup.mInputMIDINodeName = midiName.c_str();
    setup.mInputMIDIChannelMask = 1;
    setup.mNeedsTransport = true;
    setup.mProperty56 = 0;
    setup.mNeedsSideChain = info.sideChainChannels > 0;
    result |= DescribeAlgorithmComponent(descriptor, setup);
    ++described;
  }

  result |= descriptor->AddProcPtr(createParameters, kAAXProcPtr_CreateEffectParameters);
  result |= descriptor->AddProcPtr(createGUI, kAAXProcPtr_CreateEffectGUI);
  // The effect is added only when every earlier step returned AAX_SUCCESS; otherwise the combined
  // error is returned.
  if (result == AAX_SUCCESS) result = collection->AddEffect(info.bundleID, descriptor);

  // The manufacturer and package version are set whether or not the effect was added.
  ForEachLine(info.mfrName, [&](const char* name) { collection->SetManufacturerName(name); });
  collection->SetPackageVersion(info.packageVersion);
  return result;
}

void AlgorithmProcessFunction(void* const* first, void* const* end)
{
  for (void* const* walk = first; walk != end; ++walk) {
    auto* context = static_cast<AAXAlgorithmContext*>(*walk);
    // A null context, a null private-data pointer or a null instance pointer in it is skipped, and
    // the other contexts are still rendered.
    if (!context || !context->mPrivateData || !*context->mPrivateData) continue;
    (*context->mPrivateData)->RenderAudio(context);
  }
}
