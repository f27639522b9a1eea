// The description interfaces the host implements and the module fills at registration: collection,
// effect descriptor, component descriptor and property map.
#pragma once

#include "platform/aax/ACF.h"

class AAX_IEffectParameters;
class AAX_IEffectGUI;

// Creation callbacks registered with AddProcPtr; the host owns and deletes what they return.
typedef IACFUnknown* (*AAX_CreateObjectProc)();
enum AAX_EProcPtrID : uint32_t {
  kAAXProcPtr_CreateEffectParameters = 0,
  kAAXProcPtr_CreateEffectGUI = 1,
};

// Native render callback: an array of render-context pointers, first and one past the last.
typedef void (*AAX_CProcessProc)(void* const* first, void* const* end);

enum AAX_EMIDINodeType : uint32_t {
  kAAX_MIDINode_LocalInput = 0,
  kAAX_MIDINode_LocalOutput = 1,
  kAAX_MIDINode_Global = 2,
  kAAX_MIDINode_Transport = 3,
};

// Property identifiers of a component's property map.
enum AAX_EProperty : uint32_t {
  kAAXProperty_ManufacturerID = 11,
  kAAXProperty_ProductID = 12,
  kAAXProperty_PlugInID_Native = 13,
  kAAXProperty_PlugInID_AudioSuite = 14,
  kAAXProperty_InputStemFormat = 51,
  kAAXProperty_OutputStemFormat = 52,
  kAAXProperty_AlgorithmLocation = 56,  // 0: the host's own processor
  kAAXProperty_CanBypass = 60,          // 1: the host may bypass the component
  kAAXProperty_SupportsSideChain = 116,
  kAAXProperty_Reserved151 = 151,  // carried for the host, no meaning in this layer
};

class AAX_IPropertyMap
{
public:
  virtual ~AAX_IPropertyMap() {}
  virtual AAX_Result AddProperty(uint32_t property, int32_t value) = 0;
  virtual bool GetProperty(uint32_t property, int32_t* value) const = 0;
};

// One algorithm component: the fields of its render context and its render callback.
class AAX_IComponentDescriptor
{
public:
  virtual ~AAX_IComponentDescriptor() {}
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAuxOutputStem(AAX_EStemFormat format, const char* name) = 0;
  virtual AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t count) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask) = 0;
  // A block of size bytes that the host allocates per instance and fills through ResetFieldData.
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, uint32_t options) = 0;
  // The map belongs to the descriptor.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;
};

class AAX_IEffectDescriptor
{
public:
  virtual ~AAX_IEffectDescriptor() {}
  // The component belongs to the effect descriptor; AddComponent adds it to the effect.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddProcPtr(AAX_CreateObjectProc proc, AAX_EProcPtrID procID) = 0;
};

class AAX_ICollection
{
public:
  virtual ~AAX_ICollection() {}
  // The descriptor belongs to the collection; AddEffect publishes it under the effect identifier.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};
