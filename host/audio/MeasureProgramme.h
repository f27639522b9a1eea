// The built-in programme that brelvo-host measure renders.
#pragma once

#include <cstdint>

// Stereo, 20 s at 48 kHz; a 1 kHz tone at -23 dBFS, then a
// louder and a quieter passage. Writes frames [first, first + count) of channel-separate samples.
struct MeasureProgramme
{
  static constexpr int kChannels = 2;
  static constexpr double kSampleRate = 48000.0;
  static constexpr double kSeconds = 20.0;
  static int64_t TotalFrames() { return int64_t(kSampleRate * kSeconds); }
  static void Fill(int64_t first, int count, float* const* channels);
  static const char* Description();
};
