// The editor's frame costs on Linux: a timer tick with nothing dirty (the plug-in's hook and the
// dirty poll over a full editor's worth of controls), and copying the back buffer to the window:
// a whole 616 x 352 frame, and one 16 x 216 bar meter, at scale 1 and doubled at scale 2.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "graphics/IControl.h"
#include "graphics/linux/IGraphicsLinux.h"
#include "platform/lice/lice.h"
#include "tests/aax/AAXGainPlug.h"

namespace {

class PlainControl : public IControl
{
public:
  PlainControl(IPlugBase* plug, IRECT r)
      : IControl(plug, -1, IChannelBlend(), IRECTResize(IRECTp(r.L), IRECTp(r.T), IRECTp(r.W()), IRECTp(r.H())))
  {}
  bool Draw(IGraphics* graphics) override
  {
    IColor color(255, 40, 40, 40);
    return graphics->FillIRect(&color, &mRECT, &mBlend);
  }
};

void BM_TimerTickNothingDirty(benchmark::State& state)
{
  AAXGainPlug plug;
  auto* graphics = new IGraphicsLinux(&plug, 616, 352, 30);
  plug.AttachGraphics(graphics);
  for (int i = 0; i < state.range(0); ++i)
    graphics->AttachControl(
        new PlainControl(&plug, IRECT(i % 30 * 20, i / 30 * 20, i % 30 * 20 + 16, i / 30 * 20 + 16)));
  IRECT clean;
  while (graphics->IsDirty(&clean)) {
    graphics->Draw(&clean);
    clean = IRECT();
  }
  for (auto _ : state) {
    graphics->OnGUITimerTick();
    IRECT dirty;
    benchmark::DoNotOptimize(graphics->IsDirty(&dirty));
  }
}
BENCHMARK(BM_TimerTickNothingDirty)->Arg(150);

// Copies rect of a 616 x 352 back buffer to a window-sized surface of the given scale.
void CopyBench(benchmark::State& state, IRECT rect, int scale)
{
  LICE_SysBitmap backBuffer(616, 352);
  for (int y = 0; y < 352; ++y)
    for (int x = 0; x < 616; ++x) *LICE_PixelAt(&backBuffer, x, y) = LICE_RGBA(x & 255, y & 255, (x + y) & 255, 255);
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 616 * scale, 352 * scale);
  cairo_surface_set_device_scale(window, scale, scale);
  cairo_t* cr = cairo_create(window);
  WDL_HeapBuf scratch(4096);
  uint64_t pixels = 0;
  for (auto _ : state) pixels += IGraphicsLinux::CopyToScreen(cr, &backBuffer, rect, scale, &scratch);
  state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
  cairo_destroy(cr);
  cairo_surface_destroy(window);
}

void BM_CopyFullFrame(benchmark::State& state)
{
  CopyBench(state, IRECT(0, 0, 616, 352), int(state.range(0)));
}
BENCHMARK(BM_CopyFullFrame)->Arg(1)->Arg(2);

void BM_CopyBar(benchmark::State& state)
{
  CopyBench(state, IRECT(300, 60, 316, 276), int(state.range(0)));
}
BENCHMARK(BM_CopyBar)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
