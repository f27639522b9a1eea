// The harness host's implementations of the interfaces it hands to a plug-in instance:
// controller, transport (with its MIDI node), plain MIDI nodes, automation recorder and view
// container.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/aax/AAX_HostInterfaces.h"
#include "platform/aax/AAX_IViewContainer.h"

class HostController : public AAX_IController
{
public:
  AAX_Result GetSampleRate(float* sampleRate) const override;
  AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override;
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override;
  AAX_Result SetSignalLatency(int32_t samples) override;

  float mSampleRate = 48000.0f;
  AAX_EStemFormat mInputStemFormat = kAAX_StemFormat_None;
  AAX_EStemFormat mOutputStemFormat = kAAX_StemFormat_None;
  int32_t mLatency = 0;
};

// The transport and the transport MIDI node in one object. The position advances by the frames
// of each render call while playing.
class HostTransport : public AAX_ITransport, public AAX_IMIDINode
{
public:
  AAX_Result GetCurrentTempo(double* bpm) const override;
  AAX_Result IsTransportPlaying(bool* playing) const override;
  AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const override;
  AAX_Result GetCurrentTickPosition(int64_t* ticks) const override;
  AAX_Result GetCurrentNativeSampleLocation(int64_t* sampleLocation) const override;
  AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const override;

  AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }
  AAX_ITransport* GetTransport() override { return this; }

  void Advance(int frames, double sampleRate);

  bool mPlaying = true;
  double mTempo = 120.0;
  int32_t mNumerator = 4, mDenominator = 4;
  int64_t mSampleLocation = 0;
  double mTicks = 0.0;
  bool mLooping = false;
  int64_t mLoopStartTicks = 0, mLoopEndTicks = 0;

private:
  AAX_CMidiStream mStream{0, nullptr};
};

// A MIDI node without events or transport (the host sends no MIDI).
class HostMIDINode : public AAX_IMIDINode
{
public:
  AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }
  AAX_ITransport* GetTransport() override { return nullptr; }

private:
  AAX_CMidiStream mStream{0, nullptr};
};

// Records the plug-in's touch / set / release calls (the host's automation lane).
class HostAutomation : public AAX_IAutomationDelegate
{
public:
  enum Kind { kTouch, kSet, kRelease };
  struct Event
  {
    Kind mKind;
    std::string mID;
    double mValue;
  };
  static constexpr size_t kMaxEvents = 1 << 16;

  AAX_Result TouchParameter(AAX_CParamID id) override;
  AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) override;
  AAX_Result ReleaseParameter(AAX_CParamID id) override;

  // The recorded events (the first kMaxEvents) and the count of all.
  std::vector<Event> Events() const;
  size_t Count() const;
  void Clear();

private:
  void Record(Kind kind, AAX_CParamID id, double value);

  mutable std::mutex mLock;
  std::vector<Event> mEvents;
  size_t mCount = 0;
};

// A view container around a native view the harness made (or none).
class HostViewContainer : public AAX_IViewContainer
{
public:
  explicit HostViewContainer(void* nativeView, int32_t type = 0) : mNativeView(nativeView), mType(type) {}

  int32_t GetType() override { return mType; }
  void* GetPtr() override { return mNativeView; }
  AAX_Result GetModifiers(uint32_t* modifiers) override;
  AAX_Result SetViewSize(const AAX_Point& size) override;
  // The harness never takes parameter clicks itself: the editor handles them.
  AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return AAX_ERROR_NOT_HANDLED; }
  AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override { return AAX_ERROR_NOT_HANDLED; }
  AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override { return AAX_ERROR_NOT_HANDLED; }

  AAX_Point mSize;
  uint32_t mModifiers = 0;

private:
  void* mNativeView;
  int32_t mType;
};
