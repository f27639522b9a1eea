// One draw of every shape type into a back buffer, at GUI scale 1 and 2: a fresh surface, the
// path, the un-premultiplication and the blit, as every redraw of a control pays it. Post effects
// and the shadow blur stay off, as in the product's skin.
#include <benchmark/benchmark.h>

#include <memory>

#include "tests/graphics/GraphicsDoubles.h"
#include "tests/svg/ShapeFixtures.h"

namespace {
const char* const kTypeNames[] = {"",       "RoundRect", "Ellipse", "Arc",  "Star",  "Triangle", "Line",       "Ticks",
                                  "HLines", "VLines",    "Spline",  "Text", "IText", "Path",     "ParsedImage"};

void DrawShape(benchmark::State& state)
{
  const int type = (int)state.range(0);
  const int scale = (int)state.range(1);
  const int size = 48 * scale;
  TestPlug plug;
  TestGraphics graphics(&plug, size + 8, size + 8);
  graphics.PrepDraw();
  graphics.mDrawRECT = IRECT(0, 0, size + 8, size + 8);
  std::unique_ptr<ISVGShape> shape(MakeSampleShape(type));
  shape->mScaleX = shape->mScaleY = scale;
  shape->mIText.mSize *= scale;
  shape->mEffectsOn = false;
  const IRECT r(4, 4, 4 + size, 4 + size);
  for (auto _ : state) benchmark::DoNotOptimize(shape->Draw(&graphics, r, nullptr));
  state.SetLabel(std::string(kTypeNames[type]) + " " + std::to_string(scale) + "x");
}

// Shadow pass plus main pass, unblurred, as the skin's panels draw.
void DrawShapeWithShadow(benchmark::State& state)
{
  const int scale = (int)state.range(0);
  const int size = 48 * scale;
  TestPlug plug;
  TestGraphics graphics(&plug, size + 8, size + 8);
  graphics.PrepDraw();
  graphics.mDrawRECT = IRECT(0, 0, size + 8, size + 8);
  std::unique_ptr<ISVGShape> shape(MakeSampleShape(kShapeRoundRect));
  shape->mScaleX = shape->mScaleY = scale;
  shape->mShadowOn = true;
  shape->mShadowY = 5;
  shape->mShadowOpacity = 25;
  shape->mShadowBlurOn = false;
  shape->mScaleOn = true;
  shape->mScaleFromX = shape->mScaleFromY = 90;
  const IRECT r(4, 4, 4 + size, 4 + size);
  for (auto _ : state) benchmark::DoNotOptimize(shape->Draw(&graphics, r, nullptr));
}
}  // namespace

BENCHMARK(DrawShape)->ArgsProduct({benchmark::CreateDenseRange(1, 14, 1), {1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawShapeWithShadow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
