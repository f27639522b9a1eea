#pragma once

// The sample rates the meters measure at: every rate hosts offer, 8 kHz to 384 kHz. Their set-up
// refuses any other rate (0, negative, NaN, absurdly high), whose window lengths would not fit
// a sample count or would cost memory and time out of all proportion.
constexpr double kLowestSampleRate = 8000.0;
constexpr double kHighestSampleRate = 384000.0;

// False for NaN too.
inline bool IsSupportedSampleRate(double sampleRate)
{
  return sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate;
}

// Whether a window length worked out in double precision can be taken as a sample count.
inline bool FitsSampleCount(double samples)
{
  return samples >= 0.0 && samples <= 2147483647.0;
}
