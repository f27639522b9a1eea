// One draw of every shape type into a back buffer, at GUI scale 1 and 2: a fresh surface, the
// path, the un-premultiplication and the blit, as a redraw of a changed shape pays it (the GUI's
// shape cache keeps nothing here). Post effects and the shadow blur stay off, as in the product's
// skin. And the draw of an unchanged shape, blended again from its kept rendering.
#include <benchmark/benchmark.h>

#include <limits>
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
  HostCallRecordingPlug plug;
  TestGraphics graphics(&plug, size + 8, size + 8);
  graphics.PrepDraw();
  graphics.ShapeCache().SetBudget(0);
  graphics.mDrawRECT = IRECT(0, 0, size + 8, size + 8);
  std::unique_ptr<ISVGShape> shape(MakeSampleShape(type));
  shape->mScaleX = shape->mScaleY = scale;
  shape->mIText.mSize *= scale;
  shape->mEffectsOn = false;
  const IRECT r(4, 4, 4 + size, 4 + size);
  for (auto _ : state) benchmark::DoNotOptimize(shape->Draw(&graphics, r, nullptr));
  state.SetLabel(std::string(kTypeNames[type]) + " " + std::to_string(scale) + "x");
}

// Shadow pass plus main pass, unblurred, as the skin's panels draw; rendered afresh at each draw
// (keep 0) or blended from the kept rendering (keep 1).
void DrawShapeWithShadow(benchmark::State& state)
{
  const int scale = (int)state.range(0);
  const bool keep = state.range(1) != 0;
  const int size = 48 * scale;
  HostCallRecordingPlug plug;
  TestGraphics graphics(&plug, size + 8, size + 8);
  graphics.PrepDraw();
  if (!keep) graphics.ShapeCache().SetBudget(0);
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

// Shapes holding numbers no skin would use, drawn over a control of the product's GUI (616 x 352):
// each draw stays bounded, whatever the shape holds.
void DrawHostileShape(benchmark::State& state)
{
  const int which = (int)state.range(0);
  HostCallRecordingPlug plug;
  TestGraphics graphics(&plug, 616, 352);
  graphics.PrepDraw();
  graphics.ShapeCache().SetBudget(0);
  graphics.mDrawRECT = IRECT(0, 0, 616, 352);
  std::unique_ptr<ISVGShape> shape;
  const char* label = "";
  switch (which) {
  case 0:
    label = "ticks 100000";
    shape.reset(MakeSampleShape(kShapeTicks));
    shape->mTicksCount = 1e5;
    break;
  case 1:
    label = "arc of a million turns";
    shape.reset(MakeSampleShape(kShapeArc));
    shape->mArcEnd = 360e6;
    break;
  case 2:
    label = "arc angle NaN";
    shape.reset(MakeSampleShape(kShapeArc));
    shape->mArcAnimate = true;
    shape->mArcT = std::numeric_limits<double>::quiet_NaN();
    break;
  case 3:
    label = "huge absolute shadow, blurred, effects on";
    shape.reset(MakeSampleShape(kShapeRoundRect));
    shape->mAbsoluteUnits = shape->mShadowOn = true;
    shape->mShadowX = shape->mShadowY = 1e9;
    shape->mShadowOpacity = 50;
    shape->mShadowBlur = shape->mBlur = 1e9;
    shape->mEmboss = shape->mEdge = 5;
    break;
  case 4:
    label = "radius and squash beyond cairo's coordinates";
    shape.reset(MakeSampleShape(kShapeRoundRect));
    shape->mAbsoluteUnits = true;
    shape->mRectRadius = shape->mRectSquash = 1e9;
    shape->mScaleX = shape->mScaleY = 280;
    break;
  default:
    label = "stroke 1e9 pixels wide, round joins";
    shape.reset(MakeSampleShape(kShapeStar));
    shape->mFilled = false;
    shape->mLineWidth = 1e9;
    shape->mLineJoin = 1;
    shape->mStarPoints = 120;
    break;
  }
  const IRECT r(100, 60, 220, 160);
  for (auto _ : state) benchmark::DoNotOptimize(shape->Draw(&graphics, r, nullptr));
  state.SetLabel(label);
}
}  // namespace

BENCHMARK(DrawHostileShape)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawShape)->ArgsProduct({benchmark::CreateDenseRange(1, 14, 1), {1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawShapeWithShadow)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
