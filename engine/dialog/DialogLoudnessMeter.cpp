#include "engine/dialog/DialogLoudnessMeter.h"

#include <algorithm>
#include <new>

bool BlockBuffer::Init(double ms, double sampleRate)
{
  const int length = static_cast<int>(ms * 0.001 * sampleRate);
  mData.reset(length > 0 ? new (std::nothrow) float[static_cast<size_t>(length)]() : nullptr);
  mLength = mData ? length : 0;
  mWritePos = 0;
  return mData != nullptr;
}

void BlockBuffer::Reset()
{
  std::fill(mData.get(), mData.get() + mLength, 0.0f);
  mWritePos = 0;
}

bool DialogLoudnessMeter::Init(double sampleRate, double sWindowMs)
{
  // The S-window's hop is 100 ms of the window, give or take a sample: (1 - overlap) x S with
  // the overlap 1 - 100 / S, evaluated left to right.
  const double hopSamples = (1.0 - (1.0 - 100.0 / sWindowMs)) * sWindowMs * 0.001 * sampleRate;
  bool allocated =
      InitFrontEnd(sampleRate, static_cast<int>(sWindowMs * 0.001 * sampleRate), static_cast<int>(hopSamples));
  allocated &= mBlock.Init(100.0, sampleRate);
  mGate.Init(36000, mBlock.mLength, sampleRate);
  allocated &= mDialogRange.Init(36000, -70.0, -144.0, 10.0, 95.0);
  Reset();
  return allocated;
}

void DialogLoudnessMeter::Reset()
{
  ResetPeaks();
  ResetLoudness();
}

void DialogLoudnessMeter::ResetLoudness()
{
  ResetLoudnessFrontEnd();
  mBlock.Reset();
  mGate.Reset();
  mDialogRange.Reset();
}

void DialogLoudnessMeter::ProcessLoudnessBlock(int layout, bool measure, const double* const (&x)[kChannels],
                                               int frames)
{
  MeasureBlock(layout, measure, x, frames,
               [this](const double(&measured)[kChannels][kPart], int first, int count, int routed) {
                 float means[kPart];
                 ChannelMeans(measured, first, count, routed, means);
                 PushMeans(means, count);
               });
}

// The mean of each frame as ProcessLoudness forms it, two frames side by side.
void DialogLoudnessMeter::ChannelMeans(const double (&measured)[kChannels][kPart], int first, int count, int routed,
                                       float* means)
{
  typedef double Double2 __attribute__((vector_size(16), aligned(8), may_alias));
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    Double2 sum = {0.0, 0.0};
    for (int k = 0; k < routed; ++k) sum += *reinterpret_cast<const Double2*>(&measured[k][first + i]);
    const Double2 mean = routed > 0 ? sum / static_cast<double>(routed) : Double2{0.0, 0.0};
    means[i] = static_cast<float>(mean[0]);
    means[i + 1] = static_cast<float>(mean[1]);
  }
  for (; i < count; ++i) {
    double sum = 0.0;
    for (int k = 0; k < routed; ++k) sum += measured[k][first + i];
    means[i] = static_cast<float>(routed > 0 ? sum / routed : 0.0);
  }
}

void DialogLoudnessMeter::PushMeans(const float* means, int count)
{
  if (mBlock.mLength == 0) return;
  while (count > 0) {
    const int space = mBlock.mLength - mBlock.mWritePos;
    const int taken = count < space ? count : space;
    std::copy(means, means + taken, mBlock.mData.get() + mBlock.mWritePos);
    mBlock.mWritePos += taken;
    means += taken;
    count -= taken;
    if (mBlock.mWritePos == mBlock.mLength) {
      mBlock.mWritePos = 0;
      ProcessFullBlock();
    }
  }
}
