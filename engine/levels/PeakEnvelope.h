#pragma once

// Per-channel bar level (falling 40 dB per second) and peak-hold marker.
struct PeakEnvelope
{
  double mMax = 0.0;
  double mEnvelope = 0.0;
  double mReleaseFactor = 1.0;
  // The smallest level whose released value (level times mReleaseFactor) stays at or above the
  // flush level: the same test as on the released value, known before the multiplication.
  double mFlushThreshold = kFlushLevel;

  void Init(double sampleRate);
  void Reset();

  // One non-negative amplitude in; returns the new bar level.
  double Process(double amplitude)
  {
    if (amplitude > mMax) mMax = amplitude;
    if (amplitude > mEnvelope) {
      mEnvelope = amplitude;
    } else {
      mEnvelope *= mReleaseFactor;
      if (mEnvelope < kFlushLevel) mEnvelope = 0.0;
    }
    return mEnvelope;
  }

  // Process for a block of the first count envelopes of peaks (at most six): amplitudes[k][i]
  // is sample i of channel k, levels[k][i] becomes its bar level and largestLevels[k] the
  // largest of them. The channels run in pairs side by side in vector lanes, each lane exactly as
  // Process, so the results are the same bit for bit.
  static void ProcessChannels(PeakEnvelope* peaks, int count, const double* const* amplitudes, double* const* levels,
                              double* largestLevels, int frames);

private:
  static constexpr double kFlushLevel = 1e-30;  // far under every floor, above the subnormals
};
