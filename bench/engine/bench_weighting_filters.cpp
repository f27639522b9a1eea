// The six weighting filters of the RMS meter over blocks as the audio callback runs them: chunks of
// 256 frames through WeightingFilter::ProcessChannels, for every weighting type in stereo and 5.1, and
// the per-sample filter beside them. Reports frames per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/levels/WeightingFilter.h"

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kChunk = 256;
constexpr int kFrames = 16 * kChunk;

// Noise at about -10 dBFS in the routed channels.
std::vector<double> Noise(int channels)
{
  std::vector<double> input(size_t(kFrames) * 6, 0.0);
  unsigned seed = 1;
  for (int k = 0; k < channels; ++k) {
    for (int n = 0; n < kFrames; ++n) {
      seed = seed * 1664525u + 1013904223u;
      input[size_t(k) * kFrames + size_t(n)] = (static_cast<double>(seed) / 4294967296.0 - 0.5) * 0.6;
    }
  }
  return input;
}

// Six filters of one type, noise in the routed channels and room for the outputs, channel after
// channel.
struct Filters
{
  WeightingFilter filters[6];
  int channels;
  std::vector<double> input, output;

  explicit Filters(const benchmark::State& state)
      : channels(int(state.range(1))), input(Noise(channels)), output(size_t(kFrames) * 6)
  {
    for (WeightingFilter& filter : filters) filter.Design(int(state.range(0)), kSampleRate);
  }

  const double* In(int k, int start) const { return input.data() + size_t(k) * kFrames + size_t(start); }
  double* Out(int k, int start) { return output.data() + size_t(k) * kFrames + size_t(start); }
};

// Args: weighting type, channels.
void BM_ProcessChannels(benchmark::State& state)
{
  Filters f(state);
  for (auto _ : state) {
    for (int start = 0; start < kFrames; start += kChunk) {
      WeightingFilter::ProcessChannels(
          f.filters, {f.In(0, start), f.In(1, start), f.In(2, start), f.In(3, start), f.In(4, start), f.In(5, start)},
          {f.Out(0, start), f.Out(1, start), f.Out(2, start), f.Out(3, start), f.Out(4, start), f.Out(5, start)},
          kChunk, f.channels);
    }
    benchmark::DoNotOptimize(f.output.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

// Args: weighting type, channels: the per-sample filter, channel after channel.
void BM_ProcessSampleBySample(benchmark::State& state)
{
  Filters f(state);
  for (auto _ : state) {
    for (int k = 0; k < f.channels; ++k) {
      const double* in = f.In(k, 0);
      double* out = f.Out(k, 0);
      for (int n = 0; n < kFrames; ++n) out[n] = f.filters[k].Process(in[n]);
    }
    benchmark::DoNotOptimize(f.output.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

}  // namespace

BENCHMARK(BM_ProcessChannels)->ArgNames({"weighting", "channels"})->ArgsProduct({{1, 2, 3, 4, 5, 6}, {2, 6}});
BENCHMARK(BM_ProcessSampleBySample)->ArgNames({"weighting", "channels"})->ArgsProduct({{1, 2}, {2, 6}});

BENCHMARK_MAIN();
