/*
 * Delays audio by a fixed number of frames: SetDelayTime sizes one flat ring holding mLength
 * doubles per input channel, with channel c at entries c*mLength onward, and resets the shared
 * write index. ProcessBlock outputs, for each frame, the slot's value from mLength frames earlier
 * and stores the new input there, while WriteBlock only stores. Both advance the shared index by
 * one per frame and only touch channels that have both an input and an output.
 */
#include "plug/NChanDelayLine.h"

#include <cstring>

NChanDelayLine::NChanDelayLine(int nInputChannels, int nOutputChannels)
    : mNInputChannels(nInputChannels > 0 ? nInputChannels : 0),
      mNOutputChannels(nOutputChannels > 0 ? nOutputChannels : 0)
{}

void NChanDelayLine::SetDelayTime(int samples)
{
  const int64_t length = samples > 0 ? samples : 0;
  const int64_t total = length * mNInputChannels;
  mWriteIndex = 0;
  // A ring whose byte size would pass the int range, or that fails to allocate, leaves the line
  // empty, so both block calls do nothing.
  if (total > 0x7fffffffLL / (int64_t)sizeof(double) || !mRing.Resize((int)total)) {
    mRing.Resize(0);
    mLength = 0;
    return;
  }
  mLength = length;
  if (total) std::memset(mRing.Get(), 0, sizeof(double) * (size_t)total);
}

void NChanDelayLine::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  if (mRing.GetSize() == 0 || mLength <= 0) return;
  double* ring = mRing.Get();
  const int channels = mNInputChannels < mNOutputChannels ? mNInputChannels : mNOutputChannels;
  for (int f = 0; f < nFrames; ++f) {
    for (int c = 0; c < channels; ++c) {
      double& slot = ring[c * mLength + (int64_t)mWriteIndex];
      const double input = inputs[c][f];  // read first: inputs and outputs may share a buffer
      outputs[c][f] = slot;
      slot = input;
    }
    mWriteIndex = (mWriteIndex + 1) % (uint64_t)mLength;
  }
}

void NChanDelayLine::WriteBlock(double** inputs, int nFrames)
{
  if (mRing.GetSize() == 0 || mLength <= 0) return;
  double* ring = mRing.Get();
  const int channels = mNInputChannels < mNOutputChannels ? mNInputChannels : mNOutputChannels;
  for (int f = 0; f < nFrames; ++f) {
    for (int c = 0; c < channels; ++c) ring[c * mLength + (int64_t)mWriteIndex] = inputs[c][f];
    mWriteIndex = (mWriteIndex + 1) % (uint64_t)mLength;
  }
}
