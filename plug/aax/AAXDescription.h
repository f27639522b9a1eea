// The effect description the host reads at registration, the render context layout and the
// native render callback.
#pragma once

#include <cstddef>

#include "platform/aax/AAX_HostInterfaces.h"
#include "platform/aax/AAX_IDescription.h"

class AAX_CIPlugParameters;
class IPlugBase;

// The product's identity, defined once by the product (kAAXPlugInfo) and read by the description.
struct AAXPlugInfo
{
  const char* effectName;  // may hold several names separated by line breaks
  const char* mfrName;     // likewise
  const char* channelIOs;  // configurations "in-out" separated by blanks
  const char* bundleID;    // reverse-DNS identifier of the installed bundle
  AAX_CTypeID mfrID;
  AAX_CTypeID uniqueID;     // product code, also the state chunk's ID
  uint32_t packageVersion;  // 0xMMMMmmbb
  uint32_t category;
  bool doesMidi;
  int sideChainChannels;
};

// Defined by the product, in the module only.
extern const AAXPlugInfo kAAXPlugInfo;
IPlugBase* CreatePlugInstance();

// What one component of the description asks for; filled per channel configuration.
struct AAXSetupInfo
{
  bool mNeedsGlobalMIDI = false;
  const char* mGlobalMIDINodeName = "GlobalMIDI";
  uint32_t mGlobalMIDIEventMask = 0xFFFF;
  bool mNeedsInputMIDI = false;
  const char* mInputMIDINodeName = "InputMIDI";
  uint32_t mInputMIDIChannelMask = 0xFFFF;
  bool mNeedsTransport = false;
  const char* mTransportMIDINodeName = "Transport";
  int32_t mNumMeters = 0;
  const AAX_CTypeID* mMeterIDs = nullptr;
  int32_t mNumAuxOutputStems = 0;
  const char* mAuxOutputStemNames[16] = {};
  AAX_EStemFormat mAuxOutputStemFormats[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  AAX_EStemFormat mInputStemFormat = kAAX_StemFormat_None;
  AAX_EStemFormat mOutputStemFormat = kAAX_StemFormat_None;
  bool mProperty151 = false;
  bool mProperty60 = true;
  AAX_CTypeID mManufacturerID = kAAX_NoID;
  AAX_CTypeID mProductID = kAAX_NoID;
  AAX_CTypeID mPluginID = kAAX_NoID;
  AAX_CTypeID mAudioSuiteID = kAAX_NoID;
  uint32_t mProperty56 = 0;
  bool mNeedsSideChain = false;
};

// Stem format by channel count 0 to 8; other counts give kAAX_StemFormat_None.
AAX_EStemFormat StemFormatByChannels(int channels);
extern const AAX_EStemFormat kStemFormatByChannels[9];

// Native and AudioSuite plug-in IDs of the first to eighth configuration.
extern const AAX_CTypeID kNativePlugInIDs[8];
extern const AAX_CTypeID kAudioSuitePlugInIDs[8];

// Field indices of the render context.
enum EAAXContextField : AAX_CFieldIndex {
  kFieldAudioIn = 0,
  kFieldAudioOut = 1,
  kFieldBufferLength = 2,
  kFieldSideChain = 3,
  kFieldUnused = 4,
  kFieldInputMIDI = 5,
  kFieldGlobalMIDI = 6,
  kFieldTransport = 7,
  kFieldPrivateData = 8,
  kFieldMeters = 9,
};

// The render context the host hands to the render callback, one pointer-sized field each.
struct AAXAlgorithmContext
{
  float** mInputs;
  float** mOutputs;
  int32_t* mBufferLength;
  int32_t* mSideChain;
  void* mUnused;
  AAX_IMIDINode* mInputMIDI;
  AAX_IMIDINode* mGlobalMIDI;
  AAX_IMIDINode* mTransport;
  AAX_CIPlugParameters** mPrivateData;
  float** mMeters;
};
static_assert(offsetof(AAXAlgorithmContext, mPrivateData) == kFieldPrivateData * sizeof(void*),
              "the private-data field sits at its field index");
static_assert(sizeof(AAXAlgorithmContext) == 10 * sizeof(void*), "ten pointer-sized fields");

// Describes the effect of info into the host's collection. Result codes are combined by OR; the
// effect is added only when all steps succeeded.
AAX_Result DescribeEffect(AAX_ICollection* collection, const AAXPlugInfo& info, AAX_CreateObjectProc createParameters,
                          AAX_CreateObjectProc createGUI);
AAX_Result DescribeAlgorithmComponent(AAX_IEffectDescriptor* descriptor, const AAXSetupInfo& setup);

// Native render callback: renders every context whose private data names an instance.
void AlgorithmProcessFunction(void* const* first, void* const* end);
