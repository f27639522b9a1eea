#pragma once

#include <cmath>

// Conversions that every reader applies to the linear values the meters keep, and the one rule
// for what the meters take in.

// A sample as the meters measure it: a non-finite one (NaN or infinite) counts as silence, so that
// it cannot stay in a filter's state or a running sum for the rest of the recording.
inline double MeasuredSample(double x)
{
  return std::isfinite(x) ? x : 0.0;
}

// The floor of every level: what the conversions give for silence, in dBFS and in LUFS.
inline constexpr double kLevelFloorDb = -144.0;

// dBFS of an amplitude; the floor at and below 6.309e-8 (the sign is ignored).
inline double AmplitudeToDb(double amplitude)
{
  const double magnitude = std::fabs(amplitude);
  if (!(magnitude > 6.309e-8)) return kLevelFloorDb;
  return std::log(magnitude) * 8.685889638065037;
}

// LUFS of a mean square of K-weighted samples; the floor at and below 4.667e-15.
inline double PowerToLoudness(double power)
{
  if (!(std::fabs(power) > 4.667e-15)) return kLevelFloorDb;
  return std::log(power) * 4.342944819 - 0.691;
}

// The mean square whose loudness is the given value: the inverse of PowerToLoudness above its floor.
inline double LoudnessToPower(double loudness)
{
  return std::exp((loudness + 0.691) / 4.342944819);
}

// The rounding of every displayed or exported level.
inline double RoundToTenth(double value)
{
  return std::floor(value * 10.0 + 0.5) / 10.0;
}
