// The dialogue meter beside the EBU meter through their per-sample forms (stereo, 48 kHz, true peak
// on, ProcessPeak then ProcessLoudness for every frame, each a block of one frame; the product's
// audio callback runs the block forms on chunks); goal: at most 1.3 times the EBU meter's cost.
// Then the per-call costs of the speech gate: one 100 ms block, and a reset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/dialog/Resampler16k.h"
#include "engine/loudness/LoudnessMeter.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kSeconds = 20;
constexpr int kRounds = 15;  // the best of many short rounds stands up to a busy machine

// Interleaved stereo: noise bursts and tones with a level that changes every 250 ms, so that
// the detector sees neither silence nor a steady signal.
std::vector<float> MakeProgramme()
{
  const long frames = static_cast<long>(kSeconds * kRate);
  std::vector<float> audio(2 * frames);
  std::mt19937 random(4);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (long n = 0; n < frames; ++n) {
    const double t = n / kRate;
    const double level = 0.05 + 0.2 * (((n / 12000) * 7919) % 5) / 4.0;
    const double tone = std::sin(2.0 * M_PI * 220.0 * t) + 0.5 * std::sin(2.0 * M_PI * 660.0 * t);
    audio[2 * n] = static_cast<float>(level * (0.6 * tone + 0.4 * uniform(random)));
    audio[2 * n + 1] = static_cast<float>(level * (0.6 * tone + 0.4 * uniform(random)));
  }
  return audio;
}

template <class Meter>
double SecondsFor(Meter& meter, const std::vector<float>& audio)
{
  const auto start = std::chrono::steady_clock::now();
  const long frames = static_cast<long>(audio.size() / 2);
  for (long n = 0; n < frames; ++n) {
    const double l = audio[2 * n], r = audio[2 * n + 1];
    meter.ProcessPeak(1, true, l, r, 0.0, 0.0, 0.0, 0.0);
    meter.ProcessLoudness(1, true, l, r, 0.0, 0.0, 0.0, 0.0);
  }
  benchmark::DoNotOptimize(meter.mMomentary.mMeanSquare);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CompareWithEbuMeter(const std::vector<float>& audio)
{
  LoudnessMeter ebu;
  DialogLoudnessMeter dialog;
  double ebuBest = 1e300, dialogBest = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    ebu.Init(kRate);
    dialog.Init(kRate, 3000.0);
    ebuBest = std::min(ebuBest, SecondsFor(ebu, audio));
    dialogBest = std::min(dialogBest, SecondsFor(dialog, audio));
  }
  std::printf("%d s of stereo 48 kHz, true peak on, per-sample calls (best of %d):\n", kSeconds, kRounds);
  std::printf("  LoudnessMeter        %7.1f us per second of audio\n", 1e6 * ebuBest / kSeconds);
  std::printf("  DialogLoudnessMeter  %7.1f us per second of audio (speech %d of %d blocks)\n",
              1e6 * dialogBest / kSeconds, dialog.mGate.mSpeechBlockCount, dialog.mGate.mBlockCount);
  std::printf("  ratio                %7.2f  (goal <= 1.3)\n\n", dialogBest / ebuBest);
}

// One 100 ms block through the gate: the detector's share of the dialogue meter.
void GateBlock(benchmark::State& state)
{
  const int rate = static_cast<int>(state.range(0));
  DialogGate gate;
  gate.Init(36000, rate / 10, rate);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
  std::vector<float> block(static_cast<size_t>(rate / 10));
  for (float& sample : block) sample = uniform(random);
  for (auto _ : state) benchmark::DoNotOptimize(gate.ProcessBlock(block.data(), 0.01));
}
BENCHMARK(GateBlock)->Arg(32000)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

// One detector frame through the resampler to 16 kHz: 1024 outputs.
void ResampleFrame(benchmark::State& state)
{
  const int rate = static_cast<int>(state.range(0));
  int inFrame = 0;
  const int bytes = Resampler16k::GetMemSize(rate, 16000, 1024, &inFrame);
  std::vector<double> memory(static_cast<size_t>(bytes) / sizeof(double) + 1);
  Resampler16k::Init(memory.data(), bytes, 1024, rate, 16000);
  auto* resampler = reinterpret_cast<Resampler16k*>(memory.data());
  std::mt19937 random(2);
  std::uniform_real_distribution<float> uniform(-9000.0f, 9000.0f);
  std::vector<float> in(static_cast<size_t>(inFrame)), out(1024);
  for (float& sample : in) sample = uniform(random);
  for (auto _ : state) {
    resampler->Process(resampler->GetInputFrameSize(), in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(ResampleFrame)->Arg(32000)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

// A reset at a transport start on the audio thread: restores the prepared detector state.
void GateReset(benchmark::State& state)
{
  DialogGate gate;
  gate.Init(36000, 4800, kRate);
  for (auto _ : state) {
    gate.Reset();
    benchmark::DoNotOptimize(gate.mBlockCount);
  }
}
BENCHMARK(GateReset)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  CompareWithEbuMeter(MakeProgramme());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
