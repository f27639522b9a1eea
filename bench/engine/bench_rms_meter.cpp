// The RMS meter's per-sample forms, one call per frame, each running the block steps on a block of
// one frame: peak step, true peak, the six weighting filters (routed or not) and the RMS step. This
// is the cost of a caller that feeds single frames; the product's audio callback runs the block
// forms on chunks. Reports nanoseconds per sample frame and the multiple of real time at 48 kHz.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ostream>
#include <vector>

#include "engine/levels/RMSMeter.h"
#include "engine/levels/WeightingFilter.h"

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kFrames = 4800;

void BM_RMSMeterCallback(benchmark::State& state)
{
  const int channels = static_cast<int>(state.range(0));
  const int weighting = static_cast<int>(state.range(1));
  const bool truePeak = state.range(2) != 0;
  const int config = channels == 6 ? RMSMeter::kSixChannels : RMSMeter::kStereo;
  const int w = weighting == WeightingFilter::kBS1770 ? 1 : weighting == WeightingFilter::kLeqM ? 2 : 0;

  static RMSMeter meter;  // 3.8 MB ring: kept off the stack
  meter.Init(10.0, 10000.0, kSampleRate);
  meter.SetWindowLength(400.0);
  meter.SetMeterMode(RMSMeter::kSum);
  WeightingFilter filters[6];
  for (WeightingFilter& filter : filters) filter.Design(weighting, kSampleRate);

  // Noise at about -10 dBFS on the routed positions, silence on the others.
  std::vector<double> input(kFrames * 6, 0.0);
  unsigned seed = 1;
  for (int n = 0; n < kFrames; ++n) {
    for (int k = 0; k < channels; ++k) {
      seed = seed * 1664525u + 1013904223u;
      input[n * 6 + k] = (static_cast<double>(seed) / 4294967296.0 - 0.5) * 0.6;
    }
  }

  const double truePeakOn = truePeak ? 1.0 : 0.0;
  for (auto _ : state) {
    for (int n = 0; n < kFrames; ++n) {
      const double* x = &input[n * 6];
      meter.ProcessPeak(config, x[0], x[1], x[2], x[3], x[4], x[5]);
      meter.ProcessTruePeak(config, x[0], x[1], x[2], x[3], x[4], x[5], truePeakOn);
      double y[6];
      for (int k = 0; k < 6; ++k) y[k] = filters[k].Process(x[k]);
      meter.ProcessRMS(config, w, y[0], y[1], y[2], y[3], y[4], y[5]);
    }
    benchmark::DoNotOptimize(meter.mIntegratedMeanSquare);
  }
}

void Arguments(benchmark::internal::Benchmark* bench)
{
  bench->ArgNames({"channels", "weighting", "truepeak"});
  for (int channels : {2, 6}) {
    for (int weighting = 0; weighting <= 6; ++weighting) bench->Args({channels, weighting, 1});
    bench->Args({channels, WeightingFilter::kBS1770, 0});
  }
}

BENCHMARK(BM_RMSMeterCallback)->Apply(Arguments);

// Adds nanoseconds per sample frame and the multiple of real time to every console line.
class FrameReporter : public benchmark::ConsoleReporter
{
public:
  FrameReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const double nsPerFrame = seconds * 1e9 / kFrames;
      char line[160];
      std::snprintf(line, sizeof line, "  -> %8.2f ns per frame, %7.1f x real time at 48 kHz\n", nsPerFrame,
                    1e9 / (nsPerFrame * kSampleRate));
      GetOutputStream() << line;
    }
  }
};

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  FrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
