#pragma once

#include <memory>

#include "engine/dialog/DialogGate.h"
#include "engine/loudness/LoudnessFrontEnd.h"
#include "engine/loudness/LoudnessRange.h"

// The samples of one 100 ms block of the plain channel mean, handed to the speech gate when full.
struct BlockBuffer
{
  std::unique_ptr<float[]> mData;
  int mLength = 0;    // samples per block; 0 until Init succeeds
  int mWritePos = 0;  // index of the next sample

  // Replaces the array by a zeroed one of int(ms x 0.001 x sampleRate) samples. Returns false,
  // leaving no array, when that cannot be had or the rate is not supported.
  bool Init(double ms, double sampleRate);
  void Reset();
};

// Meter of the "DIAL" mode: dialogue-gated loudness. K-weighting, the 400 ms momentary window,
// true peaks, peak envelopes and over lamps as in the EBU meter (the shared channel front end);
// an S-window of "Dial S-Window" milliseconds in place of the 3 s window; the speech gate, fed
// with 100 ms blocks of the plain channel mean, integrates the momentary power of the speech
// blocks only. Two loudness ranges: over all full S-window values with the relative gate, and
// over the S-window values of speech blocks without one. Keeps linear values; readers convert.
struct DialogLoudnessMeter : LoudnessFrontEnd  // its mShortTerm is the S-window
{
  BlockBuffer mBlock;
  DialogGate mGate;
  LoudnessRange mDialogRange;  // S-window values of speech blocks, no relative gate

  // Sets every member up for the rate and the S-window length, then resets; also re-initialises
  // a live meter when the S-window changes. Returns false when a buffer cannot be allocated and
  // at a rate the meters do not support (SampleRateRange.h), where it measures nothing; the gate
  // alone being disabled at a rate the speech detector does not take is no failure.
  bool Init(double sampleRate, double sWindowMs);
  // Clears the peak measures, then the loudness measures.
  void Reset();
  // Clears the loudness measures and resets the gate.
  void ResetLoudness();

  // Loudness step of one sample: ProcessLoudnessBlock on one frame.
  void ProcessLoudness(int layout, bool measure, double ch0, double ch1, double ch2, double ch3, double ch4, double ch5)
  {
    const OneFrame frame(ch0, ch1, ch2, ch3, ch4, ch5);
    ProcessLoudnessBlock(layout, measure, frame.channels, 1);
  }

  // Loudness of each frame of a block: x[k][i] is sample i of channel k. Only routed channels are
  // K-weighted, a part of the block at a time; with measure false the windows, the block and the
  // gate stand still. The mean of the routed inputs, LFE included, feeds the speech detector.
  void ProcessLoudnessBlock(int layout, bool measure, const double* const (&x)[kChannels], int frames);

private:
  // The means of the routed channels for frames first .. first + count - 1 of a part of the block
  // (measured as KWeightPart gives it) into the block buffer, a full block to the gate.
  void PushMeans(const double (&measured)[kChannels][kPart], int first, int count, int routed);

  // Once per 100 ms: the block and the momentary power of the 400 ms ending with it go to the
  // gate; the S-window value as old as the detector's latency joins the speech range when the
  // block is speech.
  void ProcessFullBlock()
  {
    const bool speech = mGate.ProcessBlock(mBlock.mData.get(), mMomentary.mMeanSquare);
    const double delayedShortTerm = mGate.mShortTermDelay.Process(mShortTerm.mMeanSquare);
    if (speech) mDialogRange.Push(delayedShortTerm);
  }
};
