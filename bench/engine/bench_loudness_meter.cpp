// The loudness meter, through its per-sample forms (each a block of one frame), against the
// reference library on the same several minutes of stereo 48 kHz audio, both read every 100 ms as
// a GUI would; then a two-hour run that shows the cost
// per second of audio staying flat; then the per-block cost of the integrator and the range.
#include <benchmark/benchmark.h>

#include <ebur128.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/levels/LevelConversions.h"
#include "engine/loudness/GatedIntegrator.h"
#include "engine/loudness/LoudnessMeter.h"
#include "engine/loudness/LoudnessRange.h"
#include "tests/engine/signals.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kReadEvery = 4800;  // 100 ms
constexpr int kMinutes = 5;

// CPU time of this thread: steadier than wall time on a machine shared with other work.
double CpuSeconds()
{
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Interleaved stereo music with the loudness changing from minute to minute.
std::vector<float> MakeProgramme()
{
  const long frames = static_cast<long>(kMinutes * 60 * kRate);
  std::vector<float> audio(2 * frames);
  signals::MusicLike music(kRate, 7);
  static const double kMinuteGain[] = {1.0, 0.3, 1.6, 0.1, 0.7};
  for (long n = 0; n < frames; ++n) {
    double l, r;
    music.Next(l, r);
    const double gain = kMinuteGain[(n / static_cast<long>(60 * kRate)) % 5];
    audio[2 * n] = static_cast<float>(gain * l);
    audio[2 * n + 1] = static_cast<float>(gain * r);
  }
  return audio;
}

// Everything a GUI tick reads, folded into one number so that nothing is optimised away.
double ReadMeter(const LoudnessMeter& meter)
{
  double sum = PowerToLoudness(meter.mMomentary.mMeanSquare) + PowerToLoudness(meter.mMomentary.mMax) +
               PowerToLoudness(meter.mShortTerm.mMeanSquare) + PowerToLoudness(meter.mShortTerm.mMax) +
               meter.mIntegrated.mLoudness + meter.mRange.mRange;
  for (int k = 0; k < 2; ++k)
    sum += AmplitudeToDb(meter.mTruePeak[k].mMax) + AmplitudeToDb(meter.mPeak[k].mEnvelope) + meter.mOver[k].mValue;
  return sum;
}

// Feeds the programme (passes times) through the meter; returns the seconds taken for each pass.
std::vector<double> RunMeter(LoudnessMeter& meter, const std::vector<float>& audio, int passes, double& sink)
{
  std::vector<double> times;
  const long frames = static_cast<long>(audio.size() / 2);
  for (int pass = 0; pass < passes; ++pass) {
    const double start = CpuSeconds();
    for (long n = 0; n < frames; ++n) {
      const double l = audio[2 * n], r = audio[2 * n + 1];
      meter.ProcessPeak(1, true, l, r, 0.0, 0.0, 0.0, 0.0);
      meter.ProcessLoudness(1, true, l, r, 0.0, 0.0, 0.0, 0.0);
      if ((n + 1) % kReadEvery == 0) sink += ReadMeter(meter);
    }
    times.push_back(CpuSeconds() - start);
  }
  return times;
}

double RunReference(const std::vector<float>& audio, double& sink)
{
  const double start = CpuSeconds();
  ebur128_state* state =
      ebur128_init(2, static_cast<unsigned long>(kRate),
                   EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
  const size_t frames = audio.size() / 2;
  for (size_t n = 0; n < frames; n += kReadEvery) {
    const size_t count = std::min<size_t>(kReadEvery, frames - n);
    ebur128_add_frames_float(state, audio.data() + 2 * n, count);
    double momentary = 0.0, shortTerm = 0.0;
    ebur128_loudness_momentary(state, &momentary);
    ebur128_loudness_shortterm(state, &shortTerm);
    sink += momentary + shortTerm;
  }
  double integrated = 0.0, range = 0.0, peakLeft = 0.0, peakRight = 0.0;
  ebur128_loudness_global(state, &integrated);
  ebur128_loudness_range(state, &range);
  ebur128_true_peak(state, 0, &peakLeft);
  ebur128_true_peak(state, 1, &peakRight);
  sink += integrated + range + peakLeft + peakRight;
  ebur128_destroy(&state);
  return CpuSeconds() - start;
}

void CompareWithReference(const std::vector<float>& audio)
{
  double sink = 0.0;
  double ours = 1e300, reference = 1e300;
  LoudnessMeter meter;
  for (int round = 0; round < 3; ++round) {
    meter.Init(kRate);
    ours = std::min(ours, RunMeter(meter, audio, 1, sink)[0]);
    reference = std::min(reference, RunReference(audio, sink));
  }
  const double audioSeconds = audio.size() / 2 / kRate;
  std::printf("%d min of stereo 48 kHz, true peak on, read every 100 ms (best of 3, CPU time):\n", kMinutes);
  std::printf("  LoudnessMeter  %8.3f s  (%.1f us per second of audio)\n", ours, 1e6 * ours / audioSeconds);
  std::printf("  reference      %8.3f s  (%.1f us per second of audio)\n", reference, 1e6 * reference / audioSeconds);
  std::printf("  ratio          %8.2f x faster  (goal >= 3)\n", reference / ours);
  std::printf("  final readings: integrated %.1f LUFS, range %.1f LU (sink %g)\n\n",
              RoundToTenth(meter.mIntegrated.mLoudness), meter.mRange.mRange, sink);
}

void TwoHourRun(const std::vector<float>& audio)
{
  const int passes = 120 / kMinutes;
  double sink = 0.0;
  LoudnessMeter meter;
  meter.Init(kRate);
  const std::vector<double> times = RunMeter(meter, audio, passes, sink);
  std::printf("Two hours in one meter: cost per second of audio, per %d-minute stretch\n", kMinutes);
  const double audioSeconds = kMinutes * 60.0;
  std::vector<double> costs;
  for (int pass = 0; pass < passes; ++pass) {
    costs.push_back(1e6 * times[pass] / audioSeconds);
    std::printf("  %3d-%3d min  %7.1f us\n", pass * kMinutes, (pass + 1) * kMinutes, costs.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const auto half = costs.begin() + passes / 2;
  std::printf("  median of the first hour %.1f us, of the second %.1f us (integrator and range "
              "rings full and turning); sink %g\n\n",
              median({costs.begin(), half}), median({half, costs.end()}), sink);
}

// Per-block cost of the integrator and the range at a given number of stored blocks.
template <class BlockRing>
void PushBlocks(benchmark::State& state, BlockRing& ring, const double& result)
{
  signals::Noise noise(2);
  auto nextBlock = [&noise] { return signals::PowerOfLoudness(-40.0 + 20.0 * noise.Next()); };
  for (int i = 0; i < state.range(0); ++i) ring.Push(nextBlock());
  for (auto _ : state) {
    ring.Push(nextBlock());
    benchmark::DoNotOptimize(result);
  }
}

void IntegratorPush(benchmark::State& state)
{
  GatedIntegrator integrator;
  integrator.Init(36000, kAbsoluteGateLufs, -10.0);
  PushBlocks(state, integrator, integrator.mLoudness);
}
BENCHMARK(IntegratorPush)->Arg(100)->Arg(36000);

void RangePush(benchmark::State& state)
{
  LoudnessRange range;
  range.Init(36000, kAbsoluteGateLufs, -20.0, 10.0, 95.0);
  PushBlocks(state, range, range.mRange);
}
BENCHMARK(RangePush)->Arg(100)->Arg(36000);

}  // namespace

// Options besides Google Benchmark's: --no_two_hours skips the long run.
int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  bool twoHours = true;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--no_two_hours") twoHours = false;
  const std::vector<float> audio = MakeProgramme();
  CompareWithReference(audio);
  if (twoHours) TwoHourRun(audio);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
