// The harness host's side of the effect description: it records what the module describes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/aax/AAX_IDescription.h"

class HostPropertyMap : public AAX_IPropertyMap
{
public:
  AAX_Result AddProperty(uint32_t property, int32_t value) override;
  bool GetProperty(uint32_t property, int32_t* value) const override;

  std::vector<std::pair<uint32_t, int32_t>> mProperties;  // in the order added
};

// One field of a component's render context.
struct HostField
{
  enum Kind { kAudioIn, kAudioOut, kBufferLength, kSideChainIn, kMeters, kMIDINode, kPrivateData };
  HostField(Kind kind, AAX_CFieldIndex index) : mKind(kind), mIndex(index) {}
  Kind mKind;
  AAX_CFieldIndex mIndex;
  int32_t mSize = 0;      // private data: bytes
  uint32_t mOptions = 0;  // private data options, MIDI mask
  AAX_EMIDINodeType mNodeType = kAAX_MIDINode_LocalInput;
  std::string mName;  // MIDI node
  std::vector<AAX_CTypeID> mMeterIDs;
};

class HostComponent : public AAX_IComponentDescriptor
{
public:
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddSideChainIn(AAX_CFieldIndex field) override;
  AAX_Result AddAuxOutputStem(AAX_EStemFormat format, const char* name) override;
  AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t count) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, uint32_t options) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) override;

  const HostField* FindField(AAX_CFieldIndex index) const;
  int32_t Property(uint32_t property, int32_t fallback) const;
  AAX_EStemFormat InputStemFormat() const;
  AAX_EStemFormat OutputStemFormat() const;

  std::vector<HostField> mFields;  // in the order described
  std::vector<std::pair<AAX_EStemFormat, std::string>> mAuxOutputStems;
  AAX_CProcessProc mProcessProc = nullptr;
  const HostPropertyMap* mProperties = nullptr;

private:
  AAX_Result AddField(const HostField& field);
  std::vector<std::unique_ptr<HostPropertyMap>> mPropertyMaps;
};

class HostEffect : public AAX_IEffectDescriptor
{
public:
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddProcPtr(AAX_CreateObjectProc proc, AAX_EProcPtrID procID) override;

  AAX_CreateObjectProc Proc(AAX_EProcPtrID procID) const;

  std::string mEffectID;  // set when the collection adds the effect
  std::vector<std::string> mNames;
  std::vector<uint32_t> mCategories;
  std::vector<const HostComponent*> mComponents;  // added components, in order
  std::map<uint32_t, AAX_CreateObjectProc> mProcs;

private:
  std::vector<std::unique_ptr<HostComponent>> mAllComponents;
};

// The collection the module describes into; the root object the host gives the module.
class HostCollection : public IACFUnknown, public AAX_ICollection
{
public:
  void* QueryInterface(AAX_CTypeID interfaceID) override;

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  std::vector<const HostEffect*> mEffects;  // added effects, in order
  std::vector<std::string> mManufacturerNames;
  std::vector<std::string> mPackageNames;
  uint32_t mPackageVersion = 0;

private:
  std::vector<std::unique_ptr<HostEffect>> mAllDescriptors;
};

// Four-character code as text ("QVX7"); codes with characters outside printable ASCII as hex.
std::string FourCCText(uint32_t code);
