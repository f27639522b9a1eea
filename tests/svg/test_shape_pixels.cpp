// Shapes drawn through a real back buffer, probed pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "graphics/ISVGImage.h"
#include "tests/graphics/GraphicsDoubles.h"
#include "tests/svg/ShapeFixtures.h"

namespace {
// One pixel's four bytes, compared field by field so EXPECT_EQ can check a whole pixel at once.
struct Bytes
{
  int a, r, g, b;
  bool operator==(const Bytes& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
};

// Lets gtest print a Bytes value in failure messages instead of raw memory.
std::ostream& operator<<(std::ostream& os, const Bytes& p)
{
  return os << "{" << p.a << ", " << p.r << ", " << p.g << ", " << p.b << "}";
}

// A GUI object with a 100 x 100 back buffer, redrawn as a whole.
class BackBuffer
{
public:
  // mDrawRECT is set to the whole 100 x 100 area, so each draw counts as a full redraw unless a
  // test narrows it.
  BackBuffer() : graphics(&plug, 100, 100)
  {
    graphics.PrepDraw();
    graphics.mDrawRECT = IRECT(0, 0, 100, 100);
  }

  // Copy mode at weight 1.0 replaces every pixel rather than blending over what was there.
  void Fill(const IColor& c)
  {
    LICE_FillRect(graphics.mDrawBitmap, 0, 0, 100, 100, LiceColor(c), 1.0f, LICE_BLIT_MODE_COPY);
  }

  // The pixel's bytes in memory order, which the kit defines as A, R, G, B.
  Bytes At(int x, int y)
  {
    // Reads the four bytes at the pixel's address in place, so callers keep x and y within 0..99.
    const auto* bytes = reinterpret_cast<const unsigned char*>(LICE_PixelAt(graphics.mDrawBitmap, x, y));
    return Bytes{bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  // Copies all 10000 pixels, so a test can compare the whole buffer before and after a draw.
  std::vector<LICE_pixel> Snapshot()
  {
    const LICE_pixel* bits = graphics.mDrawBitmap->getBits();
    return std::vector<LICE_pixel>(bits, bits + 100 * 100);
  }

  HostCallRecordingPlug plug;
  TestGraphics graphics;
};

}  // namespace

// The black fill makes any pixel outside the rectangle read {255, 0, 0, 0}. The shape covers
// columns 10 to 29 and rows 20 to 39, because R and B are exclusive: (29, 39) is orange, while
// (30, 39) and (9, 20) stay black. #ffa540 reads back as 255, 165, 64 after the alpha byte.
TEST(ShapePixels, FillReachesTheBackBufferInTheKitsByteOrder)
{
  BackBuffer buffer;
  buffer.Fill(kColorBlack);
  std::unique_ptr<ISVGShape> s(MakeRect(IColorFromHex("#ffa540", 255)));
  EXPECT_TRUE(s->Draw(&buffer.graphics, IRECT(10, 20, 30, 40), nullptr));
  EXPECT_EQ(buffer.At(10, 20), (Bytes{255, 255, 165, 64}));
  EXPECT_EQ(buffer.At(29, 39), (Bytes{255, 255, 165, 64}));
  EXPECT_EQ(buffer.At(30, 39), (Bytes{255, 0, 0, 0}));
  EXPECT_EQ(buffer.At(9, 20), (Bytes{255, 0, 0, 0}));
}

// Each way of drawing nothing must still return true and leave every pixel as it was. The cases
// are a hidden shape, a default shape of type 0, a type past the known range, and rectangles whose
// R equals or is less than L.
TEST(ShapePixels, NothingDrawnLeavesTheBufferUnchanged)
{
  BackBuffer buffer;
  buffer.Fill(IColor(255, 1, 2, 3));
  const auto before = buffer.Snapshot();

  std::unique_ptr<ISVGShape> invisible(MakeRect(kColorWhite));
  invisible->mVisible = false;
  ISVGShape none;  // type 0
  std::unique_ptr<ISVGShape> outOfRange(MakeRect(kColorWhite));
  outOfRange->mType = 15;
  std::unique_ptr<ISVGShape> empty(MakeRect(kColorWhite));
  for (ISVGShape* s : {invisible.get(), &none, outOfRange.get()})
    EXPECT_TRUE(s->Draw(&buffer.graphics, IRECT(0, 0, 100, 100), nullptr));
  EXPECT_TRUE(empty->Draw(&buffer.graphics, IRECT(10, 10, 10, 50), nullptr));  // no width
  EXPECT_TRUE(empty->Draw(&buffer.graphics, IRECT(10, 10, 5, 50), nullptr));   // negative width
  EXPECT_EQ(buffer.Snapshot(), before);
}

// The rectangle is 96 rows high, so a value of 0.75 moves the cover up 72 rows and uncovers rows
// 24 to 95. With that value, rows 95 and 25 show orange and row 23 is still dark. At 1.0 the whole
// bar shows: orange at row 30, cream at row 20 (between rows 16 and 24), and red at row 10, above
// row 16.
TEST(ShapePixels, BarGradientUncoveredUpToTheValue)
{
  // The cover moves up by the value and uncovers the bands below it.
  const BarShapes bar =
      MakeBarShapes(IColorFromHex("#ffa540", 255), IColorFromHex("#e4d9bc", 255), IColorFromHex("#db693e", 255));
  // Both unique_ptrs take ownership of the shapes that MakeBarShapes returned.
  std::unique_ptr<ISVGShape> gradient(bar.bands), cover(bar.cover);

  const Bytes orange{255, 0xff, 0xa5, 0x40}, cream{255, 0xe4, 0xd9, 0xbc}, red{255, 0xdb, 0x69, 0x3e},
      dark{255, 0x3e, 0x3e, 0x3e};
  const IRECT r(40, 0, 50, 96);  // 96 pixels high: 0.75 at row 24, 5/6 at row 16
  struct Case
  {
    double t;
    int row;
    Bytes expect;
  };
  const Case cases[] = {
      {0.0, 95, dark},   {0.75, 95, orange}, {0.75, 25, orange}, {0.75, 23, dark},
      {1.0, 30, orange}, {1.0, 20, cream},   {1.0, 10, red},
  };
  for (const Case& c : cases) {
    // Each case uses a fresh buffer. The cover is drawn after the bands so it overlays them, and
    // swapping the order would hide the cover.
    BackBuffer buffer;
    cover->mTranslateT = c.t;
    gradient->Draw(&buffer.graphics, r, nullptr);
    cover->Draw(&buffer.graphics, r, nullptr);
    EXPECT_EQ(buffer.At(45, c.row), c.expect) << "t " << c.t << " row " << c.row;
    // Drawing the bands must not leave a pattern stored on the shape.
    EXPECT_EQ(gradient->mPattern, nullptr);
  }
}

// A weight of 0.25 on white over black gives 255 × 0.25 = 63.75, so red is expected at 64 ± 1 and
// green equal to it.
TEST(ShapePixels, BlendWeightScalesAlpha)
{
  BackBuffer buffer;
  buffer.Fill(kColorBlack);
  std::unique_ptr<ISVGShape> s(MakeRect(kColorWhite));
  IChannelBlend blend(IChannelBlend::kBlendNone, 0.25f);
  s->Draw(&buffer.graphics, IRECT(0, 0, 10, 10), &blend);
  const Bytes p = buffer.At(5, 5);
  EXPECT_NEAR(p.r, 64, 1);
  EXPECT_EQ(p.r, p.g);

  // Bitmap-font text takes the shape's colour, its alpha scaled in single precision.
  ISVGLayer layer;
  ISVGShape* text = layer.AddITextShape(nullptr, "Verdana", 12, 0, 1, 1, 0);
  text->mColor = IColor(255, 10, 20, 30);
  text->Draw(&buffer.graphics, IRECT(0, 0, 50, 20), &blend);
  // 255 × 0.25 = 63.75, truncated to 63 in the text's colour.
  EXPECT_EQ(text->mIText.mColor, IColor(63, 10, 20, 30));
  // Drawing again without a blend must give alpha 255 again, so the text colour is rebuilt on each
  // draw rather than scaled in place.
  text->Draw(&buffer.graphics, IRECT(0, 0, 50, 20), nullptr);
  EXPECT_EQ(text->mIText.mColor.A, 255);
}

// Halfway from 0 to 255 is 127.5, and each channel is expected at 127.
TEST(ShapePixels, ColourAnimationChannelByChannel)
{
  BackBuffer buffer;
  std::unique_ptr<ISVGShape> s(MakeRect(IColor(255, 0, 0, 0)));
  s->mColorAnimate = true;
  s->mColorTo = IColor(255, 255, 255, 255);
  s->mColorT = 0.5;
  s->Draw(&buffer.graphics, IRECT(0, 0, 10, 10), nullptr);
  EXPECT_EQ(buffer.At(5, 5), (Bytes{255, 127, 127, 127}));
}

TEST(ShapePixels, EmbossOrEdgeKeepPremultipliedColours)
{
  // Half-transparent white over black: straight colour blends to 128, premultiplied to 64.
  for (bool emboss : {false, true}) {
    BackBuffer buffer;
    buffer.Fill(kColorBlack);
    std::unique_ptr<ISVGShape> s(MakeRect(IColor(128, 255, 255, 255)));
    // With mEffectsOn cleared, the plain path is expected at 128 and the path with mEmboss set at
    // 64.
    s->mEffectsOn = false;
    if (emboss) s->mEmboss = 1;
    s->Draw(&buffer.graphics, IRECT(0, 0, 10, 10), nullptr);
    EXPECT_NEAR(buffer.At(5, 5).r, emboss ? 64 : 128, 1) << emboss;
  }
}

// An absolute shadow offset grows the surface by four times the offset on the side it points to.
// (2, 2) moves R and B from 40 to 48. (−2, −2) moves L and T to 12. (3, −1) gives R = 52 and T =
// 16. With blur off and opacity 100 the shadow is solid black. Each case checks one shadow pixel
// just past the shape and one pixel just past the shadow that stays white.
TEST(ShapePixels, AbsoluteShadowGrowsTheSurfaceTowardsItsOffset)
{
  struct Case
  {
    double dx, dy;
    IRECT surface;
    int shadowX, shadowY, clearX, clearY;
  };
  const Case cases[] = {
      {2, 2, IRECT(20, 20, 48, 48), 41, 41, 43, 43},
      {-2, -2, IRECT(12, 12, 40, 40), 18, 18, 16, 16},
      {3, -1, IRECT(20, 16, 52, 40), 42, 19, 44, 19},
  };
  for (const Case& c : cases) {
    BackBuffer buffer;
    buffer.Fill(kColorWhite);
    std::unique_ptr<ISVGShape> s(MakeRect(kColorRed));
    s->mAbsoluteUnits = true;
    s->mShadowOn = true;
    s->mShadowX = c.dx;
    s->mShadowY = c.dy;
    s->mShadowOpacity = 100;
    s->mShadowBlurOn = false;
    const IRECT r(20, 20, 40, 40);
    // The surface is checked before drawing, against the expected growth above.
    EXPECT_EQ(s->GetSurfaceRECT(r), c.surface);
    s->Draw(&buffer.graphics, r, nullptr);
    // The shape is whole, the shadow shows beside it, and nothing lies beyond the shadow.
    EXPECT_EQ(buffer.At(20, 20), (Bytes{255, 255, 0, 0}));
    EXPECT_EQ(buffer.At(39, 39), (Bytes{255, 255, 0, 0}));
    EXPECT_EQ(buffer.At(c.shadowX, c.shadowY), (Bytes{255, 0, 0, 0})) << c.dx << "," << c.dy;
    EXPECT_EQ(buffer.At(c.clearX, c.clearY), (Bytes{255, 255, 255, 255})) << c.dx << "," << c.dy;
  }

  // Relative offsets never grow the surface: the shadow is cut at the control's edge.
  std::unique_ptr<ISVGShape> relative(MakeRect(kColorRed));
  relative->mShadowOn = true;
  relative->mShadowX = 10;
  EXPECT_EQ(relative->GetSurfaceRECT(IRECT(20, 20, 40, 40)), IRECT(20, 20, 40, 40));
}

// The buffer is never filled, so the comparison is against whatever the back buffer held after
// construction.
TEST(ShapePixels, CompositeIgnoresSurfacesWithoutPixels)
{
  BackBuffer buffer;
  const auto before = buffer.Snapshot();
  ISVGShape s;
  IRECT r(0, 0, 10, 10);
  // Cairo returns a surface in an error state for a negative width. With the 0 x 0 surface and a
  // null pointer, that gives three surfaces with no pixels to copy.
  cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -5, 10);
  cairo_surface_t* empty = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  s.Composite(&buffer.graphics, broken, &r, nullptr, false);
  s.Composite(&buffer.graphics, empty, &r, nullptr, false);
  s.Composite(&buffer.graphics, nullptr, &r, nullptr, false);
  cairo_surface_destroy(broken);
  cairo_surface_destroy(empty);
  EXPECT_EQ(buffer.Snapshot(), before);
}

// Each case sets one field of a sample shape to NaN or an infinity. Draw must then return true and
// change no pixel.
TEST(ShapePixels, ShapesHoldingNonFiniteNumbersDrawNothing)
{
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* what;
    int type;
    std::function<void(ISVGShape&)> set;
  };
  const Case cases[] = {
      {"arc angle animated by NaN", kShapeArc, [&](ISVGShape& s) { s.mArcAnimate = true, s.mArcT = nan; }},
      {"arc end", kShapeArc, [&](ISVGShape& s) { s.mArcEnd = -inf; }},
      {"absolute shadow offset", kShapeRoundRect,
       [&](ISVGShape& s) { s.mShadowOn = s.mAbsoluteUnits = true, s.mShadowX = inf; }},
      {"scale", kShapeEllipse, [&](ISVGShape& s) { s.mScaleY = nan; }},
      {"line width", kShapeLine, [&](ISVGShape& s) { s.mLineWidth = inf; }},
      {"tick count", kShapeTicks, [&](ISVGShape& s) { s.mTicksCount = inf; }},
      {"star points", kShapeStar, [&](ISVGShape& s) { s.mStarPoints = nan; }},
      {"rotation", kShapeTriangle, [&](ISVGShape& s) { s.mRotateOn = true, s.mRotateFrom = inf; }},
      {"gradient stop", kShapeEllipse, [&](ISVGShape& s) { s.mGradientStops.Get(0)->position = nan; }},
      {"spline knot", kShapeSpline, [&](ISVGShape& s) { s.mSplineKnots.Get(1)->outY = inf; }},
      {"path element", kShapePath, [&](ISVGShape& s) { s.mPath.Get()[2].x3 = nan; }},
      {"parsed image point", kShapeParsedImage, [&](ISVGShape& s) { s.mParsedImage->shapes->paths->pts[3] = nan; }},
      {"text colour position", kShapeIText, [&](ISVGShape& s) { s.mColorAnimate = true, s.mColorT = nan; }},
      {"unused field", kShapeRoundRect, [&](ISVGShape& s) { s.mHLinesSpacing = -inf; }},
  };
  for (const Case& c : cases) {
    BackBuffer buffer;
    buffer.Fill(kColorWhite);
    const auto before = buffer.Snapshot();
    std::unique_ptr<ISVGShape> drawn(MakeSampleShape(c.type));
    drawn->Draw(&buffer.graphics, IRECT(10, 10, 90, 90), nullptr);
    // ASSERT stops here if the untouched sample draws nothing, since the "unchanged" check below
    // would then pass trivially.
    ASSERT_NE(buffer.Snapshot(), before) << c.what << ": the sample must draw something";

    // Refilling white brings the buffer back to the state recorded in before.
    buffer.Fill(kColorWhite);
    std::unique_ptr<ISVGShape> s(MakeSampleShape(c.type));
    c.set(*s);
    EXPECT_TRUE(s->Draw(&buffer.graphics, IRECT(10, 10, 90, 90), nullptr));
    EXPECT_EQ(buffer.Snapshot(), before) << c.what;
  }

  // Not a number in the arc's close flag means closed, as any non-zero value does.
  BackBuffer closedByOne, closedByNaN;
  // A filled arc with close flag 1.0 and one with NaN must produce identical pixels.
  for (auto [buffer, close] : {std::pair{&closedByOne, 1.0}, std::pair{&closedByNaN, nan}}) {
    std::unique_ptr<ISVGShape> s(MakeSampleShape(kShapeArc));
    s->mFilled = true;
    s->mArcClose = close;
    s->Draw(&buffer->graphics, IRECT(10, 10, 90, 90), nullptr);
  }
  EXPECT_EQ(closedByOne.Snapshot(), closedByNaN.Snapshot());
}

// An offset of 1e300 to the right grows R by 65536, which is 4 × 16384. An offset of −1e9 upward
// lowers T by the same amount.
TEST(ShapePixels, HugeShadowOffsetsAndBlursAreBounded)
{
  // Offsets are bounded before they become pixels: at most 4 x 16384 pixels of growth, and an edge
  // never wraps around.
  std::unique_ptr<ISVGShape> s(MakeRect(kColorRed));
  s->mAbsoluteUnits = s->mShadowOn = true;
  s->mShadowOpacity = 100;
  s->mShadowX = 1e300;
  s->mShadowY = -1e9;
  EXPECT_EQ(s->GetSurfaceRECT(IRECT(20, 20, 40, 40)), IRECT(20, 20 - 65536, 40 + 65536, 40));
  EXPECT_EQ(s->GetSurfaceRECT(IRECT(20, 20, 40, std::numeric_limits<int>::max() - 5)),
            IRECT(20, 20 - 65536, 40 + 65536, std::numeric_limits<int>::max() - 5));
  // Growing down from INT_MAX − 5 by 65536 would overflow, so B is expected to stop at INT_MAX.
  s->mShadowY = 1e9;
  EXPECT_EQ(s->GetSurfaceRECT(IRECT(20, 20, 40, std::numeric_limits<int>::max() - 5)),
            IRECT(20, 20, 40 + 65536, std::numeric_limits<int>::max()));

  // A control of negative size draws nothing, even where its shadow would grow the surface.
  BackBuffer untouched;
  const auto before = untouched.Snapshot();
  // IRECT(40, 40, 30, 30) has R < L and B < T.
  s->Draw(&untouched.graphics, IRECT(40, 40, 30, 30), nullptr);
  EXPECT_EQ(untouched.Snapshot(), before);

  // The shape draws; its shadow lies far outside.
  BackBuffer buffer;
  buffer.Fill(kColorWhite);
  // The shadow is now 1e9 below the shape, so (50, 30), right of the shape, stays white.
  s->Draw(&buffer.graphics, IRECT(20, 20, 40, 40), nullptr);
  EXPECT_EQ(buffer.At(30, 30), (Bytes{255, 255, 0, 0}));
  EXPECT_EQ(buffer.At(50, 30), (Bytes{255, 255, 255, 255}));

  // Blur sizes beyond the kernel's reach blur as its longest kernel does.
  BackBuffer longest, huge;
  // Both buffers start unfilled. A blur of 48 and a blur of 1e300 must give identical pixels, with
  // the same value on the shadow blur and the shape blur.
  for (auto [target, blur] : {std::pair{&longest, 48.0}, std::pair{&huge, 1e300}}) {
    std::unique_ptr<ISVGShape> shadowed(MakeRect(kColorRed));
    shadowed->mShadowOn = true;
    shadowed->mShadowOpacity = 80;
    shadowed->mShadowX = shadowed->mShadowY = 10;
    shadowed->mShadowBlur = blur;
    shadowed->mBlur = blur;
    shadowed->Draw(&target->graphics, IRECT(10, 10, 90, 90), nullptr);
  }
  EXPECT_EQ(longest.Snapshot(), huge.Snapshot());
}

// The star is drawn once with the whole buffer as the redrawn area. It is then drawn again with
// each smaller redrawn area, and every pixel inside that area must match the whole draw.
TEST(ShapePixels, APartialRedrawCopiesThePixelsOfAWholeDraw)
{
  // A blurred absolute shadow, blur, emboss and edge: the surface is rendered only near the redrawn
  // part, and every pixel copied into it comes out as from the whole surface.
  auto draw = [](BackBuffer& buffer, const IRECT& redrawn) {
    buffer.Fill(kColorWhite);
    buffer.graphics.mDrawRECT = redrawn;
    std::unique_ptr<ISVGShape> s(MakeSampleShape(kShapeStar));
    s->mAbsoluteUnits = s->mShadowOn = true;
    s->mShadowX = s->mShadowY = 4;
    s->mShadowOpacity = 70;
    s->mShadowBlur = 30;
    s->mBlur = 6;
    s->mEmboss = 3;
    s->mEdge = 2;
    s->Draw(&buffer.graphics, IRECT(5, 5, 75, 75), nullptr);
  };
  BackBuffer whole, part;
  draw(whole, IRECT(0, 0, 100, 100));
  // The three areas are a centre square, a full-height strip at the left edge, and the
  // bottom-right corner.
  for (const IRECT& redrawn : {IRECT(40, 40, 60, 60), IRECT(0, 0, 10, 100), IRECT(70, 70, 100, 100)}) {
    draw(part, redrawn);
    for (int y = redrawn.T; y < redrawn.B; ++y)
      for (int x = redrawn.L; x < redrawn.R; ++x) ASSERT_EQ(part.At(x, y), whole.At(x, y)) << x << "," << y;
  }
}

// Red moves toward (200, 200, 0) by the colour position t. At t = 3, red is 255 + 3 × (200 − 255)
// = 90, and green is 3 × 200 = 600, held at 255. At ±1e300 each channel is pushed to 0 or 255.
TEST(ShapePixels, WeightsAndColourPositionsOutsideTheirRangeStayWithinAChannel)
{
  // Blend weights above 1 paint at full alpha (the bitmap text's alpha would otherwise wrap
  // around), and colour positions beyond 0..1 overshoot only as far as a channel reaches.
  struct Case
  {
    float weight;
    double t;
    Bytes expected;
  };
  const Case cases[] = {{1.5f, 0.0, {255, 255, 0, 0}},
                        {1e30f, 0.0, {255, 255, 0, 0}},
                        {1.0f, 3.0, {255, 90, 255, 0}},
                        {1.0f, 1e300, {255, 0, 255, 0}},
                        {1.0f, -1e300, {255, 255, 0, 0}}};
  for (const Case& c : cases) {
    BackBuffer buffer;
    buffer.Fill(kColorWhite);
    std::unique_ptr<ISVGShape> s(MakeRect(IColor(255, 255, 0, 0)));
    s->mColorAnimate = true;
    s->mColorTo = IColor(255, 200, 200, 0);
    s->mColorT = c.t;
    IChannelBlend blend(IChannelBlend::kBlendNone, c.weight);
    s->Draw(&buffer.graphics, IRECT(10, 10, 50, 50), &blend);
    EXPECT_EQ(buffer.At(30, 30), c.expected) << c.weight << " " << c.t;
  }
  // A weight of 1.5 would give 255 × 1.5 = 382.5, so the text alpha is checked to stay at 255.
  ISVGShape text;
  text.mType = kShapeIText;
  text.mColor = IColor(255, 0, 0, 0);
  IChannelBlend heavy(IChannelBlend::kBlendNone, 1.5f);
  BackBuffer buffer;
  text.Draw(&buffer.graphics, IRECT(0, 0, 10, 10), &heavy);
  EXPECT_EQ(text.mIText.mColor.A, 255);
}

// Sizes of 40 and 1025 sit on either side of the 1024 limit. Only sizes up to 1024 change the
// buffer. Near and top alignment place the glyphs at the rectangle's top-left corner, inside the
// buffer.
TEST(ShapePixels, BitmapTextTallerThanAnyGUIDrawsNothing)
{
  // Each glyph would be a bitmap of the font's size: 65000 pixels high, gigabytes and seconds.
  for (int size : {40, 1025, 65000}) {
    BackBuffer buffer;
    buffer.Fill(kColorWhite);
    const auto before = buffer.Snapshot();
    std::unique_ptr<ISVGShape> s(MakeSampleShape(kShapeIText));
    s->mIText.mSize = size;
    s->mIText.mAlign = IText::kAlignNear;
    s->mIText.mVAlign = IText::kVAlignTop;
    s->Draw(&buffer.graphics, IRECT(0, 0, 100, 100), nullptr);
    EXPECT_EQ(buffer.Snapshot() != before, size <= 1024) << size;
  }
}
