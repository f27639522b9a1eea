#pragma once

// A Brelvo with a scripted host transport, a scripted mouse and a record of what it tells the host,
// and a temporary user data folder for every test that builds one.

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "product/Brelvo.h"
#include "tests/support/ScopedDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class TestBrelvo : public Brelvo
{
public:
  ~TestBrelvo() override { CloseIdleHook(); }

  // Transport: without host transport the tempo stays at -1.
  bool mHostTransport = false;
  bool mTransportRunning = false;
  // Mouse and resize drag as the GUI would report them.
  bool mTestMouseDown = false;
  bool mTestControl = false;
  bool mTestShift = false;
  bool mHasDrag = false;
  double mDragX = 0.0, mDragY = 0.0;

  void GetTime(ITimeInfo* time) override
  {
    if (!mHostTransport) return;
    time->mTempo = 120.0;
    time->mTransportIsRunning = mTransportRunning;
  }

  void InformHostOfParamChange(int index, double normalized) override
  {
    std::lock_guard<std::mutex> lock(mInformMutex);
    mInformed.emplace_back(index, normalized);
  }

  std::vector<std::pair<int, double>> TakeInformed()
  {
    std::lock_guard<std::mutex> lock(mInformMutex);
    return std::exchange(mInformed, {});
  }

  // A parameter change as the host makes it: value, then the product's reaction.
  void SetFromHost(int index, double value)
  {
    WDL_MutexLock lock(&mMutex);
    GetParam(index)->Set(value);
    OnParamChange(index);
  }

  // Runs the callback over per-position buffers; outputs past the connected count are left alone.
  void Render(std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int nFrames)
  {
    double* inputs[6] = {};
    double* outputs[6] = {};
    for (std::size_t k = 0; k < in.size() && k < 6; ++k) inputs[k] = in[k].data();
    for (std::size_t k = 0; k < out.size() && k < 6; ++k) outputs[k] = out[k].data();
    WDL_MutexLock lock(&mMutex);
    ProcessDoubleReplacing(inputs, outputs, nFrames);
  }

  // Connects the first nIn inputs and nOut outputs.
  void Connect(int nIn, int nOut)
  {
    SetInputChannelConnections(0, 6, false);
    SetOutputChannelConnections(0, 6, false);
    SetInputChannelConnections(0, nIn, true);
    SetOutputChannelConnections(0, nOut, true);
  }

  using Brelvo::ApplyResizeDrag;

  // The meters of the current set, for a test on the thread that changes them.
  RMSMeter& RMS() const { return *Meters().Current()->mRMS; }
  LoudnessMeter& Loudness() const { return *Meters().Current()->mLoudness; }
  DialogLoudnessMeter& Dialog() const { return *Meters().Current()->mDialog; }

protected:
  bool MouseButtonDown() const override { return mTestMouseDown; }
  bool MouseControlWithoutShift() const override { return mTestControl && !mTestShift; }
  bool LastResizeDrag(double* dx, double* dy) const override
  {
    *dx = mDragX;
    *dy = mDragY;
    return mHasDrag;
  }

private:
  std::mutex mInformMutex;
  std::vector<std::pair<int, double>> mInformed;
};

// The mean square whose loudness is lufs, and the amplitude of db.
inline double PowerOfLoudness(double lufs)
{
  return std::pow(10.0, (lufs + 0.691) / 10.0);
}
inline double AmplitudeOfDb(double db)
{
  return std::pow(10.0, db / 20.0);
}

// Per-position buffers of nFrames samples holding value.
inline std::vector<std::vector<double>> Buffers(int positions, int nFrames, double value)
{
  return std::vector<std::vector<double>>(positions, std::vector<double>(nFrames, value));
}
