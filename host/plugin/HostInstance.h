// One plug-in instance in the harness host: created through the module's registered callbacks for
// one described component, initialised with the host's controller, rendered through the
// component's render callback with a real render context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin/HostDescription.h"
#include "host/plugin/HostInterfaces.h"
#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/aax/AAX_IEffectParameters.h"

// What the host shows of one parameter.
struct HostParameterInfo
{
  std::string mID, mName;
  int32_t mType = 0, mSteps = 0;
  bool mAutomatable = false;
  double mNormalized = 0.0, mDefault = 0.0;
  std::string mText, mDefaultText, mMinText, mMaxText;

  // Output parameters ("OUT: ..." names) carry readings: the effect writes them, a host only reads.
  bool IsOutput() const { return mName.compare(0, 4, "OUT:") == 0; }
};

class HostInstance
{
public:
  ~HostInstance();
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  // Creates and initialises an instance of effect for component at sampleRate. Null with a message
  // on failure.
  static std::unique_ptr<HostInstance> Create(const HostEffect& effect, const HostComponent& component,
                                              double sampleRate, std::string* error);

  AAX_IEffectParameters* Parameters() const { return mParameters; }
  const HostComponent& Component() const { return mComponent; }
  int NumInputs() const { return AAX_StemChannelCount(mController.mInputStemFormat); }
  int NumOutputs() const { return AAX_StemChannelCount(mController.mOutputStemFormat); }
  double SampleRate() const { return mController.mSampleRate; }

  // ---- Parameters ----
  std::vector<HostParameterInfo> ListParameters() const;
  bool GetParameterInfo(AAX_CParamID id, HostParameterInfo* info) const;
  // The ID of the parameter with this name; empty when none has it.
  std::string FindParameterByName(const std::string& name) const;
  // Sets a value the way a host does (and tells an open GUI object).
  AAX_Result SetParameter(AAX_CParamID id, double normalizedValue);
  // "Name=value" with a display text or a number in the parameter's unit; a list parameter (a
  // discrete one) takes one of its choices as shown, or by number: where no choice shows a number,
  // a whole number counted from 0; where some do, the number a choice shows ("4" for "4.0" or
  // "4 Ch."). kWrong with a message when the assignment names no parameter, an output
  // parameter or no value of it; kRefused with a message when the effect refuses the value.
  enum class Assignment { kApplied, kWrong, kRefused };
  Assignment SetParameterFromAssignment(const std::string& assignment, std::string* error);
  // The display texts of a list parameter's choices in order (choice i at i / (steps - 1)); empty
  // for a parameter that is no list (a continuous one).
  std::vector<std::string> Choices(const HostParameterInfo& info) const;

  // ---- Rendering ----
  // One render call of nFrames (inputs: NumInputs buffers, outputs: NumOutputs buffers).
  void Render(const float* const* inputs, float* const* outputs, int nFrames);
  AAX_Result Notify(AAX_CTypeID type);
  // The effect's custom data block of the given type as text; false when it gives none.
  bool GetCustomText(AAX_CTypeID type, std::string* text) const;
  HostTransport& Transport() { return mTransport; }
  HostAutomation& Automation() { return mAutomation; }
  void* RenderContext() { return mContext.data(); }

  // ---- State ----
  // The data of the plug-in's first chunk, and restoring it.
  AAX_Result SaveState(std::vector<uint8_t>* data);
  AAX_Result LoadState(const std::vector<uint8_t>& data);

  // ---- GUI object ----
  // Creates and initialises the GUI object (the editor's host side); false when the effect has none.
  bool CreateGUI(std::string* error);
  AAX_IEffectGUI* GUI() const { return mGUI; }
  AAX_Point ViewSize() const;
  // Opens the editor in a container around nativeView; null closes it.
  AAX_Result SetViewContainer(HostViewContainer* container);

private:
  HostInstance(const HostEffect& effect, const HostComponent& component);
  // The one choice text names, as shown or by its number; false for anything else.
  static bool ChoiceFromText(const std::vector<std::string>& choices, const std::string& text, size_t* index);
  bool BuildContext(std::string* error);
  bool ResetPrivateData(std::string* error);
  std::vector<uint64_t> MakeChunkRecord(AAX_CTypeID chunkID, size_t capacity) const;

  const HostEffect& mEffect;
  const HostComponent& mComponent;
  HostController mController;
  HostTransport mTransport;
  HostMIDINode mMIDINode;
  HostAutomation mAutomation;
  AAX_IEffectParameters* mParameters = nullptr;  // owned
  AAX_IEffectGUI* mGUI = nullptr;                // owned

  std::vector<void*> mContext;
  std::vector<float*> mInputs, mOutputs;
  int32_t mBufferLength = 0;
  int32_t mSideChainIndex = 0;
  std::vector<float> mMeterValues;
  std::vector<float*> mMeterPointers;
  std::vector<std::vector<uint64_t>> mPrivateBlocks;  // 8-byte aligned
};
