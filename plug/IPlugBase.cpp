/*
 * Builds the base plug-in's parameters, presets and channel records, and wires host buffers to the
 * processing code. The constructor parses the channel string. Each channel record keeps the
 * address of its slot in mInData or mOutData, so connecting, attaching and block-size changes work
 * by rewriting those slots. Host float inputs are converted into per-channel double scratch
 * buffers. ProcessBuffers or PassThroughBuffers then run on the slots, and the float forms convert
 * the outputs back. GUI parameter changes are applied under mMutex, while the host is told current
 * values outside it.
 */
#include "plug/IPlugBase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plug/IPlugGUI.h"
#include "plug/PlugText.h"

namespace {

// Host samples to and from the plug-in's doubles, four at a time: the host buffers and the scratch
// buffers may not overlap, which the compiler cannot know, so the vectors are written out here.
// Each sample converts as on its own.
template <class From, class To>
void ConvertSamples(const From* source, To* destination, int n)
{
  // Four-element vectors: __builtin_convertvector converts each lane as a scalar cast would, and
  // memcpy avoids any alignment demand on the vector types.
  typedef From FromVector __attribute__((vector_size(4 * sizeof(From))));
  typedef To ToVector __attribute__((vector_size(4 * sizeof(To))));
  int i = 0;
  // Whole groups of four first; for n = 10, i takes 0 and 4 here and the tail handles 8 and 9.
  for (; i + 4 <= n; i += 4) {
    FromVector in;
    std::memcpy(&in, source + i, sizeof in);
    const ToVector out = __builtin_convertvector(in, ToVector);
    std::memcpy(destination + i, &out, sizeof out);
  }
  for (; i < n; ++i) destination[i] = static_cast<To>(source[i]);
}

}  // namespace

IPlugBase::IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                     const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID,
                     int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int plugAPI)
    : mUniqueID(uniqueID), mMfrID(mfrID), mVersion(vendorVersion), mAPI(plugAPI), mDoesChunks(plugDoesChunks),
      mIsInst(plugIsInst), mDoesMidi(plugDoesMidi), mLatency(latency)
{
  // A null effect name is traced as an empty string.
  Trace("IPlugBase", __LINE__, "%s:%s", effectName ? effectName : "", CurrentTime());

  for (int i = 0; i < nParams; ++i) mParams.Add(new IParam);
  for (int i = 0; i < nPresets; ++i) {
    IPreset* preset = new IPreset;
    // Presets start named "empty 0", "empty 1" and so on.
    std::snprintf(preset->mName, sizeof(preset->mName), "%s %d", "empty", i);
    mPresets.Add(preset);
  }

  CopyBounded(mEffectName, effectName, sizeof(mEffectName));
  CopyBounded(mProductName, productName, sizeof(mProductName));
  CopyBounded(mMfrName, mfrName, sizeof(mMfrName));

  ParseChannelIO(channelIOStr);
}

void IPlugBase::ParseChannelIO(const char* channelIOStr)
{
  int nIn = 0;
  int nOut = 0;
  // Tokens are separated by spaces and read as "in-out". For "1-1 2-2", strchr moves position past
  // the space to "2-2", then returns null, which ends the loop. A null string adds no config; a
  // token without a leading number keeps the new config's own counts.
  for (const char* position = channelIOStr; position;) {
    ChannelIOConfig* config = new ChannelIOConfig;
    char* end = nullptr;
    const long inputs = std::strtol(position, &end, 10);
    if (end != position) {
      config->mNIn = (int)inputs;
      if (*end == '-') {
        const char* outputsText = end + 1;
        const long outputs = std::strtol(outputsText, &end, 10);
        if (end != outputsText) config->mNOut = (int)outputs;
      }
    }
    mChannelIO.Add(config);
    // The channel counts are the largest over all configs, e.g. "1-2 2-2" gives 2 inputs and 2
    // outputs.
    if (config->mNIn > nIn) nIn = config->mNIn;
    if (config->mNOut > nOut) nOut = config->mNOut;
    position = std::strchr(position, ' ');
    if (position) ++position;
  }

  // Channel records point at their entries, so the pointer arrays are filled completely first.
  for (int i = 0; i < nIn; ++i) mInData.Add(nullptr);
  for (int i = 0; i < nOut; ++i) mOutData.Add(nullptr);
  for (int i = 0; i < nIn; ++i) {
    InputChannel* channel = new InputChannel;
    // The channel keeps the address of slot i, so mInData must not be resized after this or the
    // address goes stale.
    channel->mSrc = mInData.GetList() + i;
    mInChannels.Add(channel);
  }
  for (int i = 0; i < nOut; ++i) {
    OutputChannel* channel = new OutputChannel;
    channel->mDest = mOutData.GetList() + i;
    mOutChannels.Add(channel);
  }
}

IPlugBase::~IPlugBase()
{
  // Empty(true) deletes each owned record; mInData and mOutData only point at scratch buffers,
  // which the channel records own.
  delete mGraphics;
  mGraphics = nullptr;
  mParams.Empty(true);
  mPresets.Empty(true);
  mInChannels.Empty(true);
  mOutChannels.Empty(true);
  mChannelIO.Empty(true);
  delete mDelay;
  mDelay = nullptr;
}

// ---- Hooks with base behaviour ----

void IPlugBase::Reset()
{
  // The base hooks only take and drop the lock; the mutex is recursive, so an override can call
  // them while already holding it.
  WDL_MutexLock lock(&mMutex);
}

void IPlugBase::OnParamChange(int)
{
  WDL_MutexLock lock(&mMutex);
}

void IPlugBase::OnActivate(bool)
{
  WDL_MutexLock lock(&mMutex);
}

bool IPlugBase::AllowStateTransfer(int)
{
  // Every transfer kind is allowed by default.
  return true;
}

void IPlugBase::ProcessMidiMsg(IMidiMsg* msg)
{
  // Incoming MIDI is passed straight back out.
  SendMidiMsg(msg);
}

bool IPlugBase::MidiNoteName(int, char* noteName)
{
  // A cleared name and false mean no note name is given.
  if (noteName) noteName[0] = 0;
  return false;
}

void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  // Extra outputs are silenced: with 1 input and 2 outputs, output 0 copies input 0 and output 1
  // is zeroed.
  const int nIn = NInChannels();
  const int nOut = NOutChannels();
  for (int i = 0; i < nOut; ++i) {
    if (i < nIn)
      std::memcpy(outputs[i], inputs[i], sizeof(double) * (size_t)nFrames);
    else
      std::memset(outputs[i], 0, sizeof(double) * (size_t)nFrames);
  }
}

// ---- Channels and buffers ----

bool IPlugBase::IsInChannelConnected(int chIdx) const
{
  // Get gives null for an index outside the list, so such an index reads as not connected.
  const InputChannel* channel = mInChannels.Get(chIdx);
  return channel && channel->mConnected;
}

bool IPlugBase::IsOutChannelConnected(int chIdx) const
{
  const OutputChannel* channel = mOutChannels.Get(chIdx);
  return channel && channel->mConnected;
}

void IPlugBase::SetInputChannelConnections(int idx, int n, bool connected)
{
  // The range is clipped: with 4 channels, idx 2 and n 5 cover channels 2 and 3; a negative idx
  // starts at 0.
  const int end = (idx + n < NInChannels()) ? idx + n : NInChannels();
  for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
    InputChannel* channel = mInChannels.Get(i);
    channel->mConnected = connected;
    // A disconnected input reads its scratch buffer instead of a host buffer.
    if (!connected) *channel->mSrc = channel->mScratchBuf.Get();
  }
}

void IPlugBase::SetOutputChannelConnections(int idx, int n, bool connected)
{
  const int end = (idx + n < NOutChannels()) ? idx + n : NOutChannels();
  for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
    OutputChannel* channel = mOutChannels.Get(i);
    channel->mConnected = connected;
    // A disconnected output writes into its scratch buffer, which is never copied to the host.
    if (!connected) *channel->mDest = channel->mScratchBuf.Get();
  }
}

void IPlugBase::AttachInputBuffers(int idx, int n, float** ppData, int nFrames)
{
  const int end = (idx + n < NInChannels()) ? idx + n : NInChannels();
  for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
    InputChannel* channel = mInChannels.Get(i);
    // ppData holds pointers only for connected channels: for channels 0..2 with 1 disconnected,
    // ppData[0] feeds channel 0 and ppData[1] feeds channel 2.
    if (!channel->mConnected) continue;
    const float* source = *ppData++;
    double* scratch = channel->mScratchBuf.Get();
    // nFrames samples are written into the scratch buffer, so nFrames must not exceed the size set
    // by SetBlockSize.
    ConvertSamples(source, scratch, nFrames);
    *channel->mSrc = scratch;
  }
}

void IPlugBase::AttachOutputBuffers(int idx, int n, float** ppData)
{
  const int end = (idx + n < NOutChannels()) ? idx + n : NOutChannels();
  for (int i = idx < 0 ? 0 : idx; i < end; ++i) {
    OutputChannel* channel = mOutChannels.Get(i);
    if (!channel->mConnected) continue;
    *channel->mDest = channel->mScratchBuf.Get();
    // Processing writes doubles into the scratch buffer; WriteFloatOutputs later converts them
    // into this remembered host buffer.
    channel->mFDest = *ppData++;
  }
}

void IPlugBase::SetBlockSize(int blockSize)
{
  // An unchanged size returns before any slot is rewritten.
  if (blockSize == mBlockSize) return;
  if (blockSize < 0) blockSize = 0;
  for (int i = 0; i < NInChannels(); ++i) {
    InputChannel* channel = mInChannels.Get(i);
    // A resized buffer may have moved, so it is zeroed when the size is nonzero. Disconnected
    // channels are re-pointed at once; connected ones are re-pointed at the next attach.
    if (channel->mScratchBuf.Resize(blockSize) && blockSize)
      std::memset(channel->mScratchBuf.Get(), 0, sizeof(double) * (size_t)blockSize);
    if (!channel->mConnected) *channel->mSrc = channel->mScratchBuf.Get();
  }
  for (int i = 0; i < NOutChannels(); ++i) {
    OutputChannel* channel = mOutChannels.Get(i);
    if (channel->mScratchBuf.Resize(blockSize) && blockSize)
      std::memset(channel->mScratchBuf.Get(), 0, sizeof(double) * (size_t)blockSize);
    if (!channel->mConnected) *channel->mDest = channel->mScratchBuf.Get();
  }
  mBlockSize = blockSize;
}

void IPlugBase::ZeroScratchBuffers()
{
  // Clears old samples from every scratch buffer, which disconnected inputs read.
  for (int i = 0; i < NInChannels(); ++i) {
    WDL_TypedBuf<double>& buffer = mInChannels.Get(i)->mScratchBuf;
    if (buffer.GetSize()) std::memset(buffer.Get(), 0, sizeof(double) * (size_t)buffer.GetSize());
  }
  for (int i = 0; i < NOutChannels(); ++i) {
    WDL_TypedBuf<double>& buffer = mOutChannels.Get(i)->mScratchBuf;
    if (buffer.GetSize()) std::memset(buffer.Get(), 0, sizeof(double) * (size_t)buffer.GetSize());
  }
}

void IPlugBase::ProcessBuffers(double, int nFrames)
{
  // With latency and a delay line, the input block is written to the delay line before the
  // product's processing runs.
  if (mLatency && mDelay) mDelay->WriteBlock(mInData.GetList(), nFrames);
  ProcessDoubleReplacing(mInData.GetList(), mOutData.GetList(), nFrames);
}

void IPlugBase::PassThroughBuffers(double, int nFrames)
{
  // With latency, pass-through goes through the delay line instead of a plain copy.
  if (mLatency && mDelay) {
    mDelay->ProcessBlock(mInData.GetList(), mOutData.GetList(), nFrames);
    return;
  }
  // The qualified call runs the base copy, never an override's processing.
  IPlugBase::ProcessDoubleReplacing(mInData.GetList(), mOutData.GetList(), nFrames);
}

namespace {
void WriteFloatOutputs(WDL_PtrList<OutputChannel>& channels, int nFrames)
{
  for (int i = 0; i < channels.GetSize(); ++i) {
    OutputChannel* channel = channels.Get(i);
    // Channels that are disconnected or never attached are skipped.
    if (!channel->mConnected || !channel->mFDest) continue;
    ConvertSamples(*channel->mDest, channel->mFDest, nFrames);
  }
}
}  // namespace

void IPlugBase::ProcessBuffers(float, int nFrames)
{
  // The double pass fills the scratch outputs before they are converted to floats.
  ProcessBuffers(0.0, nFrames);
  WriteFloatOutputs(mOutChannels, nFrames);
}

void IPlugBase::PassThroughBuffers(float, int nFrames)
{
  PassThroughBuffers(0.0, nFrames);
  WriteFloatOutputs(mOutChannels, nFrames);
}

void IPlugBase::SetLatency(int samples)
{
  mLatency = samples;
  // Without a delay line only the stored latency changes.
  if (mDelay) mDelay->SetDelayTime(samples);
}

// ---- GUI-side parameter entry ----

void IPlugBase::SetParameterFromGUI(int paramIdx, double normalizedValue)
{
  Trace("SetParameterFromGUI", __LINE__, "%d:%f", paramIdx, normalizedValue);
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  WDL_MutexLock lock(&mMutex);
  // Set, host notice and OnParamChange all happen under the lock, in that order.
  param->SetNormalized(normalizedValue);
  InformHostOfParamChange(paramIdx, normalizedValue);
  OnParamChange(paramIdx);
}

void IPlugBase::SetParameterFromGUI1(int paramIdx, bool isNormalized, double value)
{
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  // ToNormalized clamps the real value first; unlike SetParameterFromGUI, this form never calls
  // OnParamChange.
  if (!isNormalized) value = param->ToNormalized(value);
  WDL_MutexLock lock(&mMutex);
  param->SetNormalized(value);
  InformHostOfParamChange(paramIdx, value);
}

void IPlugBase::AttachGraphics(IPlugGUI* graphics)
{
  if (!graphics) return;
  WDL_MutexLock lock(&mMutex);
  // The GUI is prepared and given every normalised value before mGraphics is set, so
  // RedrawParamControls skips it until then; the plug-in deletes it on destruction.
  graphics->PrepDraw();
  for (int i = 0; i < NParams(); ++i) graphics->SetParameterFromPlug(i, GetParam(i)->GetNormalized(), true);
  mGraphics = graphics;
}

void IPlugBase::RedrawParamControls()
{
  if (!mGraphics) return;
  WDL_MutexLock lock(&mMutex);  // host threads set the values
  // Unlike AttachGraphics, this pushes real values with the normalised flag false.
  for (int i = 0; i < NParams(); ++i) mGraphics->SetParameterFromPlug(i, GetParam(i)->Value(), false);
}

void IPlugBase::DirtyParameters()
{
  // Each parameter's value is told through InformHostOfCurrentValue, which holds the lock only
  // while reading.
  for (int i = 0; i < NParams(); ++i) InformHostOfCurrentValue(i);
}

double IPlugBase::CurrentNormalized(int paramIdx)
{
  WDL_MutexLock lock(&mMutex);
  return GetParam(paramIdx)->GetNormalized();
}

void IPlugBase::InformHostOfCurrentValue(int paramIdx)
{
  // Outside the lock: a host may answer by waiting for a thread of its own that needs the lock. A
  // set that lands between the read and the call changes the value, which is then told again, so
  // the host hears last the value the parameter keeps.
  for (double told = CurrentNormalized(paramIdx);;) {
    InformHostOfParamChange(paramIdx, told);
    const double now = CurrentNormalized(paramIdx);
    // NaN never equals itself, so without the isnan test a NaN value would repeat forever.
    if (now == told || (std::isnan(now) && std::isnan(told))) return;
    told = now;
  }
}

// ---- Host information ----

void IPlugBase::SetHost(const char* hostName, int version)
{
  mHost = LookUpHost(hostName);
  mHostVersion = version;
  // The trace reads "host_known" or "host_unknown" with the code.
  Trace("SetHost", __LINE__, "host_%sknown:%d", mHost == kHostUnknown ? "un" : "", mHost);
}

const char* IPlugBase::GetAPIString()
{
  // An API code outside the list gives an empty string.
  switch (GetAPI()) {
  case kAPIVST2: return "VST2";
  case kAPIVST3: return "VST3";
  case kAPIAU: return "AU";
  case kAPIRTAS: return "RTAS";
  case kAPIAAX: return "AAX";
  case kAPISA: return "App";
  default: return "";
  }
}
