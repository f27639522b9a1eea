#pragma once

// One frame of six channels laid out as a block of one frame (channel k at channels[k]), so that
// the per-sample forms of the meters run their block steps on it.
struct OneFrame
{
  static constexpr int kChannels = 6;

  const double samples[kChannels];
  const double* const channels[kChannels] = {samples, samples + 1, samples + 2, samples + 3, samples + 4, samples + 5};

  OneFrame(double x0, double x1, double x2, double x3, double x4, double x5) : samples{x0, x1, x2, x3, x4, x5} {}
  // The channel pointers point into the record itself.
  OneFrame(const OneFrame&) = delete;
  OneFrame& operator=(const OneFrame&) = delete;
};
