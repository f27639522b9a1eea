#pragma once
// Framework base of the plug-in: parameters, presets, channels and buffers, the state mutex,
// names and codes, host code, sample rate, block size, latency and the GUI object. Its virtual
// operations are the hooks through which the host layer, the GUI and the product class meet.

#include <cstdarg>
#include <cstdint>

#include "platform/wdl/WDL_Mutex.h"
#include "platform/wdl/WDL_PtrList.h"
#include "platform/wdl/WDL_String.h"
#include "plug/ByteChunk.h"
#include "plug/Hosts.h"
#include "plug/IParam.h"
#include "plug/IPlugStructs.h"
#include "plug/NChanDelayLine.h"

class IPlugGUI;

// Plug-in API codes.
enum EAPI { kAPIVST2 = 0, kAPIVST3 = 1, kAPIAU = 2, kAPIRTAS = 3, kAPIAAX = 4, kAPISA = 5 };

// What AllowStateTransfer is asked about.
enum EStateTransfer {
  kTransferApplyXML = 1,
  kTransferApplyBinary = 2,
  kTransferWriteXML = 3,
  kTransferWriteBinary = 4
};

// Marker of the named-parameter preset makers: entries still holding it take the current value.
constexpr double kUninitializedValue = 9.999e-08;

class IPlugBase
{
public:
  static constexpr int kNameSize = 128;  // effect, product and maker names, NUL included

  IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName, const char* productName,
            const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
            bool plugDoesChunks, bool plugIsInst, int plugAPI);
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- Hooks, in slot order ----
  virtual void Reset();
  virtual void OnParamChange(int paramIdx);
  virtual void ReservedHook4() {}
  virtual bool AllowStateTransfer(int what);
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);
  virtual void OnGUIOpen() {}
  virtual void OnGUIClose() {}
  virtual void ReservedHook9() {}
  virtual void OnGUITimer() {}
  virtual void OnIdleThreadTick() {}
  virtual void OnActivate(bool active);
  virtual void ProcessMidiMsg(IMidiMsg* msg);
  virtual void ProcessSysEx() {}
  virtual bool MidiNoteName(int noteNumber, char* noteName);
  virtual bool SerializePresetParam2XMLString(const double* values, ByteChunk* chunk, const char* presetName);
  virtual bool SerializeParams2XMLString(ByteChunk* chunk);
  virtual int UnSerializeXMLString2Params(const ByteChunk* chunk, int startPos, bool isPartial);
  virtual bool SerializeState(ByteChunk* chunk) { return SerializeParams(chunk); }
  virtual int UnserializeState(const ByteChunk* chunk, int startPos)
  {
    return UnserializeParams(chunk, startPos, false);
  }
  virtual int UnserializeStatePartial(const ByteChunk* chunk, int startPos, bool isPartial)
  {
    return UnserializeParams(chunk, startPos, isPartial);
  }
  // True when the binary state in data (dataSize bytes, read from the startPos-th double on)
  // holds the current values. Data too short for every parameter counts as different.
  virtual bool CompareState(const uint8_t* data, int dataSize, int startPos);
  virtual int ReservedHook23() { return 0; }
  virtual void OnGUIRescale(int keepControls) { (void)keepControls; }
  virtual void OnGraphicsReset() {}
  virtual bool ShowInfoBox() { return false; }
  virtual void ReservedHook27() {}
  virtual void ReservedHook28() {}
  virtual double ReservedHook29() { return 0.0; }
  virtual void SetParameterFromGUI(int paramIdx, double normalizedValue);
  virtual void SetParameterFromGUI1(int paramIdx, bool isNormalized, double value);
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfProgramChange() = 0;
  virtual bool IsRenderingOffline() { return false; }
  virtual int GetSamplePos() = 0;
  virtual double GetTempo() = 0;
  virtual void GetTimeSig(int* numerator, int* denominator) = 0;
  virtual void GetTime(ITimeInfo* timeInfo) = 0;
  virtual int GetHost() { return mHost; }
  virtual int GetAPI() { return mAPI; }
  virtual bool ResizeGraphics(int w, int h, int keepControls) = 0;
  virtual bool SavePresetXMLFile(const char* vendor, const char* name, const char* version, WDL_String* folder,
                                 const char* file, const char* extension, WDL_String* presetName, bool isPartial,
                                 bool withData, const char* data);
  virtual bool CheckPresetXMLFile(const char* vendor, const char* name, const char* version, const char* folder,
                                  const char* file, const char* extension);
  virtual bool LoadPresetXMLFile(const char* vendor, const char* name, const char* version, const char* folder,
                                 const char* file, const char* extension, WDL_String* presetName, bool isPartial,
                                 bool readData, WDL_String* data);
  virtual bool ImportPresetXMLFile(const char* vendor, const char* name, const char* version, IPreset* preset,
                                   const char* folder, const char* file, const char* extension, bool isPartial);
  virtual void ReservedHook48() {}
  virtual void AttachGraphics(IPlugGUI* graphics);
  virtual void SetLatency(int samples);
  virtual bool SendMidiMsg(IMidiMsg* msg) = 0;
  virtual bool SendSysEx() { return false; }
  // Preset makers. Values for parameters of kind bool, int or enum travel as int, others as double.
  virtual void MakePreset(const char* name, ...);
  virtual void MakePresetFromNamedParams(const char* name, int nParamsNamed, ...);
  virtual void MakeDefaultPreset(const char* name = nullptr);
  virtual void MakePresetFromNamedParamsAt(int index, const char* name, int nParamsNamed, ...);
  virtual void FillPresetFromNamedParams(IPreset* preset, const char* name, int nParamsNamed, ...);
  virtual void FillPresetFromDefaults(IPreset* preset, const char* name);
  virtual void AppendPresetFromNamedParams(const char* name, int nParamsNamed, ...);
  virtual void RedrawParamControls();
  virtual void MarkStateChanged() {}
  virtual void OnPresetRestored() {}
  virtual void SetBlockSize(int blockSize);

  // ---- Parameters ----
  int NParams() const { return mParams.GetSize(); }
  IParam* GetParam(int idx) const { return mParams.Get(idx); }  // null outside the list
  IPlugGUI* GetGUI() const { return mGraphics; }

  // ---- Presets and state ----
  int NPresets() const { return mPresets.GetSize(); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  bool RestorePreset(int idx, bool isPartial = false);
  const char* GetPresetName(int idx) const;
  void SetPresetName(int idx, const char* name);
  void ModifyCurrentPreset(const char* name = nullptr);
  bool SerializeParams(ByteChunk* chunk);
  int UnserializeParams(const ByteChunk* chunk, int startPos, bool isPartial);
  // Tells the host every parameter's value, holding the lock only to read each one.
  void DirtyParameters();
  void SetPresetVendorInfo(const char* vendor, const char* name, const char* version);

  // ---- Channels and buffers ----
  int NInChannels() const { return mInChannels.GetSize(); }
  int NOutChannels() const { return mOutChannels.GetSize(); }
  int NChannelIO() const { return mChannelIO.GetSize(); }
  const ChannelIOConfig* GetChannelIOConfig(int idx) const { return mChannelIO.Get(idx); }
  bool IsInChannelConnected(int chIdx) const;
  bool IsOutChannelConnected(int chIdx) const;
  void SetInputChannelConnections(int idx, int n, bool connected);
  void SetOutputChannelConnections(int idx, int n, bool connected);
  void AttachInputBuffers(int idx, int n, float** ppData, int nFrames);
  void AttachOutputBuffers(int idx, int n, float** ppData);
  void ZeroScratchBuffers();
  // The double forms work on mInData / mOutData; the float forms then write every connected
  // output to its host float buffer.
  void ProcessBuffers(double, int nFrames);
  void ProcessBuffers(float, int nFrames);
  void PassThroughBuffers(double, int nFrames);
  void PassThroughBuffers(float, int nFrames);

  // ---- Host and settings ----
  void SetHost(const char* hostName, int version);
  const char* GetHostName() { return HostDisplayName(GetHost()); }
  int GetHostVersion() const { return mHostVersion; }
  const char* GetAPIString();
  const char* GetArchString() const { return "x64"; }
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  bool IsBypassed() const { return mBypassed; }
  bool DoesMIDI() const { return mDoesMidi; }
  bool IsInst() const { return mIsInst; }
  bool DoesStateChunks() const { return mDoesChunks; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  int GetEffectVersion() const { return mVersion; }
  const char* GetEffectName() const { return mEffectName; }
  const char* GetProductName() const { return mProductName; }
  const char* GetMfrName() const { return mMfrName; }

  // ---- Members (shared with the host layer, the GUI and the product class) ----
  WDL_PtrList<ChannelIOConfig> mChannelIO;
  WDL_Mutex mMutex;  // recursive: the plug-in's one state lock
  char mEffectName[kNameSize] = {};
  char mProductName[kNameSize] = {};
  char mMfrName[kNameSize] = {};
  int32_t mUniqueID;
  int32_t mMfrID;
  int32_t mVersion;  // 0xMMMMmmbb
  int32_t mAPI;
  int32_t mHost = -1;
  int32_t mHostVersion = 0;
  bool mXMLState = false;
  WDL_String mPresetVendor;
  WDL_String mPresetPluginName;
  WDL_String mPresetVersion;
  bool mDoesChunks;
  bool mIsInst;
  bool mDoesMidi;
  bool mBypassed = false;
  int32_t mCurrentPresetIdx = 0;
  double mSampleRate = 44100.0;
  int32_t mBlockSize = 0;
  int32_t mLatency;
  NChanDelayLine* mDelay = nullptr;         // owned; created by the host layer
  IPlugGUI* mGraphics = nullptr;            // owned
  WDL_PtrList<IParam> mParams;              // owned
  WDL_PtrList<IPreset> mPresets;            // owned
  WDL_PtrList<double> mInData;              // per input channel, the buffer ProcessDoubleReplacing reads
  WDL_PtrList<double> mOutData;             // per output channel, the buffer ProcessDoubleReplacing writes
  WDL_PtrList<InputChannel> mInChannels;    // owned
  WDL_PtrList<OutputChannel> mOutChannels;  // owned

protected:
  // Value array of the named-parameter makers: marker-filled, then count (index, value) pairs
  // read from args, then unnamed entries take the current values.
  void CollectNamedParams(double* values, int nParamsNamed, va_list args) const;
  void FillPresetFromNamedParamList(IPreset* preset, const char* name, int nParamsNamed, va_list args);
  // Serialises a value array (one per parameter) into a preset record's state.
  void SerializePresetValues(IPreset* preset, const char* name, const double* values);
  IPreset* FirstUninitializedPreset() const;
  // OnParamChange for every parameter in index order (state loads end with it).
  void CallOnParamChangeForAll();
  // The parameter's normalised value, read under the lock.
  double CurrentNormalized(int paramIdx);
  // Tells the host the parameter's value without holding the lock, until the value told is still
  // the parameter's after the telling.
  void InformHostOfCurrentValue(int paramIdx);

private:
  void ParseChannelIO(const char* channelIOStr);
};
