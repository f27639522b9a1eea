#pragma once

// Test signals and level helpers shared by the engine tests and benchmarks.

#include <cmath>
#include <cstdint>

#include "engine/levels/LevelConversions.h"

namespace signals {

constexpr double kPi = 3.14159265358979323846;

// The linear power whose loudness (PowerToLoudness) is the given value.
inline double PowerOfLoudness(double loudness)
{
  return std::exp((loudness + 0.691) / 4.342944819);
}

// The smallest power whose loudness (PowerToLoudness) is at or above the given value, for
// checking a gate at its exact edge.
inline double SmallestPowerReaching(double loudness)
{
  double power = PowerOfLoudness(loudness);
  while (PowerToLoudness(power) < loudness) power = std::nextafter(power, 1.0);
  while (PowerToLoudness(std::nextafter(power, 0.0)) >= loudness) power = std::nextafter(power, 0.0);
  return power;
}

inline double DbToAmplitude(double db)
{
  return std::pow(10.0, db / 20.0);
}

// Deterministic uniform noise in [-1, 1) (xorshift), cheap enough for hours of samples.
struct Noise
{
  uint64_t mState = 0x9e3779b97f4a7c15ull;

  explicit Noise(uint64_t seed = 1) : mState(seed * 0x9e3779b97f4a7c15ull + 1) {}

  double Next()
  {
    mState ^= mState << 13;
    mState ^= mState >> 7;
    mState ^= mState << 17;
    return static_cast<double>(mState >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
};

// A music-like stereo signal: a few detuned partials of a chord that changes every two
// seconds, a bass line, noise bursts on the beat, and a slow swell of the overall level.
struct MusicLike
{
  double mSampleRate;
  uint64_t mIndex = 0;
  Noise mNoise;
  double mBurst = 0.0;
  double mBurstDecay;

  explicit MusicLike(double sampleRate, uint64_t seed = 1)
      : mSampleRate(sampleRate), mNoise(seed), mBurstDecay(std::exp(-1.0 / (0.05 * sampleRate)))
  {}

  void Next(double& left, double& right)
  {
    static const double kChords[4][3] = {
        {220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {196.0, 246.94, 311.13}};
    const double t = static_cast<double>(mIndex) / mSampleRate;
    const auto& chord = kChords[(mIndex / static_cast<uint64_t>(2 * mSampleRate)) % 4];
    const uint64_t beat = static_cast<uint64_t>(0.5 * mSampleRate);
    if (mIndex % beat == 0) mBurst = 1.0;
    mBurst *= mBurstDecay;
    const double swell = 0.55 + 0.45 * std::sin(2.0 * kPi * t / 23.0);
    double l = 0.0, r = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double f = chord[k];
      l += 0.12 * std::sin(2.0 * kPi * f * t) + 0.04 * std::sin(2.0 * kPi * 2.01 * f * t);
      r += 0.12 * std::sin(2.0 * kPi * f * 1.002 * t) + 0.03 * std::sin(2.0 * kPi * 3.0 * f * t);
    }
    const double bass = 0.25 * std::sin(2.0 * kPi * chord[0] / 4.0 * t);
    const double hit = 0.3 * mBurst * mNoise.Next();
    left = swell * (l + bass + hit);
    right = swell * (r + bass - 0.8 * hit);
    ++mIndex;
  }
};

}  // namespace signals
