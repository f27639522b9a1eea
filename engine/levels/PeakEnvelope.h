#pragma once

// Per-channel bar level (falling 40 dB per second) and peak-hold marker.
struct PeakEnvelope
{
  double mMax = 0.0;
  double mEnvelope = 0.0;
  double mReleaseFactor = 1.0;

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

private:
  static constexpr double kFlushLevel = 1e-30;  // far under every floor, above the subnormals
};
