/*
 * Computes each sample from its frame index alone, so blocks can be filled in any order and give
 * the same audio.
 */
#include "host/audio/MeasureProgramme.h"

#include <cmath>

void MeasureProgramme::Fill(int64_t first, int count, float* const* channels)
{
  constexpr double kPi = 3.14159265358979323846;
  for (int i = 0; i < count; ++i) {
    const int64_t frame = first + i;
    const double seconds = double(frame) / kSampleRate;
    const double levelDb = seconds < 8.0 ? -23.0 : (seconds < 12.0 ? -13.0 : -33.0);
    // Wrapping each second keeps the phase small without changing it, since 1000 whole cycles fit
    // in 48000 frames: frame 48001 gives frame 1's sample.
    const double phase = 2.0 * kPi * 1000.0 * double(frame % int64_t(kSampleRate)) / kSampleRate;
    // A level of -23 dB gives an amplitude of about 0.0708.
    const float sample = float(std::pow(10.0, levelDb / 20.0) * std::sin(phase));
    for (int c = 0; c < kChannels; ++c) channels[c][i] = sample;
  }
}

const char* MeasureProgramme::Description()
{
  return "20 s of stereo audio at 48 kHz, 1 kHz sine in both channels: 0-8 s at -23 dBFS, 8-12 s at -13 dBFS "
         "(louder), 12-20 s at -33 dBFS (quieter)";
}
