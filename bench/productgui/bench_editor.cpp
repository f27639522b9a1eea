// The editor's drawing with the real skin: a full redraw of the window at scale 1.0 and 2.0 in
// each mode, and one meter frame (the six bars and the readouts of the mode change) with its
// redraw of the dirty area.

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "product/Brelvo.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const char* const kModes[] = {"RMS", "EBU", "DIAL"};
// The readouts of each mode in the layout's order.
constexpr int kFirstReadout[] = {0, 6, 13};
constexpr int kReadoutCount[] = {6, 7, 7};

// A plug-in whose user folder is a temporary one, with its editor model at the given scale and mode.
std::unique_ptr<Brelvo> MakeEditor(double scale, int mode)
{
  static const bool folderSet = [] {
    char pattern[] = "/tmp/brelvo-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made && setenv("XDG_DATA_HOME", made, 1) == 0;
  }();
  (void)folderSet;
  auto plug = std::make_unique<Brelvo>();
  plug->GetParam(kType)->Set(mode);
  plug->OnParamChange(kType);
  plug->mGUIScaleX = plug->mGUIScaleY = scale;
  plug->ScaleSkinImages();
  plug->LayoutGUI(nullptr, kLayoutRescale);
  auto* gui = static_cast<IGraphics*>(plug->GetGUI());
  gui->Resize(int(616 * scale), int(352 * scale), 1);
  return plug;
}

void FullRedraw(benchmark::State& state)
{
  const double scale = double(state.range(0)) / 10.0;
  const int mode = int(state.range(1));
  auto plug = MakeEditor(scale, mode);
  auto* gui = static_cast<IGraphics*>(plug->GetGUI());
  IRECT all(0, 0, gui->Width(), gui->Height());
  for (auto _ : state) gui->Draw(&all);
  state.SetLabel(std::string(kModes[mode]) + " " + std::to_string(gui->Width()) + "x" + std::to_string(gui->Height()));
}

// Bars move and every readout of the mode shows a new number, as the meter updates set them;
// then the dirty poll and the redraw of the union.
void MeterFrame(benchmark::State& state)
{
  const double scale = double(state.range(0)) / 10.0;
  const int mode = int(state.range(1));
  auto plug = MakeEditor(scale, mode);
  auto* gui = static_cast<IGraphics*>(plug->GetGUI());
  IRECT all(0, 0, gui->Width(), gui->Height());
  gui->Draw(&all);
  const int barSlot = mode == kTypeDIAL ? kCyanBarSlot : kOrangeBarSlot;
  int frame = 0;
  char text[16];
  for (auto _ : state) {
    ++frame;
    for (int k = 0; k < kNumMeterChannels; ++k)
      gui->SetControlFromPlug(plug->mMeterCtrls[barSlot + k], double((frame * 7 + k * 13) % 100) / 100.0);
    for (int i = 0; i < kReadoutCount[mode]; ++i) {
      std::snprintf(text, sizeof text, "%.1f", -23.0 - double((frame + i) % 50) / 10.0);
      auto* value = static_cast<ISVGTextControl*>(gui->GetControl(plug->mReadoutCtrls[2 * (kFirstReadout[mode] + i)]));
      value->SetText(text);
    }
    IRECT dirty;
    if (gui->IsDirty(&dirty)) gui->Draw(&dirty);
  }
  state.SetLabel(kModes[mode]);
}

}  // namespace

BENCHMARK(FullRedraw)->ArgsProduct({{10, 20}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(MeterFrame)->ArgsProduct({{10, 20}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
