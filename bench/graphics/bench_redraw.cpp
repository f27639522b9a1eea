// Redraw cost of the GUI core on a back buffer of the product's base size: a full redraw of a few
// hundred simple controls, and a frame in which only a few small meter-like controls are dirty.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "tests/graphics/GraphicsDoubles.h"
#include "tests/support/TextControl.h"

namespace {

constexpr int kWidth = 616, kHeight = 352;

// A vertical bar whose filled height follows the value.
class BarControl : public IControl
{
public:
  BarControl(IPlugBase* plug, IRECT r)
      : IControl(plug, -1, IChannelBlend(), IRECTResize(IRECTp(r.L), IRECTp(r.T), IRECTp(r.W()), IRECTp(r.H())))
  {}
  bool Draw(IGraphics* graphics) override
  {
    IColor back(255, 20, 20, 20), bar(255, 40, 200, 60);
    graphics->FillIRect(&back, &mRECT, &mBlend);
    IRECT level = mRECT;
    level.T = mRECT.B - (int)(mValue * mRECT.H());
    return graphics->FillIRect(&bar, &level, &mBlend);
  }
};

struct Editor
{
  Editor()
  {
    gui.Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 40, 44, 52));
    std::mt19937 random(7);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Panels, buttons and lamps, some translucent; labels; six bar meters.
    for (int i = 0; i < 260; ++i) {
      const int x = uniform(0, kWidth - 40), y = uniform(0, kHeight - 20);
      FillControl* control = gui.Add(IRECT(x, y, x + uniform(8, 40), y + uniform(8, 20)),
                                     IColor(uniform(128, 255), uniform(0, 255), uniform(0, 255), uniform(0, 255)));
      control->mBlend.mMethod = i % 5 == 0 ? IChannelBlend::kBlendAdd : IChannelBlend::kBlendNone;
    }
    for (int i = 0; i < 40; ++i) {
      const int x = uniform(0, kWidth - 60), y = uniform(0, kHeight - 16);
      gui.graphics->AttachControl(
          new TextControl(gui.plug, IRECT(x, y, x + 60, y + 16), "-23.0 LU", 11, IColor(255, 230, 230, 230)));
    }
    for (int i = 0; i < 6; ++i) {
      bars[i] = new BarControl(gui.plug, IRECT(20 + i * 14, 60, 30 + i * 14, 300));
      barIndex[i] = gui.graphics->AttachControl(bars[i]);
    }
    IRECT all(0, 0, kWidth, kHeight);
    gui.graphics->Draw(&all);
  }

  GuiFixture gui{kWidth, kHeight};
  BarControl* bars[6];
  int barIndex[6];
};

void BM_FullRedraw(benchmark::State& state)
{
  Editor editor;
  IRECT all(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    editor.gui.graphics->Draw(&all);
    benchmark::DoNotOptimize(editor.gui.graphics->GetDrawBitmap()->getBits());
  }
  state.counters["controls"] = editor.gui.graphics->GetNControls();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// One frame-timer tick: new values for the six bars, the dirty poll over every control and the
// redraw of the dirty rectangle.
void BM_MeterFrame(benchmark::State& state)
{
  Editor editor;
  IGraphics* graphics = editor.gui.graphics;
  double phase = 0.0;
  for (auto _ : state) {
    phase += 0.05;
    for (int i = 0; i < 6; ++i) graphics->SetControlFromPlug(editor.barIndex[i], 0.5 + 0.4 * std::sin(phase + i));
    IRECT dirty;
    if (graphics->IsDirty(&dirty)) graphics->Draw(&dirty);
  }
}
BENCHMARK(BM_MeterFrame)->Unit(benchmark::kMicrosecond);

// A tick with nothing dirty: only the poll.
void BM_IdleTick(benchmark::State& state)
{
  Editor editor;
  IGraphics* graphics = editor.gui.graphics;
  for (int i = 0; i < 3; ++i) {
    IRECT dirty;
    if (graphics->IsDirty(&dirty)) graphics->Draw(&dirty);
  }
  for (auto _ : state) {
    IRECT dirty;
    benchmark::DoNotOptimize(graphics->IsDirty(&dirty));
  }
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
