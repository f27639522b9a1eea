// The render path against the meters alone, measured in one process on the same audio (48 kHz,
// true peak on, readings every 100 ms): the whole path through the harness host and the module
// (render callback, plug-in frame, audio callback, meters) against the meter of the same mode
// fed directly; the EBU meter against libebur128; every RMS weighting against "BS1770". Each
// case runs a 1024-frame block per iteration; after the runs the ratios of the fastest
// repetitions are printed.

#include <benchmark/benchmark.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/product/ModeInstance.h"
#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/levels/WeightingFilter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "host/HostInstance.h"
#include "host/HostModule.h"
#include "tests/engine/signals.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 1024;
constexpr int kSeconds = 10;
constexpr int kReadEvery = 4800;  // 100 ms
const char* const kWeightingNames[] = {"---", "BS1770", "Leq(A)", "Leq(B)", "Leq(C)", "Leq(M)", "Leq(A)+3"};

// Ten seconds of music-like audio per channel, in the order L R C LFE Ls Rs for 5.1.
struct Programme
{
  std::vector<std::vector<float>> floats;
  std::vector<std::vector<double>> doubles;
  std::vector<float> interleaved;
  int frames = 0;

  explicit Programme(int channels)
  {
    frames = int(kRate) * kSeconds / kBlock * kBlock;
    floats.assign(size_t(channels), std::vector<float>(size_t(frames)));
    signals::MusicLike front(kRate, 3), back(kRate, 11);
    for (int n = 0; n < frames; ++n) {
      double l, r, ls, rs;
      front.Next(l, r);
      back.Next(ls, rs);
      const double values[6] = {l, r, 0.5 * (l + r), 0.3 * (l - r), 0.7 * ls, 0.7 * rs};
      for (int c = 0; c < channels; ++c) floats[size_t(c)][size_t(n)] = float(0.5 * values[c]);
    }
    for (const std::vector<float>& channel : floats) doubles.emplace_back(channel.begin(), channel.end());
    interleaved.resize(size_t(frames) * size_t(channels));
    for (int n = 0; n < frames; ++n)
      for (int c = 0; c < channels; ++c)
        interleaved[size_t(n) * size_t(channels) + size_t(c)] = floats[size_t(c)][size_t(n)];
  }
};

const Programme& ProgrammeFor(int channels)
{
  static const Programme stereo(2), surround(6);
  return channels == 2 ? stereo : surround;
}

// Channel configuration codes of the stereo and 5.1 cases: RMS "Stereo" / "6 Ch.", loudness
// "2.0" / "5.1".
int ConfigCode(int mode, int channels)
{
  if (mode == 0) return channels == 2 ? RMSMeter::kStereo : RMSMeter::kSixChannels;
  return channels == 2 ? MeanSquareWindow::kStereo : MeanSquareWindow::kFivePointOne;
}

// What a GUI tick reads, folded so that nothing is optimised away.
double Read(const LoudnessFrontEnd& meter)
{
  double sum = meter.mMomentary.mMeanSquare + meter.mShortTerm.mMeanSquare + meter.mRange.mRange;
  for (int k = 0; k < LoudnessFrontEnd::kChannels; ++k) sum += meter.mTruePeak[k].mMax + meter.mPeak[k].mEnvelope;
  return sum;
}

double Read(const RMSMeter& meter)
{
  double sum = meter.mMeanSquare + meter.mIntegratedMeanSquare + meter.GetTruePeakMax();
  for (int k = 0; k < RMSMeter::kChannels; ++k) sum += meter.mPeak[k].mEnvelope;
  return sum;
}

// The meters of the three modes as the audio callback drives them, without the path around.
struct Meters
{
  RMSMeter rms;
  WeightingFilter filters[6];
  LoudnessMeter ebu;
  DialogLoudnessMeter dial;
  int weighting = WeightingFilter::kNone;

  explicit Meters(int weightingType) : weighting(weightingType)
  {
    rms.Init(10.0, 10000.0, kRate);
    rms.SetWindowLength(600.0);
    for (WeightingFilter& filter : filters) filter.Design(weightingType, kRate);
    ebu.Init(kRate);
    dial.Init(kRate, 3000.0);
  }

  // As the audio callback runs them: chunks of 64 frames, the filters and peak measures a chunk
  // at a time, the windows a sample at a time.
  void Run(int mode, int config, const double* const* in, int channels, int frames)
  {
    constexpr int kChunk = 64;
    const int weights = weighting == 1 ? 1 : weighting == 5 ? 2 : 0;
    for (int start = 0; start < frames; start += kChunk) {
      const int count = std::min(kChunk, frames - start);
      double x[6][kChunk] = {};
      for (int c = 0; c < channels; ++c) std::copy(in[c] + start, in[c] + start + count, x[c]);
      const double* const chunk[6] = {x[0], x[1], x[2], x[3], x[4], x[5]};
      double y[6][kChunk];
      if (mode == 0) {
        double* const weighted[6] = {y[0], y[1], y[2], y[3], y[4], y[5]};
        WeightingFilter::ProcessSix(filters, chunk, weighted, count);
        rms.ProcessTruePeakBlock(config, chunk, count, 1.0);
        for (int i = 0; i < count; ++i) {
          rms.ProcessPeak(config, x[0][i], x[1][i], x[2][i], x[3][i], x[4][i], x[5][i]);
          rms.ProcessRMS(config, weights, y[0][i], y[1][i], y[2][i], y[3][i], y[4][i], y[5][i]);
        }
      }
      if (mode == 1) {
        ebu.ProcessPeakBlock(config, true, chunk, count);
        ebu.ProcessLoudnessBlock(config, true, chunk, count);
      }
      if (mode == 2) {
        dial.ProcessPeakBlock(config, true, chunk, count);
        dial.ProcessLoudnessBlock(config, true, chunk, count);
      }
    }
  }

  double Read(int mode) const { return mode == 0 ? ::Read(rms) : mode == 1 ? ::Read(ebu) : ::Read(dial); }
};

// Reads the meter every 100 ms of audio, as the GUI timer would.
struct ReadClock
{
  int mCount = 0;
  bool Due(int frames)
  {
    mCount += frames;
    if (mCount < kReadEvery) return false;
    mCount -= kReadEvery;
    return true;
  }
};

void SetTimeCounter(benchmark::State& state)
{
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

// Args: mode (0 RMS, 1 EBU, 2 DIAL), channels.
void MeterAlone(benchmark::State& state)
{
  const int mode = int(state.range(0)), channels = int(state.range(1));
  const Programme& programme = ProgrammeFor(channels);
  std::unique_ptr<Meters> meters(new Meters(WeightingFilter::kNone));
  const int config = ConfigCode(mode, channels);
  ReadClock clock;
  int start = 0;
  double sink = 0.0;
  for (auto _ : state) {
    const double* in[6];
    for (int c = 0; c < channels; ++c) in[c] = programme.doubles[size_t(c)].data() + start;
    meters->Run(mode, config, in, channels, kBlock);
    if (clock.Due(kBlock)) sink += meters->Read(mode);
    start = (start + kBlock) % programme.frames;
  }
  benchmark::DoNotOptimize(sink);
  SetTimeCounter(state);
}

// Args: mode, channels: the same audio through the host, the render callback and the module.
void RenderPath(benchmark::State& state)
{
  const int mode = int(state.range(0)), channels = int(state.range(1));
  std::string error;
  std::unique_ptr<HostInstance> instance = ModeInstance(mode, channels, kRate, &error);
  if (!instance) {
    state.SkipWithError(error.c_str());
    return;
  }

  const Programme& programme = ProgrammeFor(channels);
  std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(kBlock));
  std::vector<const float*> inputs(static_cast<size_t>(channels));
  std::vector<float*> outputs;
  for (std::vector<float>& channel : out) outputs.push_back(channel.data());
  int start = 0;
  for (auto _ : state) {
    for (int c = 0; c < channels; ++c) inputs[size_t(c)] = programme.floats[size_t(c)].data() + start;
    instance->Render(inputs.data(), outputs.data(), kBlock);
    benchmark::DoNotOptimize(out[0][kBlock - 1]);
    start = (start + kBlock) % programme.frames;
  }
  SetTimeCounter(state);
}

// Args: channels: libebur128 with true peak, momentary, short-term, integrated and range.
void Libebur128(benchmark::State& state)
{
  const int channels = int(state.range(0));
  const Programme& programme = ProgrammeFor(channels);
  ebur128_state* meter =
      ebur128_init(unsigned(channels), static_cast<unsigned long>(kRate),
                   EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
  if (channels == 6) {
    static const int kSurround[6] = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                                     EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
    for (unsigned c = 0; c < 6; ++c) ebur128_set_channel(meter, c, kSurround[c]);
  }
  ReadClock clock;
  int start = 0;
  double sink = 0.0;
  for (auto _ : state) {
    ebur128_add_frames_float(meter, programme.interleaved.data() + size_t(start) * size_t(channels), kBlock);
    if (clock.Due(kBlock)) {
      double momentary = 0.0, shortTerm = 0.0, peak = 0.0;
      ebur128_loudness_momentary(meter, &momentary);
      ebur128_loudness_shortterm(meter, &shortTerm);
      ebur128_true_peak(meter, 0, &peak);
      sink += momentary + shortTerm + peak;
    }
    start = (start + kBlock) % programme.frames;
  }
  ebur128_destroy(&meter);
  benchmark::DoNotOptimize(sink);
  SetTimeCounter(state);
}

// Args: weighting type, channels: the RMS meter with true peak on.
void RMSWeighting(benchmark::State& state)
{
  const int weighting = int(state.range(0)), channels = int(state.range(1));
  const Programme& programme = ProgrammeFor(channels);
  std::unique_ptr<Meters> meters(new Meters(weighting));
  const int config = ConfigCode(0, channels);
  ReadClock clock;
  int start = 0;
  double sink = 0.0;
  for (auto _ : state) {
    const double* in[6];
    for (int c = 0; c < channels; ++c) in[c] = programme.doubles[size_t(c)].data() + start;
    meters->Run(0, config, in, channels, kBlock);
    if (clock.Due(kBlock)) sink += meters->Read(0);
    start = (start + kBlock) % programme.frames;
  }
  benchmark::DoNotOptimize(sink);
  SetTimeCounter(state);
  state.SetLabel(kWeightingNames[weighting]);
}

// Keeps the fastest repetition of every case and prints the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      const double time = run.GetAdjustedCPUTime();
      auto found = mFastest.find(name);
      if (found == mFastest.end() || time < found->second) mFastest[name] = time;
    }
  }

  void PrintRatios() const
  {
    std::printf("\nRatios of the fastest repetitions (CPU time per block):\n");
    for (int channels : {2, 6}) {
      const char* layout = channels == 2 ? "stereo" : "5.1";
      for (int mode = 0; mode < 3; ++mode) {
        const std::string args = "mode:" + std::to_string(mode) + "/channels:" + std::to_string(channels);
        Print(std::string("render path / meter alone, ") + kModes[mode] + " " + layout, "RenderPath/" + args,
              "MeterAlone/" + args);
      }
      Print(std::string("EBU meter alone / libebur128, ") + layout,
            "MeterAlone/mode:1/channels:" + std::to_string(channels),
            "Libebur128/channels:" + std::to_string(channels));
      Print(std::string("DIAL meter / EBU meter, ") + layout, "MeterAlone/mode:2/channels:" + std::to_string(channels),
            "MeterAlone/mode:1/channels:" + std::to_string(channels));
      const std::string bs1770 = "RMSWeighting/weighting:1/channels:" + std::to_string(channels);
      for (int weighting = 0; weighting < 7; ++weighting) {
        if (weighting == 1) continue;
        Print(std::string("RMS ") + kWeightingNames[weighting] + " / BS1770, " + layout,
              "RMSWeighting/weighting:" + std::to_string(weighting) + "/channels:" + std::to_string(channels), bs1770);
      }
    }
  }

private:
  void Print(const std::string& what, const std::string& numerator, const std::string& denominator) const
  {
    auto top = mFastest.find(numerator), bottom = mFastest.find(denominator);
    if (top == mFastest.end() || bottom == mFastest.end()) return;
    std::printf("  %-44s %6.3f\n", what.c_str(), top->second / bottom->second);
  }

  std::map<std::string, double> mFastest;
};

}  // namespace

BENCHMARK(MeterAlone)->ArgNames({"mode", "channels"})->ArgsProduct({{0, 1, 2}, {2, 6}});
BENCHMARK(RenderPath)->ArgNames({"mode", "channels"})->ArgsProduct({{0, 1, 2}, {2, 6}});
BENCHMARK(Libebur128)->ArgNames({"channels"})->Arg(2)->Arg(6);
BENCHMARK(RMSWeighting)->ArgNames({"weighting", "channels"})->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {2, 6}});

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
