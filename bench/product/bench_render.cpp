// The whole render path through the harness host and the real module (render callback, plug-in
// frame, audio callback, meters) in each mode, stereo and 5.1 at 48 kHz. "x_realtime" is the
// multiple of real time: seconds of audio rendered per second.

#include "bench/product/ModeInstance.h"
#include "host/plugin/HostInstance.h"
#include "host/plugin/HostModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 1024;

// mode: 0 RMS, 1 EBU, 2 DIAL; channels 2 or 6.
void RenderPath(benchmark::State& state)
{
  const int mode = int(state.range(0));
  const int channels = int(state.range(1));
  std::string error;
  std::unique_ptr<HostInstance> instance = ModeInstance(mode, channels, kRate, &error);
  if (!instance) {
    state.SkipWithError(error.c_str());
    return;
  }

  // One second of a 1 kHz tone at about -23 dBFS, a little louder per channel, rendered in a loop.
  const int blocks = int(kRate) / kBlock;
  std::vector<std::vector<float>> in(channels, std::vector<float>(std::size_t(blocks) * kBlock));
  std::vector<std::vector<float>> out(channels, std::vector<float>(kBlock));
  for (int c = 0; c < channels; ++c)
    for (std::size_t i = 0; i < in[c].size(); ++i)
      in[c][i] = float(0.0708 * (1.0 + 0.1 * c) * std::sin(2.0 * M_PI * 1000.0 * double(i) / kRate));
  std::vector<const float*> inputs(channels);
  std::vector<float*> outputs;
  for (int c = 0; c < channels; ++c) outputs.push_back(out[c].data());
  int block = 0;
  for (auto _ : state) {
    for (int c = 0; c < channels; ++c) inputs[c] = in[c].data() + std::size_t(block) * kBlock;
    instance->Render(inputs.data(), outputs.data(), kBlock);
    benchmark::DoNotOptimize(out[0][kBlock - 1]);
    block = (block + 1) % blocks;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
  state.SetLabel(std::string(kModes[mode]) + (channels == 6 ? " 5.1" : " stereo"));
}

}  // namespace

BENCHMARK(RenderPath)->ArgsProduct({{0, 1, 2}, {2, 6}})->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK_MAIN();
