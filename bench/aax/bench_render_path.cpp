// Cost of the host-to-plug-in render path per sample frame: render context, the plug-in's lock,
// float to double and back, with the pass-through test plug-in loaded as a module.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin/HostInstance.h"
#include "host/plugin/HostModule.h"

namespace {

// Owns the loaded module and the one instance under test; mInstance stays empty when the module
// fails to load or no component matches the channel count.
struct LoadedPlug
{
  LoadedPlug(int channels, bool bypass)
  {
    std::string error;
    if (!mModule.Load(TEST_MODULE_PATH, &error)) return;
    const HostEffect& effect = *mModule.Effect();
    // Every component whose input stem has the wanted channel count creates an instance, so the
    // last such component is the one kept.
    for (const HostComponent* component : effect.mComponents)
      if (AAX_StemChannelCount(component->InputStemFormat()) == channels)
        mInstance = HostInstance::Create(effect, *component, 48000.0, &error);
    // A bypass value of 1.0 times the path with the plug-in's master bypass on.
    if (mInstance && bypass) mInstance->SetParameter(kAAX_ParameterID_MasterBypass, 1.0);
  }
  ~LoadedPlug()
  {
    // Resets the instance first, so it is destroyed while the module that created it is still
    // loaded.
    mInstance.reset();
    mModule.Unload();
  }
  HostModule mModule;
  std::unique_ptr<HostInstance> mInstance;
};

// Args: channels, frames per render call, bypass.
void RenderPath(benchmark::State& state)
{
  const int channels = int(state.range(0)), frames = int(state.range(1));
  LoadedPlug plug(channels, state.range(2) != 0);
  if (!plug.mInstance) {
    state.SkipWithError("cannot load the test module");
    return;
  }
  const size_t nChannels = size_t(channels), nFrames = size_t(frames);
  // All buffers are built before the timed loop, so allocation is not part of the cost per frame.
  std::vector<std::vector<float>> in(nChannels, std::vector<float>(nFrames, 0.25f));
  std::vector<std::vector<float>> out(nChannels, std::vector<float>(nFrames));
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
  for (auto& c : in) inPointers.push_back(c.data());
  for (auto& c : out) outPointers.push_back(c.data());
  for (auto _ : state) {
    plug.mInstance->Render(inPointers.data(), outPointers.data(), frames);
    // Reading one output sample keeps the render call from being treated as dead work.
    benchmark::DoNotOptimize(out[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * frames);
  // kIsRate divides by elapsed time and kInvert takes the reciprocal, giving time per frame:
  // 1024000 frames in 10 ms gives about 9.8 ns.
  state.counters["ns/frame"] = benchmark::Counter(double(state.iterations()) * frames,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor for comparison: copying the same float buffers once.
void CopyOnly(benchmark::State& state)
{
  const int channels = int(state.range(0)), frames = int(state.range(1));
  const size_t nChannels = size_t(channels), nFrames = size_t(frames);
  std::vector<std::vector<float>> in(nChannels, std::vector<float>(nFrames, 0.25f));
  std::vector<std::vector<float>> out(nChannels, std::vector<float>(nFrames));
  for (auto _ : state) {
    // Copies 4 bytes per float sample, so 1024 frames are 4096 bytes per channel.
    for (int c = 0; c < channels; ++c) std::memcpy(out[size_t(c)].data(), in[size_t(c)].data(), size_t(frames) * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["ns/frame"] = benchmark::Counter(double(state.iterations()) * frames,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// The 64, 512 and 1024 frame cases at two channels show how the fixed cost per call spreads over
// the frames of a call.
BENCHMARK(RenderPath)
    ->ArgNames({"channels", "frames", "bypass"})
    ->Args({2, 64, 0})
    ->Args({2, 512, 0})
    ->Args({2, 1024, 0})
    ->Args({6, 1024, 0})
    ->Args({2, 1024, 1});
BENCHMARK(CopyOnly)->ArgNames({"channels", "frames"})->Args({2, 1024})->Args({6, 1024});

BENCHMARK_MAIN();
