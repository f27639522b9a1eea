// The editor's drawing with the real skin: a full redraw of the window at scale 1.0 and 2.0 in
// each mode (its unchanged shapes blend their kept renderings), one meter frame (the six bars and
// the readouts of the mode change) with its redraw of the dirty area, and one second of the GUI
// thread's timer work while the meters move.

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "product/Brelvo.h"
#include "product/gui/BrelvoLayout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const char* const kModes[] = {"RMS", "EBU", "DIAL"};
// The readouts of each mode in the layout's order.
constexpr int kFirstReadout[] = {0, 6, 13};
constexpr int kReadoutCount[] = {6, 7, 7};

// A plug-in whose user folder is a temporary one, with its editor model at the benchmark's scale
// (first argument, in tenths) and mode (second argument).
struct BenchEditor
{
  explicit BenchEditor(const benchmark::State& state)
      : scale(double(state.range(0)) / 10.0), mode(int(state.range(1))), plug(std::make_unique<Brelvo>())
  {
    static const bool folderSet = [] {
      char pattern[] = "/tmp/brelvo-bench-XXXXXX";
      const char* made = mkdtemp(pattern);
      return made && setenv("XDG_DATA_HOME", made, 1) == 0;
    }();
    (void)folderSet;
    plug->GetParam(kType)->Set(mode);
    plug->OnParamChange(kType);
    plug->SetGUIScalePair(scale);
    plug->ScaleSkinImages();
    plug->LayoutGUI(nullptr, kLayoutRescale);
    gui = static_cast<IGraphics*>(plug->GetGUI());
    gui->Resize(int(616 * scale), int(352 * scale), 1);
    all = IRECT(0, 0, gui->Width(), gui->Height());
  }

  double scale;
  int mode;
  std::unique_ptr<Brelvo> plug;
  IGraphics* gui = nullptr;
  IRECT all;
};

void FullRedraw(benchmark::State& state)
{
  BenchEditor editor(state);
  IGraphics* gui = editor.gui;
  for (auto _ : state) gui->Draw(&editor.all);
  state.SetLabel(std::string(kModes[editor.mode]) + " " + std::to_string(gui->Width()) + "x" +
                 std::to_string(gui->Height()));
}

// Bars move and every readout of the mode shows a new number, as the meter updates set them;
// then the dirty poll and the redraw of each dirty area, as the window does.
void MeterFrame(benchmark::State& state)
{
  BenchEditor editor(state);
  const int mode = editor.mode;
  Brelvo* plug = editor.plug.get();
  IGraphics* gui = editor.gui;
  IRECT all = editor.all;
  gui->Draw(&all);
  const int barSlot = mode == kTypeDIAL ? kDialogueBarSlot : kLevelBarSlot;
  int frame = 0;
  char text[16];
  for (auto _ : state) {
    ++frame;
    for (int k = 0; k < kNumMeterChannels; ++k)
      gui->SetControlFromPlug(plug->MeterControl(barSlot + k), double((frame * 7 + k * 13) % 100) / 100.0);
    for (int i = 0; i < kReadoutCount[mode]; ++i) {
      std::snprintf(text, sizeof text, "%.1f", -23.0 - double((frame + i) % 50) / 10.0);
      auto* value = static_cast<ISVGTextControl*>(gui->GetControl(plug->ReadoutControl(2 * (kFirstReadout[mode] + i))));
      value->SetText(text);
    }
    IRECT dirty;
    if (gui->IsDirty(&dirty)) gui->Draw(&dirty);
  }
  state.SetLabel(kModes[mode]);
}

// Moves every value the current mode's bars and readouts show, as audio does.
template <class Meter>
void MoveLevels(Meter& meter, double amplitude)
{
  for (int k = 0; k < kNumMeterChannels; ++k) {
    meter.mPeak[k].mEnvelope = amplitude * (1.0 + 0.1 * k);
    meter.mPeak[k].mMax = std::max(meter.mPeak[k].mMax, meter.mPeak[k].mEnvelope);
    meter.mOver[k].mValue = amplitude > 0.9 ? 1.0 : 0.0;
    meter.mTruePeak[k].mMax = meter.mPeak[k].mMax;
  }
}

void MoveMeters(Brelvo& plug, int mode, double amplitude)
{
  MeterSet& set = *plug.Meters().Current();
  const double power = amplitude * amplitude;
  switch (mode) {
  case kTypeRMS:
    MoveLevels(*set.mRMS, amplitude);
    set.mRMS->mMeanSquare = set.mRMS->mIntegratedMeanSquare = power;
    set.mRMS->mSamplePeakMax = amplitude;
    break;
  case kTypeEBU:
    MoveLevels(*set.mLoudness, amplitude);
    set.mLoudness->mMomentary.mMeanSquare = set.mLoudness->mShortTerm.mMeanSquare = power;
    set.mLoudness->mIntegrated.mWritePos = 1;
    set.mLoudness->mIntegrated.mLoudness = -23.0 + amplitude;
    break;
  default:
    MoveLevels(*set.mDialog, amplitude);
    set.mDialog->mShortTerm.mMeanSquare = power;
    set.mDialog->mGate.mSpeechMeanSquare = power;
    break;
  }
}

// One second of the GUI thread while meters move: 30 ticks of the editor's timer, each after
// 1/30 s of audio has moved the meters and raised the refresh flags at their cadence (bars every
// 50 ms, readouts every 100 ms), then the dirty poll and the redraw of each dirty area, as the window does. The counter
// "core%" is the CPU time of that second as a share of one core.
void MovingMetersSecond(benchmark::State& state)
{
  BenchEditor editor(state);
  const int mode = editor.mode;
  Brelvo* plug = editor.plug.get();
  IGraphics* gui = editor.gui;
  IRECT all = editor.all;
  gui->Draw(&all);
  plug->SetGUIOpened(true);
  constexpr int kTicks = Brelvo::kGUIFramesPerSecond;
  long long audioMs = 0;
  for (auto _ : state) {
    for (int tick = 0; tick < kTicks; ++tick) {
      const long long before = audioMs;
      audioMs += 1000 / kTicks;
      MoveMeters(*plug, mode, 0.05 + 0.9 * std::fabs(std::sin(double(audioMs) * 0.003)));
      if (audioMs / 50 != before / 50) plug->HandOverFlag(Brelvo::kMetersDue) = true;
      if (audioMs / 100 != before / 100) plug->HandOverFlag(Brelvo::kReadoutsDue) = true;
      plug->OnGUITimer();
      IRECT dirty;
      if (!gui->IsDirty(&dirty)) continue;
      for (IRECT area : gui->DirtyAreas()) gui->Draw(&area);
    }
  }
  state.counters["core%"] =
      benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(kModes[mode]);
}

}  // namespace

BENCHMARK(MovingMetersSecond)->ArgsProduct({{10, 20}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(FullRedraw)->ArgsProduct({{10, 20}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(MeterFrame)->ArgsProduct({{10, 20}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
