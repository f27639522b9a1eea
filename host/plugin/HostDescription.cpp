/*
 * Records, as plain vectors and maps, what a module declares through the description interfaces: a
 * collection hands out effect descriptors, an effect hands out component descriptors, and a
 * component hands out property maps. Each factory keeps what it makes in a unique_ptr, and the
 * matching Add call accepts only a pointer found among those, so each recorded pointer lives as
 * long as its owner. Order matters: a component needs its render callback and property map before
 * its effect adds it, and an effect is listed by its collection only once its ID is accepted.
 */
#include "host/plugin/HostDescription.h"

#include <algorithm>
#include <cstdio>

// ---- Property map ----

AAX_Result HostPropertyMap::AddProperty(uint32_t property, int32_t value)
{
  // A property set twice keeps its first position and takes the later value; the search is linear
  // over the few properties a component declares.
  for (auto& entry : mProperties)
    if (entry.first == property) {
      entry.second = value;
      return AAX_SUCCESS;
    }
  mProperties.emplace_back(property, value);
  return AAX_SUCCESS;
}

bool HostPropertyMap::GetProperty(uint32_t property, int32_t* value) const
{
  for (const auto& entry : mProperties)
    if (entry.first == property) {
      // A null value pointer is allowed, so the call can just test whether the property is
      // present.
      if (value) *value = entry.second;
      return true;
    }
  return false;
}

// ---- Component ----

// Each field index may be described once.
AAX_Result HostComponent::AddField(const HostField& field)
{
  // A second field with an index already described is refused and the first description stays, so
  // each render-context slot is laid out from one field.
  if (FindField(field.mIndex)) return AAX_ERROR_DUPLICATE;
  mFields.push_back(field);
  return AAX_SUCCESS;
}

AAX_Result HostComponent::AddAudioIn(AAX_CFieldIndex field)
{
  return AddField({HostField::kAudioIn, field});
}
AAX_Result HostComponent::AddAudioOut(AAX_CFieldIndex field)
{
  return AddField({HostField::kAudioOut, field});
}

AAX_Result HostComponent::AddAudioBufferLength(AAX_CFieldIndex field)
{
  return AddField({HostField::kBufferLength, field});
}

AAX_Result HostComponent::AddSideChainIn(AAX_CFieldIndex field)
{
  return AddField({HostField::kSideChainIn, field});
}

AAX_Result HostComponent::AddAuxOutputStem(AAX_EStemFormat format, const char* name)
{
  // Stems are recorded without checks; HostInstance::BuildContext later refuses any component that
  // has one.
  mAuxOutputStems.emplace_back(format, name ? name : "");
  return AAX_SUCCESS;
}

AAX_Result HostComponent::AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t count)
{
  // Zero meters with a null array records an empty list; a count above zero needs the array.
  if (count > 0 && !meterIDs) return AAX_ERROR_INVALID_ARGUMENT;
  HostField entry{HostField::kMeters, field};
  entry.mMeterIDs.assign(meterIDs, meterIDs + count);
  return AddField(entry);
}

AAX_Result HostComponent::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask)
{
  HostField entry{HostField::kMIDINode, field};
  entry.mNodeType = type;
  entry.mName = name ? name : "";
  entry.mOptions = mask;
  return AddField(entry);
}

AAX_Result HostComponent::AddPrivateData(AAX_CFieldIndex field, int32_t size, uint32_t options)
{
  if (size < 0) return AAX_ERROR_INVALID_ARGUMENT;
  HostField entry{HostField::kPrivateData, field};
  entry.mSize = size;
  entry.mOptions = options;
  return AddField(entry);
}

AAX_IPropertyMap* HostComponent::NewPropertyMap()
{
  // The component owns the map, so the pointer handed to the module stays valid while the
  // component lives; AddProcessProc_Native accepts only maps made here.
  mPropertyMaps.push_back(std::make_unique<HostPropertyMap>());
  return mPropertyMaps.back().get();
}

AAX_Result HostComponent::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties)
{
  if (!proc || !properties) return AAX_ERROR_NULL_OBJECT;
  const auto owned = std::find_if(mPropertyMaps.begin(), mPropertyMaps.end(),
                                  [&](const std::unique_ptr<HostPropertyMap>& map) { return map.get() == properties; });
  // A map from another component, or any other object, is refused; a later accepted call replaces
  // both the callback and the map.
  if (owned == mPropertyMaps.end()) return AAX_ERROR_INVALID_ARGUMENT;
  mProcessProc = proc;
  mProperties = owned->get();
  return AAX_SUCCESS;
}

const HostField* HostComponent::FindField(AAX_CFieldIndex index) const
{
  for (const auto& field : mFields)
    if (field.mIndex == index) return &field;
  return nullptr;
}

int32_t HostComponent::Property(uint32_t property, int32_t fallback) const
{
  int32_t value = fallback;
  // GetProperty leaves value untouched when the property is missing, so the fallback stands both
  // with no map and with an undeclared property.
  if (mProperties) mProperties->GetProperty(property, &value);
  return value;
}

AAX_EStemFormat HostComponent::InputStemFormat() const
{
  // A component that declares no stem format gets kAAX_StemFormat_None, which HostInstance::Create
  // hands to its controller.
  return AAX_EStemFormat(Property(kAAXProperty_InputStemFormat, int32_t(kAAX_StemFormat_None)));
}

AAX_EStemFormat HostComponent::OutputStemFormat() const
{
  return AAX_EStemFormat(Property(kAAXProperty_OutputStemFormat, int32_t(kAAX_StemFormat_None)));
}

// ---- Effect descriptor ----

AAX_IComponentDescriptor* HostEffect::NewComponentDescriptor()
{
  mAllComponents.push_back(std::make_unique<HostComponent>());
  return mAllComponents.back().get();
}

AAX_Result HostEffect::AddComponent(AAX_IComponentDescriptor* component)
{
  const auto owned = std::find_if(mAllComponents.begin(), mAllComponents.end(),
                                  [&](const std::unique_ptr<HostComponent>& c) { return c.get() == component; });
  if (owned == mAllComponents.end()) return AAX_ERROR_INVALID_ARGUMENT;
  // A component must have its render callback before it is added; one without is refused with
  // AAX_ERROR_NULL_OBJECT and stays unlisted.
  if (!(*owned)->mProcessProc) return AAX_ERROR_NULL_OBJECT;
  mComponents.push_back(owned->get());
  return AAX_SUCCESS;
}

AAX_Result HostEffect::AddName(const char* name)
{
  // Each accepted name is appended; HostInstance uses the first one as the name in state chunks.
  if (!name || !*name) return AAX_ERROR_INVALID_ARGUMENT;
  mNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result HostEffect::AddCategory(uint32_t category)
{
  mCategories.push_back(category);
  return AAX_SUCCESS;
}

AAX_Result HostEffect::AddProcPtr(AAX_CreateObjectProc proc, AAX_EProcPtrID procID)
{
  if (!proc) return AAX_ERROR_NULL_OBJECT;
  // A later pointer for the same ID replaces the earlier one; Proc returns null for an ID never
  // given.
  mProcs[procID] = proc;
  return AAX_SUCCESS;
}

AAX_CreateObjectProc HostEffect::Proc(AAX_EProcPtrID procID) const
{
  const auto found = mProcs.find(procID);
  return found == mProcs.end() ? nullptr : found->second;
}

// ---- Collection ----

void* HostCollection::QueryInterface(AAX_CTypeID interfaceID)
{
  // The cast returns the address of the AAX_ICollection base, which under multiple inheritance can
  // differ from this; any other interface ID gets null.
  return interfaceID == kAAXInterface_Collection ? static_cast<AAX_ICollection*>(this) : nullptr;
}

AAX_IEffectDescriptor* HostCollection::NewDescriptor()
{
  mAllDescriptors.push_back(std::make_unique<HostEffect>());
  return mAllDescriptors.back().get();
}

AAX_Result HostCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor)
{
  if (!effectID || !*effectID) return AAX_ERROR_INVALID_ARGUMENT;
  const auto owned = std::find_if(mAllDescriptors.begin(), mAllDescriptors.end(),
                                  [&](const std::unique_ptr<HostEffect>& e) { return e.get() == descriptor; });
  if (owned == mAllDescriptors.end()) return AAX_ERROR_INVALID_ARGUMENT;
  // A duplicate ID is refused before mEffectID is written, so a refused descriptor keeps the ID it
  // had.
  for (const HostEffect* effect : mEffects)
    if (effect->mEffectID == effectID) return AAX_ERROR_DUPLICATE;
  (*owned)->mEffectID = effectID;
  mEffects.push_back(owned->get());
  return AAX_SUCCESS;
}

AAX_Result HostCollection::SetManufacturerName(const char* name)
{
  if (!name) return AAX_ERROR_INVALID_ARGUMENT;
  // Each call appends, so repeated calls add names instead of replacing the first.
  mManufacturerNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result HostCollection::AddPackageName(const char* name)
{
  if (!name) return AAX_ERROR_INVALID_ARGUMENT;
  mPackageNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result HostCollection::SetPackageVersion(uint32_t version)
{
  mPackageVersion = version;
  return AAX_SUCCESS;
}

std::string FourCCText(uint32_t code)
{
  std::string text;
  // Bytes are read from the most significant down, so 0x51565837 gives "QVX7".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((code >> shift) & 0xFF);
    // One byte outside printable ASCII turns the whole code into hex, e.g. 1 gives "0x00000001";
    // bytes from 0x80 fail the first test where char is signed and the second where it is
    // unsigned.
    if (c < 0x20 || c > 0x7E) {
      char hex[16];
      std::snprintf(hex, sizeof(hex), "0x%08X", code);
      return hex;
    }
    text += c;
  }
  return text;
}
