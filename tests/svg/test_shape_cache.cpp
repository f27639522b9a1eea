// Kept renderings: a shape drawn again after any change of what it shows gives the pixels of a
// fresh rendering, and an unchanged one blends its kept pixels wherever it is drawn.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ISVGImage.h"
#include "tests/graphics/GraphicsDoubles.h"

namespace {
// The buffer is square, kSize by kSize, so every copy Draw returns holds 10,000 pixels, and a
// pixel at (x, y) sits at index y * kSize + x.
constexpr int kSize = 100;

// A GUI object with a back buffer cleared to black before each draw.
struct Buffer
{
  // A buffer built with keep false gets a budget of 0, so it holds no rendering and every draw
  // renders the shape anew. The tests use such a buffer as the reference for what a correct
  // drawing looks like.
  explicit Buffer(bool keep) : graphics(&plug, kSize, kSize)
  {
    graphics.PrepDraw();
    // The draw rectangle starts as the whole buffer; the partial-redraw test narrows it
    // afterwards.
    graphics.mDrawRECT = IRECT(0, 0, kSize, kSize);
    if (!keep) graphics.ShapeCache().SetBudget(0);
  }

  // Each call clears the buffer, draws once and returns a copy of every pixel. Two results can
  // therefore be compared as whole vectors, and a later draw never alters an earlier result.
  std::vector<LICE_pixel> Draw(ISVGShape& shape, const IRECT& r, IChannelBlend* blend)
  {
    // Clearing first makes the result depend only on this draw, not on the pixels any earlier draw
    // left behind.
    LICE_FillRect(graphics.mDrawBitmap, 0, 0, kSize, kSize, LiceColor(kColorBlack), 1.0f, LICE_BLIT_MODE_COPY);
    shape.Draw(&graphics, r, blend);
    const LICE_pixel* bits = graphics.mDrawBitmap->getBits();
    return std::vector<LICE_pixel>(bits, bits + kSize * kSize);
  }

  // plug is declared before graphics because members are initialised in declaration order, and
  // graphics is handed &plug in the constructor's initialiser list.
  HostCallRecordingPlug plug;
  TestGraphics graphics;
};

// Rounded corners, a two-stop gradient whose second stop is partly transparent, a shadow and an
// animated move all take part, so most of the changes below alter something that is actually
// drawn.
std::unique_ptr<ISVGShape> GradientRect()
{
  auto s = std::make_unique<ISVGShape>();
  s->mType = kShapeRoundRect;
  s->mRectRadius = 20;
  s->mColor = IColorFromHex("#3e3e3e", 255);
  s->mGradientOn = true;
  s->mGradientStops.Add(new ISVGGradientStop{IColorFromHex("#ffa540", 255), 0.0});
  s->mGradientStops.Add(new ISVGGradientStop{IColorFromHex("#07daf8", 200), 1.0});
  s->mShadowOn = true;
  s->mShadowX = s->mShadowY = 5;
  s->mShadowOpacity = 40;
  s->mTranslateOn = true;
  s->mTranslateFromX = s->mTranslateFromY = 0;
  s->mTranslateToX = 0;
  s->mTranslateToY = -50;
  s->mTranslateAnimate = true;
  return s;
}

// Radius and shadow in pixels, which follow the GUI scale.
std::unique_ptr<ISVGShape> PixelRect()
{
  // Same shape in absolute units, which makes mScaleX and mScaleY reach the radius and shadow; the
  // "scale" change relies on this.
  auto s = GradientRect();
  s->mAbsoluteUnits = true;
  return s;
}

std::unique_ptr<ISVGShape> Text()
{
  auto s = std::make_unique<ISVGShape>();
  s->mType = kShapeText;
  s->mText.Set("-23.0");
  s->mFontFamily = "Verdana";
  s->mFontSize = 20;
  s->mHAlign = 2;
  s->mColor = IColorFromHex("#ffffff", 255);
  return s;
}

// An open, stroked spline of two knots, so moving one knot changes the drawn line.
std::unique_ptr<ISVGShape> Spline()
{
  auto s = std::make_unique<ISVGShape>();
  s->mType = kShapeSpline;
  s->mFilled = false;
  s->mLineWidth = 4;
  s->mSplineKnots.Add(new ISVGSplineKnot{20, 20, 40, 40, 60, 60});
  s->mSplineKnots.Add(new ISVGSplineKnot{200, 60, 220, 200, 180, 240});
  return s;
}

// what is printed through SCOPED_TRACE when a case fails. make builds a fresh shape. change edits
// the shape, the rectangle or the blend in place, before the third draw.
struct Change
{
  const char* what;
  std::function<std::unique_ptr<ISVGShape>()> make;
  std::function<void(ISVGShape&, IRECT&, IChannelBlend&)> change;
};
}  // namespace

TEST(ShapeCache, EveryChangeDrawsAsAFreshRendering)
{
  const Change changes[] = {
      {"colour of a gradient stop", GradientRect,
       [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mGradientStops.Get(1)->color = kColorWhite; }},
      {"position of a gradient stop", GradientRect,
       [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mGradientStops.Get(1)->position = 0.5; }},
      {"gradient off, plain colour", GradientRect, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mGradientOn = false; }},
      {"animation position", GradientRect, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mTranslateT = 0.4; }},
      {"shadow offset", GradientRect, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mShadowX = -8; }},
      {"shadow colour", GradientRect,
       [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mShadowColor = IColorFromHex("#ff0000", 255); }},
      {"a square corner", GradientRect, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mRectCorners[1] = false; }},
      {"scale", PixelRect, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mScaleX = s.mScaleY = 2.0; }},
      {"outline", GradientRect,
       [](ISVGShape& s, IRECT&, IChannelBlend&) {
         s.mFilled = false;
         s.mLineWidth = 10;
       }},
      {"hidden", GradientRect, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mVisible = false; }},
      {"size of the rectangle", GradientRect, [](ISVGShape&, IRECT& r, IChannelBlend&) { r.R -= 20; }},
      {"rectangle partly outside the buffer", GradientRect,
       [](ISVGShape&, IRECT& r, IChannelBlend&) { r = IRECT(40, 10, 120, 90); }},
      {"rectangle moved, same size", GradientRect,
       [](ISVGShape&, IRECT& r, IChannelBlend&) { r = IRECT(0, 0, 80, 80); }},
      {"blend weight", GradientRect, [](ISVGShape&, IRECT&, IChannelBlend& blend) { blend.mWeight = 0.5f; }},
      {"text", Text, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mText.Set("-24.0"); }},
      {"font size", Text, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mFontSize = 24; }},
      {"font family", Text, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mFontFamily = "Repetition Scrolling"; }},
      {"alignment", Text, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mHAlign = 0; }},
      {"text colour", Text, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mColor = IColorFromHex("#07daf8", 255); }},
      {"a spline knot", Spline, [](ISVGShape& s, IRECT&, IChannelBlend&) { s.mSplineKnots.Get(1)->x = 100; }},
  };
  // Each case gets its own shape and buffers, so a rendering kept by one case can never be reused
  // for another.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    auto shape = c.make();
    Buffer kept(true), fresh(false);
    IRECT r(10, 10, 90, 90);
    IChannelBlend blend(IChannelBlend::kBlendNone, 1.0f);
    const auto before = kept.Draw(*shape, r, &blend);
    // With nothing changed, the second draw must give the same pixels as the first.
    EXPECT_EQ(kept.Draw(*shape, r, &blend), before);  // drawn again from the kept rendering
    // Two draws of one unchanged shape leave exactly one kept rendering, so the repeat reused it
    // instead of adding a second.
    EXPECT_EQ(kept.graphics.ShapeCache().Count(), 1);
    c.change(*shape, r, blend);
    const auto after = kept.Draw(*shape, r, &blend);
    // Without this check, a change that shows nothing would let a stale kept rendering pass the
    // comparison with fresh.
    EXPECT_NE(after, before);  // the change shows
    // fresh keeps nothing, so its pixels are those of a rendering made from the changed shape.
    EXPECT_EQ(after, fresh.Draw(*shape, r, &blend));
  }
}

TEST(ShapeCache, APartialRedrawBlendsThePixelsOfAFullOne)
{
  auto shape = GradientRect();
  // Puts the animated move part way along, so the shape is not drawn at its starting position.
  shape->mTranslateT = 0.3;
  Buffer kept(true), fresh(false);
  const IRECT r(10, 10, 90, 90);
  // The reference is drawn through the whole buffer by the buffer that keeps nothing.
  const auto full = fresh.Draw(*shape, r, nullptr);
  // Drawn first through a part (the rendering of the whole is kept), then again through another.
  for (const IRECT part : {IRECT(30, 5, 47, 60), IRECT(0, 50, 100, 61)}) {
    // The first part is 17 pixels wide and reaches above the shape's rectangle (y from 5); the
    // second is a full-width band 11 pixels high.
    kept.graphics.mDrawRECT = part;
    const auto drawn = kept.Draw(*shape, r, nullptr);
    // Only pixels inside the part are checked; the test requires nothing of the pixels outside it.
    for (int y = part.T; y < part.B; ++y)
      for (int x = part.L; x < part.R; ++x) ASSERT_EQ(drawn[y * kSize + x], full[y * kSize + x]) << x << ", " << y;
  }
  // Both partial draws were served from one kept rendering of the whole shape.
  EXPECT_EQ(kept.graphics.ShapeCache().Count(), 1);
}

TEST(ShapeCache, ANewBackBufferDropsTheKeptRenderings)
{
  auto shape = Text();
  Buffer kept(true);
  kept.Draw(*shape, IRECT(0, 0, 50, 50), nullptr);
  EXPECT_EQ(kept.graphics.ShapeCache().Count(), 1);
  // Resizing replaces the back buffer, and the kept renderings are dropped with it.
  kept.graphics.Resize(200, 100, 1);
  EXPECT_EQ(kept.graphics.ShapeCache().Count(), 0);
  // The budget follows the window: a few windows' worth of pixels, at least 4 MiB.
  EXPECT_EQ(kept.graphics.ShapeCache().Budget(), size_t(4) << 20);
  kept.graphics.Resize(2000, 1000, 1);
  // 3 x 2000 x 1000 x 4 is 24,000,000 bytes, which is above the floor, so here the window size
  // decides the budget.
  EXPECT_EQ(kept.graphics.ShapeCache().Budget(), size_t(3) * 2000 * 1000 * 4);
}
