/*
 * Host-side implementations of the interfaces a plug-in calls. Each getter rejects a null out
 * pointer with AAX_ERROR_INVALID_ARGUMENT and otherwise copies a public field that the harness
 * sets directly. The transport position moves only through Advance, which the host calls per
 * render call. Touch, set and release calls all go through one locked recorder, which counts every
 * call but stores at most kMaxEvents.
 */
#include "host/plugin/HostInterfaces.h"

#include <cmath>

// ---- Controller ----

AAX_Result HostController::GetSampleRate(float* sampleRate) const
{
  if (!sampleRate) return AAX_ERROR_INVALID_ARGUMENT;
  *sampleRate = mSampleRate;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetInputStemFormat(AAX_EStemFormat* format) const
{
  if (!format) return AAX_ERROR_INVALID_ARGUMENT;
  *format = mInputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetOutputStemFormat(AAX_EStemFormat* format) const
{
  if (!format) return AAX_ERROR_INVALID_ARGUMENT;
  *format = mOutputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result HostController::SetSignalLatency(int32_t samples)
{
  // A negative latency is refused and the previous mLatency stays.
  if (samples < 0) return AAX_ERROR_INVALID_ARGUMENT;
  mLatency = samples;
  return AAX_SUCCESS;
}

// ---- Transport ----

AAX_Result HostTransport::GetCurrentTempo(double* bpm) const
{
  if (!bpm) return AAX_ERROR_INVALID_ARGUMENT;
  *bpm = mTempo;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::IsTransportPlaying(bool* playing) const
{
  if (!playing) return AAX_ERROR_INVALID_ARGUMENT;
  *playing = mPlaying;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentMeter(int32_t* numerator, int32_t* denominator) const
{
  if (!numerator || !denominator) return AAX_ERROR_INVALID_ARGUMENT;
  *numerator = mNumerator;
  *denominator = mDenominator;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentTickPosition(int64_t* ticks) const
{
  if (!ticks) return AAX_ERROR_INVALID_ARGUMENT;
  *ticks = int64_t(std::floor(mTicks));
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentNativeSampleLocation(int64_t* sampleLocation) const
{
  if (!sampleLocation) return AAX_ERROR_INVALID_ARGUMENT;
  *sampleLocation = mSampleLocation;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const
{
  if (!looping || !startTick || !endTick) return AAX_ERROR_INVALID_ARGUMENT;
  *looping = mLooping;
  *startTick = mLoopStartTicks;
  *endTick = mLoopEndTicks;
  return AAX_SUCCESS;
}

void HostTransport::Advance(int frames, double sampleRate)
{
  // A stopped transport, a frame count of zero or less, or a rate of zero or less leaves the
  // position unchanged; the rate check also prevents a division by zero.
  if (!mPlaying || frames <= 0 || sampleRate <= 0.0) return;
  mSampleLocation += frames;
  // Ticks accumulate in a double so that small blocks keep their fractions. For example, 48000
  // frames at 48000 Hz and 120 bpm is 1 s × 2 quarters/s × 960000 = 1,920,000 ticks.
  mTicks += double(frames) / sampleRate * (mTempo / 60.0) * double(kAAX_TicksPerQuarter);
}

// ---- Automation ----

void HostAutomation::Record(Kind kind, AAX_CParamID id, double value)
{
  std::lock_guard<std::mutex> guard(mLock);
  // Every call is counted, even past the cap, so Count() can exceed Events().size().
  ++mCount;
  // A null id is stored as an empty string, because building a std::string from a null pointer is
  // undefined.
  if (mEvents.size() < kMaxEvents) mEvents.push_back({kind, id ? id : "", value});
}

AAX_Result HostAutomation::TouchParameter(AAX_CParamID id)
{
  Record(kTouch, id, 0.0);
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::PostSetValueRequest(AAX_CParamID id, double normalizedValue)
{
  Record(kSet, id, normalizedValue);
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::ReleaseParameter(AAX_CParamID id)
{
  Record(kRelease, id, 0.0);
  return AAX_SUCCESS;
}

std::vector<HostAutomation::Event> HostAutomation::Events() const
{
  std::lock_guard<std::mutex> guard(mLock);
  // Returns a copy taken under the lock, so a reader never sees the vector while the plug-in is
  // appending to it.
  return mEvents;
}

size_t HostAutomation::Count() const
{
  std::lock_guard<std::mutex> guard(mLock);
  return mCount;
}

void HostAutomation::Clear()
{
  std::lock_guard<std::mutex> guard(mLock);
  mEvents.clear();
  mCount = 0;
}

// ---- View container ----

AAX_Result HostViewContainer::GetModifiers(uint32_t* modifiers)
{
  if (!modifiers) return AAX_ERROR_INVALID_ARGUMENT;
  *modifiers = mModifiers;
  return AAX_SUCCESS;
}

AAX_Result HostViewContainer::SetViewSize(const AAX_Point& size)
{
  // Only records the size; the native view is not resized here.
  mSize = size;
  return AAX_SUCCESS;
}
