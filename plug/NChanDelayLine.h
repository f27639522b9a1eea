#pragma once
// Latency delay line of the pass-through path: a ring of doubles per channel.

#include <cstdint>

#include "platform/wdl/WDL_HeapBuf.h"

class NChanDelayLine
{
public:
  NChanDelayLine(int nInputChannels, int nOutputChannels);

  // Sets the delay in samples; resizes and zeroes the ring and restarts at position 0.
  void SetDelayTime(int samples);
  int64_t GetDelayTime() const { return mLength; }

  // Outputs the inputs of length samples ago, for channels that have both an input and an output.
  void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // Stores the inputs only (the plug-in makes the outputs itself).
  void WriteBlock(double** inputs, int nFrames);

private:
  WDL_TypedBuf<double> mRing;
  uint64_t mWriteIndex = 0;
  int mNInputChannels;
  int mNOutputChannels;
  int64_t mLength = 0;
};
