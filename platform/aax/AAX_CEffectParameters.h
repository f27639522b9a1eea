// Base of an effect's parameters object: parameter manager, packet dispatcher, change counter and
// the host's controller. Effects override EffectInit and the chunk and render operations.
#pragma once

#include <atomic>

#include "platform/aax/AAX_CPacketDispatcher.h"
#include "platform/aax/AAX_CParameterManager.h"
#include "platform/aax/AAX_IEffectParameters.h"

// Implements every host-facing operation of AAX_IEffectParameters. Effects derive from it, add
// parameters in EffectInit, and reach the shared state through the protected members or the
// accessors below.
class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;
  // Copying is deleted; the parameter manager's unique pointers and the dispatcher's mutex could
  // not be copied anyway.
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  void* QueryInterface(AAX_CTypeID interfaceID) override;

  AAX_Result Initialize(AAX_IController* controller, AAX_IAutomationDelegate* automation) override;
  AAX_Result Uninitialize() override;

  AAX_Result GetNumberOfParameters(int32_t* count) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, AAX_CParamID* id) const override;
  AAX_Result GetParameterName(AAX_CParamID id, std::string* name) const override;
  AAX_Result GetParameterType(AAX_CParamID id, int32_t* type) const override;
  AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const override;
  AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterValueString(AAX_CParamID id, std::string* text) const override;
  AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue, std::string* text) const override;
  AAX_Result GetParameterValueFromString(AAX_CParamID id, double* normalizedValue,
                                         const std::string& text) const override;

  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalizedValue) override;
  AAX_Result TouchParameter(AAX_CParamID id) override;
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double normalizedValue) override;
  AAX_Result ReleaseParameter(AAX_CParamID id) override;
  AAX_Result GetNumberOfChanges(int32_t* changes) const override;

  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) override;

  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
  AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;
  // No data blocks: AAX_ERROR_UNIMPLEMENTED.
  AAX_Result GetCustomData(AAX_CTypeID type, uint32_t size, void* data, uint32_t* written) override;

  // Null until Initialize runs; Uninitialize leaves it set.
  AAX_IController* Controller() const { return mController; }
  // Null before Initialize, after Uninitialize, or when the host passed none, so callers must test
  // it.
  AAX_IAutomationDelegate* AutomationDelegate() const { return mAutomation; }
  AAX_CParameterManager& ParameterManager() { return mParameterManager; }
  AAX_CPacketDispatcher& PacketDispatcher() { return mPacketDispatcher; }
  // A relaxed increment is enough because the counter only has to grow and orders no other data.
  // UpdateParameterNormalizedValue calls it, and derived effects may call it for changes of their
  // own.
  void AddChange() { mNumPlugInChanges.fetch_add(1, std::memory_order_relaxed); }

protected:
  // The effect's own initialisation: create and add its parameters.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  // Identifiers are unique here because AddParameter refuses duplicates, so a lookup by identifier
  // finds at most one parameter.
  AAX_CParameterManager mParameterManager;
  // Holds the identifiers marked by host value updates until someone collects them with TakeDirty.
  AAX_CPacketDispatcher mPacketDispatcher;
  // Atomic so that increments and the host's poll through GetNumberOfChanges may come from
  // different threads without a data race.
  std::atomic<int32_t> mNumPlugInChanges{0};

private:
  // Finds the parameter and checks the out argument, then lets read fill it.
  template <typename Out, typename Read>
  AAX_Result ReadParameter(AAX_CParamID id, Out* out, Read read) const;

  // Borrowed from the host in Initialize and never deleted here.
  AAX_IController* mController = nullptr;
  AAX_IAutomationDelegate* mAutomation = nullptr;
};
