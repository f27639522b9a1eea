// Interfaces the host implements and hands to the plug-in: controller, transport, MIDI nodes and
// automation.
#pragma once

#include "platform/aax/AAX.h"

// Instance-wide facts the host controls.
class AAX_IController
{
public:
  virtual ~AAX_IController() {}
  virtual AAX_Result GetSampleRate(float* sampleRate) const = 0;
  virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
  virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
};

// The host's transport, valid during a render call.
class AAX_ITransport
{
public:
  virtual ~AAX_ITransport() {}
  virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
  virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
  virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
  virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
  virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* sampleLocation) const = 0;
  virtual AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const = 0;
};

// A MIDI node of the render context: its event buffer and, for the transport node, the transport.
class AAX_IMIDINode
{
public:
  virtual ~AAX_IMIDINode() {}
  virtual AAX_CMidiStream* GetNodeBuffer() = 0;
  virtual AAX_ITransport* GetTransport() = 0;
};

// Receives the plug-in's own parameter gestures and value changes (automation writes).
class AAX_IAutomationDelegate
{
public:
  virtual ~AAX_IAutomationDelegate() {}
  virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
  virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
  virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
};
