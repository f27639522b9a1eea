// The render path against the meters alone, measured in one process on the same audio (48 kHz,
// true peak on, readings every 100 ms): the whole path through the harness host and the module
// (render callback, plug-in frame, audio callback, meters) against the meter of the same mode
// fed directly; the EBU meter against libebur128; every RMS weighting against "BS1770". Each
// case runs a 1024-frame block per iteration. After the table the ratios are measured once more
// with the two cases of each ratio timed in turns, which cancels most of a shared machine's load.

#include <benchmark/benchmark.h>

#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/product/ModeInstance.h"
#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/levels/WeightingFilter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "host/plugin/HostInstance.h"
#include "host/plugin/HostModule.h"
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

  // As the audio callback runs them: chunks of 256 frames, each meter a chunk at a time, reading
  // the programme where it lies (the positions past the channels read silence).
  void Run(int mode, int config, const double* const* in, int channels, int frames)
  {
    constexpr int kChunk = 256;
    static const double kSilence[kChunk] = {};
    const int weights = weighting == 1 ? 1 : weighting == 5 ? 2 : 0;
    for (int start = 0; start < frames; start += kChunk) {
      const int count = std::min(kChunk, frames - start);
      const double* chunk[6];
      for (int c = 0; c < 6; ++c) chunk[c] = c < channels ? in[c] + start : kSilence;
      if (mode == 0) {
        double y[6][kChunk];
        double* const weighted[6] = {y[0], y[1], y[2], y[3], y[4], y[5]};
        WeightingFilter::ProcessChannels(filters, chunk, weighted, count, RMSMeter::RoutedChannels(config));
        rms.ProcessTruePeakBlock(config, chunk, count, 1.0);
        rms.ProcessRMSBlock(config, weights, {y[0], y[1], y[2], y[3], y[4], y[5]}, count);
        rms.ProcessPeakBlock(config, chunk, count);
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

// One case of the comparison: a block of audio through one measuring path per call.
class Case
{
public:
  virtual ~Case() = default;
  virtual void RunBlock() = 0;
  const char* Error() const { return mError.empty() ? nullptr : mError.c_str(); }

protected:
  std::string mError;
};

// The mode's meters fed directly (mode 0 with the given weighting), read every 100 ms.
class MeterCase : public Case
{
public:
  MeterCase(int mode, int channels, int weighting)
      : mMode(mode), mChannels(channels), mConfig(ConfigCode(mode, channels)), mProgramme(ProgrammeFor(channels)),
        mMeters(new Meters(weighting))
  {}

  void RunBlock() override
  {
    const double* in[6];
    for (int c = 0; c < mChannels; ++c) in[c] = mProgramme.doubles[size_t(c)].data() + mStart;
    mMeters->Run(mMode, mConfig, in, mChannels, kBlock);
    if (mClock.Due(kBlock)) mSink += mMeters->Read(mMode);
    benchmark::DoNotOptimize(mSink);
    mStart = (mStart + kBlock) % mProgramme.frames;
  }

private:
  int mMode, mChannels, mConfig;
  const Programme& mProgramme;
  std::unique_ptr<Meters> mMeters;
  ReadClock mClock;
  int mStart = 0;
  double mSink = 0.0;
};

// The same audio through the host, the render callback and the module.
class RenderCase : public Case
{
public:
  RenderCase(int mode, int channels)
      : mChannels(channels), mProgramme(ProgrammeFor(channels)),
        mInstance(ModeInstance(mode, channels, kRate, &mError)), mOut(size_t(channels), std::vector<float>(kBlock)),
        mInputs(size_t(channels))
  {
    if (mInstance) mError.clear();
    for (std::vector<float>& channel : mOut) mOutputs.push_back(channel.data());
  }

  void RunBlock() override
  {
    for (int c = 0; c < mChannels; ++c) mInputs[size_t(c)] = mProgramme.floats[size_t(c)].data() + mStart;
    mInstance->Render(mInputs.data(), mOutputs.data(), kBlock);
    benchmark::DoNotOptimize(mOut[0][kBlock - 1]);
    mStart = (mStart + kBlock) % mProgramme.frames;
  }

private:
  int mChannels;
  const Programme& mProgramme;
  std::unique_ptr<HostInstance> mInstance;
  std::vector<std::vector<float>> mOut;
  std::vector<const float*> mInputs;
  std::vector<float*> mOutputs;
  int mStart = 0;
};

// libebur128 with true peak, momentary, short-term, integrated and range, read every 100 ms.
class Libebur128Case : public Case
{
public:
  explicit Libebur128Case(int channels) : mChannels(channels), mProgramme(ProgrammeFor(channels))
  {
    mMeter = ebur128_init(unsigned(channels), static_cast<unsigned long>(kRate),
                          EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
    if (channels == 6) {
      static const int kSurround[6] = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                                       EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
      for (unsigned c = 0; c < 6; ++c) ebur128_set_channel(mMeter, c, kSurround[c]);
    }
  }
  ~Libebur128Case() override { ebur128_destroy(&mMeter); }

  void RunBlock() override
  {
    ebur128_add_frames_float(mMeter, mProgramme.interleaved.data() + size_t(mStart) * size_t(mChannels), kBlock);
    if (mClock.Due(kBlock)) {
      double momentary = 0.0, shortTerm = 0.0, peak = 0.0;
      ebur128_loudness_momentary(mMeter, &momentary);
      ebur128_loudness_shortterm(mMeter, &shortTerm);
      ebur128_true_peak(mMeter, 0, &peak);
      mSink += momentary + shortTerm + peak;
      benchmark::DoNotOptimize(mSink);
    }
    mStart = (mStart + kBlock) % mProgramme.frames;
  }

private:
  int mChannels;
  const Programme& mProgramme;
  ebur128_state* mMeter = nullptr;
  ReadClock mClock;
  int mStart = 0;
  double mSink = 0.0;
};

void RunCase(benchmark::State& state, Case& runner, const std::string& label)
{
  if (runner.Error()) {
    state.SkipWithError(runner.Error());
    return;
  }
  for (auto _ : state) runner.RunBlock();
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
  if (!label.empty()) state.SetLabel(label);
}

// Args: mode (0 RMS, 1 EBU, 2 DIAL), channels.
void MeterAlone(benchmark::State& state)
{
  MeterCase runner(int(state.range(0)), int(state.range(1)), WeightingFilter::kNone);
  RunCase(state, runner, "");
}

// Args: mode, channels.
void RenderPath(benchmark::State& state)
{
  RenderCase runner(int(state.range(0)), int(state.range(1)));
  RunCase(state, runner, "");
}

// Args: channels.
void Libebur128(benchmark::State& state)
{
  Libebur128Case runner(int(state.range(0)));
  RunCase(state, runner, "");
}

// Args: weighting type, channels: the RMS meter with true peak on.
void RMSWeighting(benchmark::State& state)
{
  const int weighting = int(state.range(0));
  MeterCase runner(0, int(state.range(1)), weighting);
  RunCase(state, runner, kWeightingNames[weighting]);
}

// Blocks in one turn of a paired timing: 1.6 s of audio, sixteen readings, so that work a meter
// does once per reading or per window falls into every turn alike.
constexpr int kTurnBlocks = 75;
constexpr int kTurns = 24;

// The time of one turn of a case, in seconds.
double TimeTurn(Case& runner)
{
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kTurnBlocks; ++k) runner.RunBlock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the two cases in turns, a few blocks each, and divides their fastest turns: a load that
// comes and goes on the machine slows both alike, and the fastest turn is the one it spared.
void PrintPairedRatio(const std::string& what, Case& numerator, Case& denominator)
{
  if (numerator.Error() || denominator.Error()) {
    std::printf("  %-44s  (%s)\n", what.c_str(), numerator.Error() ? numerator.Error() : denominator.Error());
    return;
  }
  double top = 1e30, bottom = 1e30;
  for (int turn = 0; turn < kTurns; ++turn) {
    if (turn % 2 == 0) {
      top = std::min(top, TimeTurn(numerator));
      bottom = std::min(bottom, TimeTurn(denominator));
    } else {
      bottom = std::min(bottom, TimeTurn(denominator));
      top = std::min(top, TimeTurn(numerator));
    }
  }
  std::printf("  %-44s %6.3f  (%.1f / %.1f us per block)\n", what.c_str(), top / bottom, top / kTurnBlocks * 1e6,
              bottom / kTurnBlocks * 1e6);
}

void PrintRatios()
{
  std::printf("\nRatios of paired timings (fastest of %d alternating turns of %d blocks each):\n", kTurns, kTurnBlocks);
  for (int channels : {2, 6}) {
    const std::string layout = channels == 2 ? "stereo" : "5.1";
    for (int mode = 0; mode < 3; ++mode) {
      RenderCase render(mode, channels);
      MeterCase meter(mode, channels, WeightingFilter::kNone);
      PrintPairedRatio(std::string("render path / meter alone, ") + kModes[mode] + " " + layout, render, meter);
    }
    MeterCase ebu(1, channels, WeightingFilter::kNone), dial(2, channels, WeightingFilter::kNone);
    Libebur128Case reference(channels);
    PrintPairedRatio("EBU meter alone / libebur128, " + layout, ebu, reference);
    PrintPairedRatio("DIAL meter / EBU meter, " + layout, dial, ebu);
    MeterCase bs1770(0, channels, 1);
    for (int weighting = 0; weighting < 7; ++weighting) {
      if (weighting == 1) continue;
      MeterCase rms(0, channels, weighting);
      PrintPairedRatio(std::string("RMS ") + kWeightingNames[weighting] + " / BS1770, " + layout, rms, bs1770);
    }
  }
}

}  // namespace

BENCHMARK(MeterAlone)->ArgNames({"mode", "channels"})->ArgsProduct({{0, 1, 2}, {2, 6}});
BENCHMARK(RenderPath)->ArgNames({"mode", "channels"})->ArgsProduct({{0, 1, 2}, {2, 6}});
BENCHMARK(Libebur128)->ArgNames({"channels"})->Arg(2)->Arg(6);
BENCHMARK(RMSWeighting)->ArgNames({"weighting", "channels"})->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {2, 6}});

// --ratios-only skips the table and prints the paired ratios alone.
int main(int argc, char** argv)
{
  const bool ratiosOnly = argc > 1 && std::string(argv[argc - 1]) == "--ratios-only";
  if (ratiosOnly) --argc;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!ratiosOnly) benchmark::RunSpecifiedBenchmarks();
  PrintRatios();
  benchmark::Shutdown();
  return 0;
}
