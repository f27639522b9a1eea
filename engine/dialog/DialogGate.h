#pragma once

#include <memory>

#include "engine/dialog/BlockDelayLine.h"
#include "engine/dialog/CallerMemory.h"

// Speech gate of the dialogue meter. For every 100 ms block of the channel mean the speech
// detector decides whether it holds speech; the block's momentary power, delayed by the
// detector's latency so that it lines up with the decision, is integrated over the last
// mCapacity speech blocks as a plain mean (no level gate). Works at 32000, 44100 and 48000 Hz;
// disabled at other rates, where its results stay without value.
//
// Init prepares the detector's state after its first decision on silence (the latency
// measurement); Reset copies that state back, so it allocates nothing and runs no detector work.
struct DialogGate
{
  double mSum = 0.0;                // sum of the stored speech-block powers; never below 0
  std::unique_ptr<double[]> mRing;  // delayed momentary powers of the speech blocks
  int mCapacity = 0;
  int mWritePos = 0;               // ring index of the next store
  int mWrapped = 0;                // set once the ring has been filled
  double mSpeechMeanSquare = 0.0;  // mean of the stored powers; 0 after reset
  AlignedBlock mDetector;          // the speech detector's whole state
  int mBlockLength = 0;            // samples per block
  double mSampleRate = 0.0;
  bool mEnabled = false;
  int mBlockCount = 0;             // blocks seen since reset
  int mSpeechBlockCount = 0;       // blocks decided as speech since reset
  BlockDelayLine mMomentaryDelay;  // delays the momentary power of each block
  BlockDelayLine mShortTermDelay;  // delays the dialogue meter's S-window value of each block
  AlignedBlock mWarmDetector;      // detector state right after the latency measurement
  int mLatencyBlocks = 0;          // delay in blocks that lines powers up with decisions

  // Returns false when the gate is disabled: unsupported rate, bad sizes or no memory.
  bool Init(int capacity, int blockLength, double sampleRate);
  // Empties the integration and counts and restarts the detector; the delay lines keep their
  // contents and positions.
  void Reset();
  // One full block of mBlockLength samples and the momentary power at its end; true when the
  // block counts as speech.
  bool ProcessBlock(const float* block, double momentaryPower);
  // The part of ProcessBlock after the detector: delays the power and integrates it when the
  // decision is 1 (speech); -1 (none yet) and 0 count the block only.
  bool ProcessDecision(int decision, double momentaryPower);

private:
  void Disable();
  bool PrepareWarmDetector();
};
