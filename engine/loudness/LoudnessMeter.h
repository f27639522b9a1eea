#pragma once

#include "engine/loudness/GatedIntegrator.h"
#include "engine/loudness/LoudnessFrontEnd.h"

// Meter of the "EBU" mode: K-weighted loudness of one to six channels with momentary (400 ms)
// and short-term (3 s) windows, gated integrated loudness over the last 36000 momentary values,
// loudness range over the last 36000 full short-term values, and per channel the true peak (or
// sample peak), a peak envelope and an over lamp. Keeps linear values; readers convert.
//
// Momentary values from a part-filled window enter the integrator as well, and the short-term
// window emits every 4799 samples at 48 kHz (its hop is one sample short of 100 ms).
struct LoudnessMeter : LoudnessFrontEnd
{
  GatedIntegrator mIntegrated;

  // Sets every member up for the rate, then resets. Returns false when the windows or rings
  // cannot be allocated; the meter then measures peaks only. Returns false too at a rate it does
  // not support (SampleRateRange.h): its windows then measure nothing.
  bool Init(double sampleRate);
  void Reset();

  // Loudness step of one sample: ProcessLoudnessBlock on one frame.
  void ProcessLoudness(int layout, bool measure, double ch0, double ch1, double ch2, double ch3, double ch4, double ch5)
  {
    const OneFrame frame(ch0, ch1, ch2, ch3, ch4, ch5);
    ProcessLoudnessBlock(layout, measure, frame.channels, 1);
  }

  // Loudness of each frame of a block: x[k][i] is sample i of channel k. The K-weighting of the
  // routed channels always runs, a part of the block at a time; with measure false the windows,
  // the integrator and the range stand still.
  void ProcessLoudnessBlock(int layout, bool measure, const double* const (&x)[kChannels], int frames);
};
