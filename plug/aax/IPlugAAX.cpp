/*
 * Binds the plug-in to an AAX host. EffectInit registers one master bypass and one host parameter
 * per IParam under the decimal IDs "1" to "n". Host value changes come in through
 * UpdateParameterNormalizedValue, and the plug-in's own gestures go out through the inform hooks.
 * RenderAudio connects the host's buffers each call and holds mMutex for the whole block, the same
 * lock the parameter path takes. The transport queries read the transport pointer the render call
 * stores, and the state travels as one chunk whose ID is the plug-in's unique ID.
 */
#include "plug/aax/IPlugAAX.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/aax/AAX_CParameter.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "plug/IPlugGUI.h"
#include "plug/aax/AAX_CIPlugTaperDelegate.h"

namespace {

// Room for the decimal form of any int plus its terminating zero; snprintf would cut a longer
// text.
constexpr int kIDTextSize = 32;

// Truncates towards zero, limited to the int range (0 for a value that is not a number).
int32_t TruncateToInt(double value)
{
  if (std::isnan(value)) return 0;
  // The clamp must come before the cast, since converting an out-of-range double to int32_t is
  // undefined. For example 1e10 gives INT32_MAX, and -2.7 gives -2.
  if (value >= double(INT32_MAX)) return INT32_MAX;
  if (value <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(value);
}

std::map<int32_t, std::string> DisplayTextMap(const IParam* param)
{
  std::map<int32_t, std::string> texts;
  for (int i = 0; i < param->NDisplayTexts(); ++i) {
    int value = 0;
    const char* text = param->GetDisplayTextAtIdx(i, &value);
    // Keyed by each text's value: a later index with the same value replaces the earlier text, and
    // a null text becomes "".
    texts[value] = text ? text : "";
  }
  return texts;
}

}  // namespace

// ---- AAX_CIPlugParameters ----

AAX_Result AAX_CIPlugParameters::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const
{
  // For the private-data field, the field block receives this object's address; other fields keep
  // the base behaviour.
  if (field != kFieldPrivateData) return AAX_CEffectParameters::ResetFieldData(field, data, size);
  // The block must hold at least one pointer.
  if (!data || size < sizeof(AAX_CIPlugParameters*)) return AAX_ERROR_INVALID_ARGUMENT;
  // The method is const, but the stored address must be a non-const pointer.
  AAX_CIPlugParameters* self = const_cast<AAX_CIPlugParameters*>(this);
  std::memcpy(data, &self, sizeof(self));
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size)
{
  // This downcast requires the object to be an IPlugAAX.
  IPlugAAX* plug = static_cast<IPlugAAX*>(this);
  if (type == kAAXNotification_EnteringOfflineMode || type == kAAXNotification_ExitingOfflineMode) {
    plug->mOffline.store(type == kAAXNotification_EnteringOfflineMode, std::memory_order_relaxed);
    // The offline flag is stored before Reset, so the reset already sees the new mode.
    plug->Reset();
  }
  if (type == kAAXNotification_TransportStopped) OnTransportStopped();
  // The base class still receives every notification, including the ones handled above.
  return AAX_CEffectParameters::NotificationReceived(type, data, size);
}

AAX_Result AAX_CIPlugParameters::GetCustomData(AAX_CTypeID type, uint32_t size, void* data, uint32_t* written)
{
  if (!written) return AAX_ERROR_INVALID_ARGUMENT;
  *written = 0;
  WDL_String text;
  if (!CustomDataText(type, &text)) return AAX_CEffectParameters::GetCustomData(type, size, data, written);
  // The terminating zero is counted: "abc" needs 4 bytes.
  const uint32_t needed = uint32_t(text.GetLength()) + 1;
  *written = needed;
  // The needed size is reported even when the buffer is missing or too small, so the caller learns
  // how much to provide.
  if (!data || size < needed) return AAX_ERROR_INVALID_ARGUMENT;
  std::memcpy(data, text.Get(), needed);
  return AAX_SUCCESS;
}

// ---- Construction ----

IPlugAAX::IPlugAAX(void*, int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                   const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID,
                   int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int plugScChans)
    : IPlugBase(nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion, uniqueID, mfrID,
                latency, plugDoesMidi, plugDoesChunks, plugIsInst, kAPIAAX),
      mSideChainChannels(plugScChans), mNumParams(nParams)
{
  Trace("IPlugAAX", __LINE__, "%s%s", effectName ? effectName : "", channelIOStr ? channelIOStr : "");
  // Every declared channel starts out connected; RenderAudio narrows this to what the host's stem
  // formats provide.
  SetInputChannelConnections(0, NInChannels(), true);
  SetOutputChannelConnections(0, NOutChannels(), true);
  if (NInChannels() > 0) {
    // A delay line exists only for plug-ins with inputs, and it is set to the constructor's
    // latency in samples.
    mDelay = new NChanDelayLine(NInChannels(), NOutChannels());
    mDelay->SetDelayTime(latency);
  }
  // The starting block size; RenderAudio only ever raises it.
  SetBlockSize(1024);
  SetHost("ProTools", vendorVersion);
}

IPlugAAX::~IPlugAAX()
{
  // The true argument makes the list delete the strings it owns.
  mParamIDs.Empty(true);
}

// ---- Host parameters ----

const char* IPlugAAX::ParamID(int paramIdx) const
{
  const WDL_String* id = mParamIDs.Get(paramIdx);
  // Get gives null for an index outside the list, as before EffectInit when the list is empty.
  return id ? id->Get() : nullptr;
}

int IPlugAAX::ParamIndexFromID(AAX_CParamID id) const
{
  // IDs follow EffectInit's scheme: "1" gives index 0 and "12" gives 11. A result of 0 or anything
  // above mNumParams gives -1. atoi stops at the first non-digit, so "3x" counts as "3".
  const int number = std::atoi(id);
  return number >= 1 && number <= mNumParams ? number - 1 : -1;
}

AAX_IParameter* IPlugAAX::CreateHostParameter(int paramIdx, const char* id)
{
  IParam* param = GetParam(paramIdx);
  const char* name = param->GetNameForHost();
  const bool automatable = param->GetCanAutomate();
  AAX_IParameter* hostParam = nullptr;
  switch (param->Type()) {
  case IParam::kTypeBool:
  case IParam::kTypeEnum:
    hostParam = new AAX_CParameter<int32_t>(
        id, name, param->Int(),
        AAX_CLinearTaperDelegate<int32_t, 1>(TruncateToInt(param->GetMin()), TruncateToInt(param->GetMax())),
        AAX_CStringDisplayDelegate<int32_t>(DisplayTextMap(param)), automatable);
    // A discrete parameter has one step per display text: an enum with 3 texts gets 3 steps.
    hostParam->SetNumberOfSteps(uint32_t(param->NDisplayTexts()));
    hostParam->SetType(AAX_eParameterType_Discrete);
    // This early return keeps discrete parameters from reaching the continuous settings at the
    // end.
    return hostParam;
  case IParam::kTypeInt:
    hostParam = new AAX_CParameter<int32_t>(
        id, name, param->Int(),
        AAX_CLinearTaperDelegate<int32_t, 1>(TruncateToInt(param->GetMin()), TruncateToInt(param->GetMax())),
        AAX_CUnitDisplayDelegateDecorator<int32_t>(AAX_CNumberDisplayDelegate<int32_t, 2u, 0u>(),
                                                   param->GetLabelForHost()),
        automatable);
    break;
  default:  // double; a record never initialised keeps the double defaults
    hostParam = new AAX_CParameter<double>(id, name, param->Value(), AAX_CIPlugTaperDelegate<double>(param),
                                           AAX_CUnitDisplayDelegateDecorator<double>(
                                               AAX_CNumberDisplayDelegate<double, 2u, 0u>(), param->GetLabelForHost()),
                                           automatable);
    break;
  }
  // Only the int and double parameters get here.
  hostParam->SetNumberOfSteps(128);
  hostParam->SetType(AAX_eParameterType_Continuous);
  return hostParam;
}

AAX_Result IPlugAAX::EffectInit()
{
  // A repeated initialisation keeps the parameters it registered the first time.
  if (!mBypassParam) {
    auto* bypass = new AAX_CParameter<bool>(kAAX_ParameterID_MasterBypass, "Master Bypass", false,
                                            AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    mBypassParam = bypass;
    mParameterManager.AddParameter(bypass);

    // Registration stops at the first index without an IParam, so mParamIDs may hold fewer than
    // mNumParams entries.
    for (int i = 0; i < mNumParams && GetParam(i); ++i) {
      char id[kIDTextSize];
      std::snprintf(id, sizeof(id), "%i", i + 1);
      // An ID's position in mParamIDs equals its parameter index, which ParamID relies on.
      mParamIDs.Add(new WDL_String(id));
      mParameterManager.AddParameter(CreateHostParameter(i, id));
    }
  }

  float sampleRate = 0.0f;
  // The rate is applied only when the controller answers; Reset runs either way.
  if (Controller() && Controller()->GetSampleRate(&sampleRate) == AAX_SUCCESS) SetSampleRate(sampleRate);
  Reset();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID id, double normalizedValue)
{
  AAX_IParameter* hostParam = mParameterManager.GetParameterByID(id);
  // An ID the manager doesn't know changes nothing.
  if (!hostParam) return AAX_ERROR_INVALID_PARAMETER_ID;

  {
    // The host's object and the parameter change as one step: a value the plug-in tells the host
    // from a gesture (under the same lock) lands before or after both, never between them; a state
    // load tells a value again that changed while it told it.
    WDL_MutexLock lock(&mMutex);
    hostParam->UpdateNormalizedValue(normalizedValue);
    // A NaN is ignored here as the host's parameter object ignores it: both keep their value.
    const int paramIdx = ParamIndexFromID(id);
    // An ID that maps to no plug-in parameter updates only the host's object.
    if (paramIdx >= 0 && GetParam(paramIdx) && !std::isnan(normalizedValue)) {
      GetParam(paramIdx)->SetNormalized(normalizedValue);
      if (mGraphics) mGraphics->SetParameterFromPlug(paramIdx, normalizedValue, true);
      OnParamChange(paramIdx);
    }
  }

  // Marking the ID dirty and recording the state change happen after the lock is released.
  const AAX_Result result = mPacketDispatcher.SetDirty(id, true);
  AddChange();
  return result;
}

// The inform operations are ignored for an index without a host parameter (before EffectInit).
void IPlugAAX::BeginInformHostOfParamChange(int paramIdx)
{
  // Begin, Inform and End bracket one gesture on the host's parameter: touch, set, release.
  if (const char* id = ParamID(paramIdx)) TouchParameter(id);
}

void IPlugAAX::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (const char* id = ParamID(paramIdx)) SetParameterNormalizedValue(id, normalizedValue);
}

void IPlugAAX::EndInformHostOfParamChange(int paramIdx)
{
  if (const char* id = ParamID(paramIdx)) ReleaseParameter(id);
}

// ---- Rendering ----

void IPlugAAX::PassMidiToPlug(AAXAlgorithmContext* context)
{
  AAX_CMidiStream* stream = context->mInputMIDI ? context->mInputMIDI->GetNodeBuffer() : nullptr;
  // With no MIDI node or no buffer, no message is passed on.
  if (!stream || !stream->mBuffer) return;
  for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
    const AAX_CMidiPacket& packet = stream->mBuffer[i];
    IMidiMsg message;
    // The packet's timestamp becomes the message's offset.
    message.mOffset = int(packet.mTimestamp);
    // Only the first three bytes of each packet are passed on.
    message.mStatus = packet.mData[0];
    message.mData1 = packet.mData[1];
    message.mData2 = packet.mData[2];
    ProcessMidiMsg(&message);
  }
}

void IPlugAAX::ConnectBuffers(AAXAlgorithmContext* context, int nFrames, int nInputs, int nOutputs)
{
  SetInputChannelConnections(0, nInputs, true);
  // The channels past those the host supplies are marked unconnected. For example, with 4 declared
  // inputs and nInputs 3, channels 0 to 2 are connected and channel 3 is not.
  SetInputChannelConnections(nInputs, NInChannels() - nInputs, false);
  // All NInChannels() input pointers are attached from context->mInputs.
  AttachInputBuffers(0, NInChannels(), context->mInputs, nFrames);
  SetOutputChannelConnections(0, nOutputs, true);
  SetOutputChannelConnections(nOutputs, NOutChannels() - nOutputs, false);
  AttachOutputBuffers(0, NOutChannels(), context->mOutputs);
}

void IPlugAAX::RenderAudio(AAXAlgorithmContext* context)
{
  // Held for the whole block, so a host value change lands either before or after the block, never
  // inside it.
  WDL_MutexLock lock(&mMutex);

  bool bypass = false;
  if (mBypassParam) mBypassParam->GetValueAsBool(&bypass);

  AAX_EStemFormat inputFormat = kAAX_StemFormat_None, outputFormat = kAAX_StemFormat_None;
  if (AAX_IController* controller = Controller()) {
    controller->GetInputStemFormat(&inputFormat);
    controller->GetOutputStemFormat(&outputFormat);
  }

  if (DoesMIDI()) PassMidiToPlug(context);
  // The transport is taken again for each render call.
  mTransport = context->mTransport ? context->mTransport->GetTransport() : nullptr;

  // A missing or non-positive length renders 0 frames.
  const int nFrames = context->mBufferLength && *context->mBufferLength > 0 ? *context->mBufferLength : 0;
  // A larger block grows the buffers and resets: 2048 frames at block size 1024 gives block size
  // 2048. A smaller block never shrinks them.
  if (nFrames > GetBlockSize()) {
    SetBlockSize(nFrames);
    Reset();
  }

  int nInputs = AAX_StemChannelCount(inputFormat);
  const int nOutputs = AAX_StemChannelCount(outputFormat);
  const bool sideChainActive = mSideChainChannels > 0 && context->mSideChain && *context->mSideChain != 0;
  if (sideChainActive != mSideChainActive) {
    // Switching the side chain on or off clears the scratch buffers.
    ZeroScratchBuffers();
    mSideChainActive = sideChainActive;
  }
  // The side chain adds one input after the main stem's channels: a stereo stem plus the side
  // chain gives 3 inputs.
  if (sideChainActive) ++nInputs;

  ConnectBuffers(context, nFrames, nInputs, nOutputs);
  mBypassed = bypass;
  if (bypass)
    PassThroughBuffers(0.0f, nFrames);
  else
    ProcessBuffers(0.0f, nFrames);
}

// ---- Transport ----
// Outside a render call there is no transport: the queries then leave their outputs unchanged.

int IPlugAAX::GetSamplePos()
{
  int64_t location = 0;
  if (mTransport) mTransport->GetCurrentNativeSampleLocation(&location);
  // Only the low 32 bits are kept: location 4294967301 gives 5.
  return int(uint32_t(uint64_t(location) & 0xFFFFFFFFu));
}

double IPlugAAX::GetTempo()
{
  double tempo = 0.0;
  if (mTransport) mTransport->GetCurrentTempo(&tempo);
  return tempo;
}

void IPlugAAX::GetTimeSig(int* numerator, int* denominator)
{
  int32_t num = 0, den = 0;
  // On failure, both outputs keep their previous values.
  if (!mTransport || mTransport->GetCurrentMeter(&num, &den) != AAX_SUCCESS) return;
  if (numerator) *numerator = num;
  if (denominator) *denominator = den;
}

void IPlugAAX::GetTime(ITimeInfo* timeInfo)
{
  if (!mTransport || !timeInfo) return;
  mTransport->GetCurrentTempo(&timeInfo->mTempo);
  mTransport->IsTransportPlaying(&timeInfo->mTransportIsRunning);
  // Seeded with the caller's meter, so a failed query leaves it as it was.
  int32_t num = timeInfo->mNumerator, den = timeInfo->mDenominator;
  mTransport->GetCurrentMeter(&num, &den);
  timeInfo->mNumerator = num;
  timeInfo->mDenominator = den;
  int64_t ticks = 0;
  if (mTransport->GetCurrentTickPosition(&ticks) == AAX_SUCCESS)
    timeInfo->mPPQPos = double(ticks) / double(kAAX_TicksPerQuarter);
  int64_t location = 0;
  if (mTransport->GetCurrentNativeSampleLocation(&location) == AAX_SUCCESS) timeInfo->mSamplePos = double(location);
  bool looping = false;
  int64_t loopStart = 0, loopEnd = 0;
  if (mTransport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd) == AAX_SUCCESS) {
    timeInfo->mTransportLoopEnabled = looping;
    // The loop bounds are converted from ticks the same way as the play position.
    timeInfo->mCycleStart = double(loopStart) / double(kAAX_TicksPerQuarter);
    timeInfo->mCycleEnd = double(loopEnd) / double(kAAX_TicksPerQuarter);
  }
}

// ---- GUI and latency ----

bool IPlugAAX::ResizeGraphics(int w, int h, int keepControls)
{
  if (!mGraphics) return false;
  // Without a view host, only the rescale hook runs.
  if (IPlugViewHost* host = mGraphics->GetViewHost()) host->SetViewSize(w, h);
  OnGUIRescale(keepControls);
  return true;
}

void IPlugAAX::SetLatency(int samples)
{
  IPlugBase::SetLatency(samples);
  // The host is told the new latency only when a controller exists.
  if (Controller()) Controller()->SetSignalLatency(samples);
}

// ---- State chunk ----

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const
{
  if (!chunkID) return AAX_ERROR_INVALID_ARGUMENT;
  // Only one chunk exists, at index 0, and its ID is the plug-in's unique ID.
  if (index != 0) {
    *chunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkID = AAX_CTypeID(GetUniqueID());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size)
{
  if (!size) return AAX_ERROR_INVALID_ARGUMENT;
  if (chunkID != AAX_CTypeID(GetUniqueID())) {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  ByteChunk state;
  if (SerializeState(&state)) *size = uint32_t(state.Size());
  return AAX_SUCCESS;
}

// Writes the state only when it fits the capacity the host put in the record's size field: the
// state can grow between GetChunkSize and GetChunk when a value changes in between.
AAX_Result IPlugAAX::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk)
{
  if (chunkID != AAX_CTypeID(GetUniqueID())) return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk) return AAX_ERROR_INVALID_ARGUMENT;
  ByteChunk state;
  if (!SerializeState(&state) || state.Size() > chunk->fSize) return AAX_ERROR_INVALID_CHUNK_ID;
  // fSize then holds the size actually written.
  chunk->fSize = state.Size();
  if (state.Size() > 0) std::memcpy(chunk->fData, state.GetData(), size_t(state.Size()));
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
{
  if (chunkID != AAX_CTypeID(GetUniqueID())) return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk) return AAX_ERROR_INVALID_ARGUMENT;
  ByteChunk state;
  // An empty chunk leaves the state empty, and UnserializeState decides what that means.
  if (chunk->fSize > 0) state.PutBytes(chunk->fData, chunk->fSize);
  const int end = UnserializeState(&state, 0);
  // Whatever the load applied stays, and the host hears every value either way; outside the lock,
  // as the host may wait for a thread of its own that needs it.
  DirtyParameters();
  RedrawParamControls();
  AddChange();
  // A binary state that ran out gives -1; a refused XML document gives 0.
  const bool loaded = mXMLState ? end > 0 : end >= 0;
  return loaded ? AAX_SUCCESS : AAX_ERROR_CHUNK_REFUSED;
}

AAX_Result IPlugAAX::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual)
{
  if (!chunk || !isEqual) return AAX_ERROR_INVALID_ARGUMENT;
  if (chunk->fChunkID != AAX_CTypeID(GetUniqueID())) {
    *isEqual = true;
    return AAX_SUCCESS;
  }
  *isEqual = CompareState(reinterpret_cast<const uint8_t*>(chunk->fData), chunk->fSize, 0);
  return AAX_SUCCESS;
}
