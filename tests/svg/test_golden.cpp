// Composite pictures compared with checked-in golden images, fonts pinned by tests/svg/fonts.conf.
// BRELVO_UPDATE_GOLDEN=1 rewrites the golden files; a mismatch leaves <name>-actual.png in the
// test's working folder.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/graphics/GraphicsDoubles.h"
#include "tests/support/GoldenImage.h"
#include "tests/svg/ShapeFixtures.h"

namespace {
// This runs during static initialisation, before any test, so fontconfig reads the pinned config.
// The setenv result is checked in ExpectMatchesGolden instead of here.
const bool kFontsPinned = setenv("FONTCONFIG_FILE", BRELVO_SVG_TEST_DIR "/fonts.conf", 1) == 0;

// Per-channel difference allowed for rasteriser rounding.
constexpr int kTolerance = 8;

// Owns a plug and a TestGraphics drawing into an in-memory buffer of w x h. plug is declared
// first, so it exists before graphics takes its address.
class Canvas
{
public:
  Canvas(int w, int h, const IColor& background) : graphics(&plug, w, h), w(w), h(h)
  {
    graphics.PrepDraw();
    // The draw rectangle covers the whole canvas and the copy blit fills it with the background,
    // so no earlier buffer content shows.
    graphics.mDrawRECT = IRECT(0, 0, w, h);
    LICE_FillRect(graphics.mDrawBitmap, 0, 0, w, h, LiceColor(background), 1.0f, LICE_BLIT_MODE_COPY);
  }

  // Draws every visible layer of the image with the frame's shape, as a control does.
  void DrawImage(ISVGImage& image, IRECT r, int frame = 0)
  {
    for (int i = 0; i < image.mLayers.GetSize(); ++i) {
      ISVGLayer* layer = image.mLayers.Get(i);
      if (!layer->mVisible) continue;
      // The frame clamps to the layer's last shape: with two shapes, frames 1 and 5 both draw
      // shape 1. The null check skips a lookup that yields no shape.
      const int last = layer->mShapes.GetSize() - 1;
      ISVGShape* shape = layer->mShapes.Get(frame < last ? frame : last);
      if (shape) shape->Draw(&graphics, r, nullptr);
    }
  }

  // The back buffer as a cairo surface (opaque, so premultiplied and straight agree).
  cairo_surface_t* ToSurface()
  {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Pixels are written through the raw data pointer, so cairo needs a flush before and
    // mark_dirty after.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Each destination word packs the LICE pixel's bytes 0 to 3 from most to least
        // significant.
        const auto* p = reinterpret_cast<const unsigned char*>(LICE_PixelAt(graphics.mDrawBitmap, x, y));
        *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) =
            (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
      }
    cairo_surface_mark_dirty(surface);
    return surface;
  }

  HostCallRecordingPlug plug;
  TestGraphics graphics;
  int w, h;
};

void ExpectMatchesGolden(Canvas& canvas, const std::string& name)
{
  // ASSERT_TRUE only leaves this helper, so without pinned fonts no comparison is made and the
  // test still fails.
  ASSERT_TRUE(kFontsPinned);
  cairo_surface_t* actual = canvas.ToSurface();
  ExpectMatchesGoldenImage(actual, BRELVO_SVG_TEST_DIR, name, kTolerance);
  cairo_surface_destroy(actual);
}

ISVGShape* Rect(const char* hex, double radius, int alpha = 255)
{
  // The caller owns the returned shape.
  ISVGShape* s = MakeRect(IColorFromHex(hex, alpha));
  s->mRectRadius = radius;
  return s;
}

void Shadow(ISVGShape* s, double x, double y, double opacity, bool absolute = false)
{
  s->mShadowOn = true;
  s->mShadowX = x;
  s->mShadowY = y;
  s->mShadowOpacity = opacity;
  // absolute can only switch absolute units on, so a shape already in absolute units keeps them.
  s->mAbsoluteUnits = s->mAbsoluteUnits || absolute;
}

void Scale(ISVGShape* s, double percent)
{
  s->mScaleOn = true;
  s->mScaleFromX = s->mScaleFromY = percent;
}

ISVGLayer* AddLayer(ISVGImage& image, ISVGShape* shape)
{
  // The image's layer list takes the new layer, and the layer takes the shape. A null shape leaves
  // the layer empty for AddText to fill.
  ISVGLayer* layer = image.mLayers.Add(new ISVGLayer());
  if (shape) layer->mShapes.Add(shape);
  return layer;
}
}  // namespace

TEST(Golden, EveryShapeType)
{
  Canvas canvas(7 * 48, 2 * 48, IColorFromHex("#e4d9bc", 255));
  // Fourteen types fill a 7 x 2 grid of 48-pixel cells with a 4-pixel inset. For example, type 9
  // goes to column 1, row 1, rectangle (52, 52, 92, 92).
  for (int type = 1; type <= 14; ++type) {
    std::unique_ptr<ISVGShape> s(MakeSampleShape(type));
    if (type == kShapeRoundRect || type == kShapeStar || type == kShapeText) Shadow(s.get(), 6, 6, 30);
    const int col = (type - 1) % 7, row = (type - 1) / 7;
    s->Draw(&canvas.graphics, IRECT(col * 48 + 4, row * 48 + 4, col * 48 + 44, row * 48 + 44), nullptr);
  }
  ExpectMatchesGolden(canvas, "shape_types");
}

TEST(Golden, SkinControls)
{
  Canvas canvas(224, 72, IColorFromHex("#e4d9bc", 255));

  // A switch in its "ON" frame.
  ISVGImage toggle;
  ISVGShape* body = Rect("#d9d9d6", 10);
  Shadow(body, 0, 5, 25);
  Scale(body, 90);
  AddLayer(toggle, body);
  ISVGShape* outline = Rect("#000000", 10, 64);
  outline->mFilled = false;
  outline->mLineWidth = 1;
  Scale(outline, 90);
  AddLayer(toggle, outline);
  ISVGLayer* label = AddLayer(toggle, nullptr);
  WDL_String off("OFF"), on("ON");
  label->AddText(0, &off, "Droid Sans", 12, 0, 1, 1)->mColor = IColorFromHex("#5a5b59", 255);
  label->AddText(0, &on, "Droid Sans", 12, 1, 1, 1)->mColor = IColorFromHex("#5a5b59", 255);
  // Frame 1 clamps to shape 0 in the one-shape body and outline layers and picks the second shape
  // of the two-shape label layer.
  canvas.DrawImage(toggle, IRECT(4, 4, 68, 30), 1);

  // A dark value button with bitmap-font text.
  ISVGImage button;
  ISVGShape* back = Rect("#44423c", 10);
  Shadow(back, 0, 5, 25);
  Scale(back, 90);
  AddLayer(button, back);
  WDL_String value("-23.0");
  AddLayer(button, nullptr)->AddText(1, &value, "Verdana", 12, 0, 1, 1)->mColor = IColorFromHex("#ffffe4", 255);
  canvas.DrawImage(button, IRECT(4, 38, 68, 64));

  // A bar at 0.9 (all three bands) beside a lit over lamp.
  ISVGImage bar;
  const BarShapes shapes =
      MakeBarShapes(IColorFromHex("#07daf8", 255), IColorFromHex("#8feefc", 255), IColorFromHex("#c1f5fd", 255));
  // 0.9 is past the last band boundary at 5/6 (about 0.833), so all three bands show.
  shapes.cover->mTranslateT = 0.9;
  AddLayer(bar, shapes.bands);
  AddLayer(bar, shapes.cover);
  canvas.DrawImage(bar, IRECT(76, 4, 86, 64));
  ISVGImage lamp;
  AddLayer(lamp, Rect("#3e3e3e", 0));
  // The second full rectangle is drawn after the dark one and covers it, so the lamp shows lit.
  AddLayer(lamp, Rect("#c1f5fd", 0));
  canvas.DrawImage(lamp, IRECT(90, 4, 100, 10));

  // A readout box with a pixel radius and shadow, a right-aligned value and a caption.
  ISVGImage box;
  ISVGShape* panel = Rect("#070809", 6);
  // The radius of 6 and the shadow offsets are read as pixels because absolute units are on;
  // Shadow's last argument keeps them on.
  panel->mAbsoluteUnits = true;
  Shadow(panel, 2, 2, 20, true);
  AddLayer(box, panel);
  WDL_String number("-14.2"), caption("Integrated");
  ISVGShape* digits = AddLayer(box, nullptr)->AddText(0, &number, "Repetition Scrolling", 22, 0, 2, 1);
  digits->mColor = IColorFromHex("#07daf8", 255);
  Scale(digits, 80);
  ISVGShape* title = AddLayer(box, nullptr)->AddText(0, &caption, "Verdana", 9, 2, 0, 0);
  title->mColor = IColorFromHex("#efe8a7", 255);
  canvas.DrawImage(box, IRECT(108, 6, 212, 60));

  ExpectMatchesGolden(canvas, "skin_controls");
}

TEST(Golden, PostEffectsAtDoubleScale)
{
  Canvas canvas(4 * 72, 72, IColorFromHex("#eae7d4", 255));
  std::unique_ptr<ISVGShape> shapes[4] = {std::unique_ptr<ISVGShape>(Rect("#db693e", 10)),
                                          std::unique_ptr<ISVGShape>(MakeSampleShape(kShapeStar)),
                                          std::unique_ptr<ISVGShape>(MakeSampleShape(kShapeEllipse)),
                                          std::unique_ptr<ISVGShape>(MakeSampleShape(kShapeText))};
  Shadow(shapes[0].get(), 3, 3, 60, true);
  shapes[0]->mShadowBlur = 8;
  shapes[1]->mBlur = 4;
  shapes[2]->mEmboss = 2;
  shapes[3]->mEdge = 3;
  // Each shape gets one post effect and sits in a 72-pixel column: i = 2 draws into (148, 4, 196,
  // 52).
  for (int i = 0; i < 4; ++i) {
    ISVGShape* s = shapes[i].get();
    // Only this scale makes the double-scale case; the drawing rectangles stay 48 x 48.
    s->mScaleX = s->mScaleY = 2.0;
    s->Draw(&canvas.graphics, IRECT(i * 72 + 4, 4, i * 72 + 52, 52), nullptr);
  }
  ExpectMatchesGolden(canvas, "effects_2x");
}
