#include "product/Brelvo.h"
#include "product/RefreshCounter.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPositions = 6;
constexpr int kChunk = 256;  // frames per chunk of the render loop: 24 KiB of stack for input and weighted copies

// Channel positions each configuration code routes, as bit masks (bit k = position k).
constexpr unsigned kRMSRouting[] = {0x03, 0x01, 0x02, 0x0F, 0x3F};       // Stereo, Left, Right, 4 Ch., 6 Ch.
constexpr unsigned kLoudnessRouting[] = {0x01, 0x03, 0x0F, 0x1F, 0x3F};  // 1.0, 2.0, 4.0, 4.1, 5.1

unsigned RoutingMask(int type, int config)
{
  if (config < 0 || config > 4) return 0;
  return type == kTypeRMS ? kRMSRouting[config] : kLoudnessRouting[config];
}

}  // namespace

void Brelvo::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  int connectedIn = 0, connectedOut = 0;
  for (int i = 0; i < NInChannels(); ++i) connectedIn += IsInChannelConnected(i) ? 1 : 0;
  for (int i = 0; i < NOutChannels(); ++i) connectedOut += IsOutChannelConnected(i) ? 1 : 0;
  const double* in[kPositions] = {};
  double* out[kPositions] = {};
  for (int k = 0; k < std::min(connectedIn, kPositions); ++k) in[k] = inputs[k];
  for (int k = 0; k < std::min(connectedOut, kPositions); ++k) out[k] = outputs[k];

  const int type = mType;
  const double gainDb = type == kTypeRMS ? mRMSGain : type == kTypeEBU ? mEBUGain : mDialGain;
  const double gain = gainDb > kLevelFloorDb ? std::exp(gainDb * 0.11512925464970228) : 0.0;
  if (nFrames <= 0) return;

  const int config = type == kTypeRMS ? mRMSChannelConfig : type == kTypeEBU ? mEBUChannelConfig : mDialChannelConfig;
  const unsigned routed = RoutingMask(type, config);
  const double truePeakOn = mTruePeak != 0 ? 1.0 : 0.0;
  const bool truePeakSwitch = mTruePeak == 1;
  const int channelWeights = mRMSWeighting == 1 ? 1 : mRMSWeighting == 5 ? 2 : 0;

  // The transport stays the same for the whole render call, so it is read once at its start.
  bool measure = true;
  if (mSync) {
    ITimeInfo time;
    GetTime(&time);
    if (time.mTempo == -1.0) {
      mPlaying = true;
    } else if (!time.mTransportIsRunning) {
      mPlaying = false;
    } else {
      if (!mPlaying) ResetMeasurementAndFilters();
      mPlaying = true;
    }
    measure = mPlaying;
  }

  // The block goes through in chunks that fit on the stack; the meters take a chunk at a time. At
  // unity gain they read the routed inputs where they lie.
  const bool unity = gain == 1.0;
  for (int start = 0; start < nFrames; start += kChunk) {
    const int frames = std::min(kChunk, nFrames - start);
    double x[kPositions][kChunk];
    const double* chunk[kPositions];
    for (int k = 0; k < kPositions; ++k) {
      chunk[k] = x[k];
      const bool isRouted = ((routed >> k) & 1u) != 0;
      if (isRouted && in[k] && unity) {
        chunk[k] = in[k] + start;
      } else if (isRouted && in[k]) {
        for (int i = 0; i < frames; ++i) x[k][i] = in[k][start + i] * gain;
      } else if (isRouted || out[k] || type == kTypeRMS) {
        // Silence where a meter reads it or an output takes it; the loudness meters read only
        // their routed positions, the RMS filters all six.
        std::fill(x[k], x[k] + frames, 0.0);
      }
    }
    if (type == kTypeRMS && mMetering) {
      if (measure) {
        double y[kPositions][kChunk];
        double* const weighted[kPositions] = {y[0], y[1], y[2], y[3], y[4], y[5]};
        WeightingFilter::ProcessChannels(mWeightingFilters, chunk, weighted, frames, RMSMeter::RoutedChannels(config));
        mRMSMeter->ProcessTruePeakBlock(config, chunk, frames, truePeakOn);
        mRMSMeter->ProcessRMSBlock(config, channelWeights, {y[0], y[1], y[2], y[3], y[4], y[5]}, frames);
      }
      mRMSMeter->ProcessPeakBlock(config, chunk, frames);
    }
    if (type == kTypeEBU && mMetering) {
      mLoudnessMeter->ProcessPeakBlock(config, truePeakSwitch, chunk, frames);
      mLoudnessMeter->ProcessLoudnessBlock(config, measure, chunk, frames);
    }
    if (type == kTypeDIAL && mMetering) {
      mDialogMeter->ProcessPeakBlock(config, truePeakSwitch, chunk, frames);
      mDialogMeter->ProcessLoudnessBlock(config, measure, chunk, frames);
    }

    AdvanceRefreshCounters(frames);

    for (int k = 0; k < kPositions; ++k)
      if (out[k] && out[k] + start != chunk[k]) std::copy(chunk[k], chunk[k] + frames, out[k] + start);
  }
}

// Frames samples on: raises the flags of the GUI timer's meter, readout and output refreshes when
// due within them.
void Brelvo::AdvanceRefreshCounters(int frames)
{
  if (AdvanceRefreshCounter(mMeterRefreshCount, mMeterRefreshSamples, frames))
    mMetersDue.store(true, std::memory_order_relaxed);
  if (AdvanceRefreshCounter(mReadoutRefreshCount, mReadoutRefreshSamples, frames))
    mReadoutsDue.store(true, std::memory_order_relaxed);
  if (AdvanceRefreshCounter(mOutputWriteCount, mOutputWriteSamples, frames) && mWriteAutomation)
    mOutputWriteDue.store(true, std::memory_order_relaxed);
}

void Brelvo::Reset()
{
  WDL_MutexLock lock(&mMutex);
  if (mSampleRate == GetSampleRate() && mBlockSize == GetBlockSize()) return;
  mSampleRate = GetSampleRate();
  mBlockSize = GetBlockSize();
  ResetDSP();
}

void Brelvo::OnActivate(bool active)
{
  WDL_MutexLock lock(&mMutex);
  if (GetHost() == kHostWaveLab && active && mSync == 1) ResetMeasurementAndFilters();
}

void Brelvo::ResetMeasurementAndFilters()
{
  if (mRMSMeter) mRMSMeter->Reset();
  if (mLoudnessMeter) mLoudnessMeter->Reset();
  if (mDialogMeter) mDialogMeter->Reset();
  for (WeightingFilter& filter : mWeightingFilters) filter.ResetState();
}
