// The plug-in object an AAX host talks to: the framework base IPlugBase bound to the host's
// effect-parameters interface.
#pragma once

#include <atomic>

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_IParameter.h"
#include "platform/wdl/WDL_PtrList.h"
#include "platform/wdl/WDL_String.h"
#include "plug/IPlugBase.h"
#include "plug/aax/AAXDescription.h"

// The effect-parameters object with the render entry the render callback calls.
class AAX_CIPlugParameters : public AAX_CEffectParameters
{
public:
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
  AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;
  // Data blocks the plug-in gives as text (CustomDataText), copied with their terminating zero.
  AAX_Result GetCustomData(AAX_CTypeID type, uint32_t size, void* data, uint32_t* written) override;
  // The text of the custom data block of the given type; false when the plug-in has none.
  virtual bool CustomDataText(AAX_CTypeID type, WDL_String* text)
  {
    (void)type;
    (void)text;
    return false;
  }
  // The host's transport stopped (kAAXNotification_TransportStopped).
  virtual void OnTransportStopped() {}
  virtual void RenderAudio(AAXAlgorithmContext* context) = 0;
};

class IPlugAAX : public IPlugBase, public AAX_CIPlugParameters
{
public:
  // The first argument is ignored (kept for the framework's constructor shape).
  IPlugAAX(void* instance, int nParams, const char* channelIOStr, int nPresets, const char* effectName,
           const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency,
           bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int plugScChans);
  ~IPlugAAX() override;

  // ---- IPlugBase hooks ----
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void InformHostOfProgramChange() override {}
  bool IsRenderingOffline() override { return mOffline.load(std::memory_order_relaxed); }
  int GetSamplePos() override;
  double GetTempo() override;
  void GetTimeSig(int* numerator, int* denominator) override;
  void GetTime(ITimeInfo* timeInfo) override;
  bool ResizeGraphics(int w, int h, int keepControls) override;
  void SetLatency(int samples) override;
  bool SendMidiMsg(IMidiMsg*) override { return false; }
  void MarkStateChanged() override { AddChange(); }

  // ---- Host side ----
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalizedValue) override;
  AAX_Result EffectInit() override;
  void RenderAudio(AAXAlgorithmContext* context) override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) override;

  // Host ID of parameter paramIdx; null before EffectInit or for an index outside the list.
  const char* ParamID(int paramIdx) const;
  AAX_IParameter* GetBypassParam() const { return mBypassParam; }
  bool IsSideChainActive() const { return mSideChainActive; }

  AAX_IParameter* mBypassParam = nullptr;  // owned by the parameter manager
  AAX_ITransport* mTransport = nullptr;    // valid during a render call
  WDL_PtrList<WDL_String> mParamIDs;       // owned
  bool mSideChainActive = false;
  int mSideChainChannels;
  int mNumParams;
  std::atomic<bool> mOffline{false};

private:
  AAX_IParameter* CreateHostParameter(int paramIdx, const char* id);
  int ParamIndexFromID(AAX_CParamID id) const;
  void ConnectBuffers(AAXAlgorithmContext* context, int nFrames, int nInputs, int nOutputs);
  void PassMidiToPlug(AAXAlgorithmContext* context);
};
