// The effect-parameters object of an instance as the host sees it.
#pragma once

#include <string>

#include "platform/aax/ACF.h"

class AAX_IController;
class AAX_IAutomationDelegate;

class AAX_IEffectParameters : public IACFUnknown
{
public:
  // Hands the object the host's controller and automation delegate (either may be null) and runs
  // the effect's initialisation. Called once, before the first render call.
  virtual AAX_Result Initialize(AAX_IController* controller, AAX_IAutomationDelegate* automation) = 0;
  virtual AAX_Result Uninitialize() = 0;

  // Parameters, by index (0 .. count - 1) or by identifier.
  virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_CParamID* id) const = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID id, std::string* name) const = 0;
  virtual AAX_Result GetParameterType(AAX_CParamID id, int32_t* type) const = 0;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const = 0;
  virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result GetParameterValueString(AAX_CParamID id, std::string* text) const = 0;
  virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue, std::string* text) const = 0;
  virtual AAX_Result GetParameterValueFromString(AAX_CParamID id, double* normalizedValue,
                                                 const std::string& text) const = 0;

  // The host sets a value (automation playback, a control surface, the host's own editor).
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalizedValue) = 0;
  // The plug-in's own gestures and value changes, passed on to the host's automation.
  virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double normalizedValue) = 0;
  virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
  // Count of changes the plug-in made on its own; the host polls it to mark its project changed.
  virtual AAX_Result GetNumberOfChanges(int32_t* changes) const = 0;

  // State chunks. The host walks indices from 0 until GetChunkIDFromIndex fails. Before GetChunk
  // the host sets the record's fSize to the capacity of its data area.
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) = 0;

  // The host asks the object to fill a private-data field of a new render context.
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const = 0;
  virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) = 0;
  // Copies the effect's data block of the given type into data (size bytes); *written receives
  // the block's size, also when size is too small (then AAX_ERROR_INVALID_ARGUMENT).
  virtual AAX_Result GetCustomData(AAX_CTypeID type, uint32_t size, void* data, uint32_t* written) = 0;
};
