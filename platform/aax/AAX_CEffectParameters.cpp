/*
 * Implements the effect-parameters object the host talks to. Queries find a parameter in
 * mParameterManager by identifier or index and copy one property out. Host value updates store the
 * value, bump the change counter and mark the identifier dirty in mPacketDispatcher. The plug-in's
 * own gestures and sets are passed to the automation delegate when one is present. Initialize
 * stores the host's pointers and then runs EffectInit, where derived effects add their parameters.
 * The chunk, notification and custom-data methods keep no state and return fixed results.
 */
#include "platform/aax/AAX_CEffectParameters.h"

#include <cstring>

#include "platform/aax/AAX_HostInterfaces.h"

AAX_CEffectParameters::AAX_CEffectParameters()
{
  // Paired with the -1 in the destructor so that each live instance is counted exactly once.
  AAX_CountObject(+1);
}

AAX_CEffectParameters::~AAX_CEffectParameters()
{
  AAX_CountObject(-1);
}

void* AAX_CEffectParameters::QueryInterface(AAX_CTypeID interfaceID)
{
  // Only the effect-parameters interface is answered; any other identifier gets null.
  if (interfaceID == kAAXInterface_EffectParameters) return static_cast<AAX_IEffectParameters*>(this);
  return nullptr;
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller, AAX_IAutomationDelegate* automation)
{
  // Both pointers are stored before EffectInit runs, so the effect's initialisation can already
  // reach Controller() and AutomationDelegate().
  mController = controller;
  mAutomation = automation;
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
  // Only the automation delegate is dropped, so later Touch, Set and Release calls succeed without
  // telling anyone; the controller pointer stays as it was.
  mAutomation = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const
{
  if (!count) return AAX_ERROR_INVALID_ARGUMENT;
  *count = mParameterManager.NumParameters();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, AAX_CParamID* id) const
{
  const AAX_IParameter* parameter = mParameterManager.GetParameter(index);
  // The lookup comes first, so an out-of-range index reports AAX_ERROR_INVALID_PARAMETER_ID even
  // when id is also null.
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!id) return AAX_ERROR_INVALID_ARGUMENT;
  *id = parameter->Identifier();
  return AAX_SUCCESS;
}

template <typename Out, typename Read>
AAX_Result AAX_CEffectParameters::ReadParameter(AAX_CParamID id, Out* out, Read read) const
{
  const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!out) return AAX_ERROR_INVALID_ARGUMENT;
  // The lambda's result becomes the method's result, which lets GetParameterValueFromString report
  // a parse failure; an unknown identifier is reported ahead of a null out pointer.
  return read(*parameter, out);
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, std::string* name) const
{
  return ReadParameter(id, name, [](const AAX_IParameter& p, std::string* out) {
    *out = p.Name();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, int32_t* type) const
{
  return ReadParameter(id, type, [](const AAX_IParameter& p, int32_t* out) {
    *out = p.GetType();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const
{
  return ReadParameter(id, steps, [](const AAX_IParameter& p, int32_t* out) {
    *out = int32_t(p.GetNumberOfSteps());
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const
{
  return ReadParameter(id, automatable, [](const AAX_IParameter& p, bool* out) {
    *out = p.Automatable();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const
{
  return ReadParameter(id, value, [](const AAX_IParameter& p, double* out) {
    *out = p.GetNormalizedDefaultValue();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
  return ReadParameter(id, value, [](const AAX_IParameter& p, double* out) {
    *out = p.GetNormalizedValue();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, std::string* text) const
{
  return ReadParameter(id, text, [](const AAX_IParameter& p, std::string* out) {
    // The display delegate's boolean is ignored, so success is returned even for a value with no
    // listed text; a string delegate then gives the bare number.
    p.GetValueString(out);
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double normalizedValue,
                                                              std::string* text) const
{
  return ReadParameter(id, text, [normalizedValue](const AAX_IParameter& p, std::string* out) {
    // Formats the given normalized value through the taper without touching the parameter's stored
    // value.
    p.GetNormalizedValueString(normalizedValue, out);
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString(AAX_CParamID id, double* normalizedValue,
                                                              const std::string& text) const
{
  return ReadParameter(id, normalizedValue, [&text](const AAX_IParameter& p, double* out) {
    // A text the display delegate can't read, that isn't wholly a number, or that lies outside the
    // taper's range gives AAX_ERROR_INVALID_ARGUMENT.
    return p.GetNormalizedValueFromString(text, out) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
  });
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double normalizedValue)
{
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The parameter clamps and stores the value; AddChange then bumps the counter the host polls,
  // and the identifier is queued so its data is posted to the algorithm again.
  parameter->UpdateNormalizedValue(normalizedValue);
  AddChange();
  return mPacketDispatcher.SetDirty(id, true);
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
  if (!mParameterManager.GetParameterByID(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
  // Unknown identifiers fail even without a delegate; with no delegate the gesture is accepted and
  // dropped.
  return mAutomation ? mAutomation->TouchParameter(id) : AAX_SUCCESS;
}

// The plug-in has already applied the change on its side: the host parameter takes the value at
// once and the host's automation hears of it; nothing comes back through
// UpdateParameterNormalizedValue.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double normalizedValue)
{
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->UpdateNormalizedValue(normalizedValue);
  // Posts the value the parameter kept, not the argument. For example, 1.7 is clamped to 1.0 and
  // posted as the normalized form of the taper's maximum. A NaN argument leaves the old value, and
  // that old value is posted. No change is counted and nothing is marked dirty.
  return mAutomation ? mAutomation->PostSetValueRequest(id, parameter->GetNormalizedValue()) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
  if (!mParameterManager.GetParameterByID(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
  // Mirrors TouchParameter: the identifier is checked first, then the release goes to the delegate
  // if there is one.
  return mAutomation ? mAutomation->ReleaseParameter(id) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* changes) const
{
  if (!changes) return AAX_ERROR_INVALID_ARGUMENT;
  *changes = mNumPlugInChanges.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* chunkID) const
{
  // There are no chunks, so index 0 already fails and the host's walk from 0 ends at once; chunkID
  // is zeroed for callers that read it regardless.
  if (chunkID) *chunkID = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t* size)
{
  if (size) *size = 0;
  // No chunk is ever listed, so every chunk identifier is unknown.
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*)
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, bool* isEqual)
{
  // With no chunk state, any chunk compares equal, so the instance never appears to differ from
  // stored state.
  if (isEqual) *isEqual = true;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) const
{
  // A zero-size field succeeds even with null data; otherwise the whole block is zeroed, whatever
  // the field index.
  if (size == 0) return AAX_SUCCESS;
  if (!data) return AAX_ERROR_INVALID_ARGUMENT;
  std::memset(data, 0, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, uint32_t)
{
  // Notifications of every type are accepted and ignored.
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetCustomData(AAX_CTypeID, uint32_t, void*, uint32_t* written)
{
  // written is zeroed so a caller reading it sees no data.
  if (written) *written = 0;
  return AAX_ERROR_UNIMPLEMENTED;
}
