// Framework costs around the product's own work: the buffer frame of one render call and the
// state chunk the host saves, compares and restores.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plug/StateMarkup.h"
#include "product/BrelvoIdentity.h"
#include "tests/plug/HookRecordingPlug.h"

namespace {
// 44 parameters, as the product has, in XML or binary state mode.
class BenchPlug : public HookRecordingPlug
{
public:
  explicit BenchPlug(bool xml) : HookRecordingPlug(44, "1-1 2-2 4-4 5-5 6-6")
  {
    mXMLState = xml;
    SetPresetVendorInfo("Ostrane", "Brelvo", kBrelvoVersion);
    for (int i = 0; i < NParams(); ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "Parameter %d", i);
      GetParam(i)->InitDouble(name, -18.0 + i, -100.0, 100.0, 0.1, "dB");
    }
  }
  void OnParamChange(int) override {}
};

void RenderFrame(benchmark::State& state)
{
  const int frames = (int)state.range(0);
  BenchPlug plug(true);
  plug.SetBlockSize(frames);
  std::vector<std::vector<float>> in(6, std::vector<float>(frames, 0.25f)), out(6, std::vector<float>(frames));
  std::vector<float*> inPointers, outPointers;
  for (int c = 0; c < 6; ++c) {
    inPointers.push_back(in[c].data());
    outPointers.push_back(out[c].data());
  }
  for (auto _ : state) {
    plug.SetInputChannelConnections(0, 6, true);
    plug.AttachInputBuffers(0, 6, inPointers.data(), frames);
    plug.SetOutputChannelConnections(0, 6, true);
    plug.AttachOutputBuffers(0, 6, outPointers.data());
    plug.ProcessBuffers(0.0f, frames);
    benchmark::DoNotOptimize(out[5][frames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * frames * 6);
}
BENCHMARK(RenderFrame)->Arg(64)->Arg(1024);

void SaveState(benchmark::State& state)
{
  BenchPlug plug(state.range(0) != 0);
  for (auto _ : state) {
    ByteChunk chunk;
    plug.SerializeState(&chunk);
    benchmark::DoNotOptimize(chunk.Size());
  }
}
BENCHMARK(SaveState)->Arg(1)->Arg(0)->ArgName("xml");

void LoadState(benchmark::State& state)
{
  BenchPlug plug(state.range(0) != 0);
  ByteChunk chunk;
  plug.SerializeState(&chunk);
  for (auto _ : state) benchmark::DoNotOptimize(plug.UnserializeState(&chunk, 0));
}
BENCHMARK(LoadState)->Arg(1)->Arg(0)->ArgName("xml");

ByteChunk Framed(const std::string& text)
{
  ByteChunk chunk;
  const int32_t length = (int32_t)text.size();
  chunk.Put(&length);
  chunk.PutBytes(text.data(), length);
  return chunk;
}

// The slowest document the markup gate lets through: the size limit filled with elements of the
// most attributes allowed, among the values (skipped by the walk). Its parse runs outside the lock.
void LoadLargestAcceptedState(benchmark::State& state)
{
  BenchPlug plug(true);
  ByteChunk saved;
  plug.SerializeState(&saved);
  std::string text((const char*)saved.GetData() + 4, saved.Size() - 4);
  std::string element = "<x";
  for (int i = 0; i < StateMarkupLimits::kMaxAttributes; ++i) element += " a" + std::to_string(i) + "=\"\"";
  element += "/>";
  std::string filler;
  while (text.size() + filler.size() + element.size() <= StateMarkupLimits::kMaxBytes) filler += element;
  text.insert(text.find("</Parameter>"), filler);
  const ByteChunk chunk = Framed(text);
  if (plug.UnserializeState(&chunk, 0) != chunk.Size()) state.SkipWithError("not accepted");
  for (auto _ : state) benchmark::DoNotOptimize(plug.UnserializeState(&chunk, 0));
  state.SetBytesProcessed(state.iterations() * chunk.Size());
}
BENCHMARK(LoadLargestAcceptedState);

// Thousands of levels hidden behind stray end tags, refused by the gate before the parser.
void RefuseHiddenNesting(benchmark::State& state)
{
  BenchPlug plug(true);
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "</a>";
  for (int i = 0; i < 5200; ++i) text += "<a>";
  const ByteChunk chunk = Framed(text);
  for (auto _ : state) benchmark::DoNotOptimize(plug.UnserializeState(&chunk, 0));
  state.SetBytesProcessed(state.iterations() * chunk.Size());
}
BENCHMARK(RefuseHiddenNesting);
}  // namespace

BENCHMARK_MAIN();
