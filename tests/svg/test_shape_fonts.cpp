// Vector text (type 11) with the fonts of this machine: it draws with the face the bitmap kit's
// font lookup loads for the same name, stand-ins included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/ISVGImage.h"
#include "tests/graphics/GraphicsDoubles.h"
#include "tests/lice/FontFaces.h"

namespace {
constexpr int kWidth = 160, kHeight = 40;

// The back buffer after drawing "8.8 Ag" in the family on white.
std::vector<LICE_pixel> DrawText(const char* family, int bold)
{
  HostCallRecordingPlug plug;
  TestGraphics graphics(&plug, kWidth, kHeight);
  graphics.PrepDraw();
  graphics.mDrawRECT = IRECT(0, 0, kWidth, kHeight);
  LICE_FillRect(graphics.mDrawBitmap, 0, 0, kWidth, kHeight, LICE_RGBA(255, 255, 255, 255), 1.0f, LICE_BLIT_MODE_COPY);
  ISVGShape shape;
  shape.mType = kShapeText;
  shape.mColor = IColor(255, 0, 0, 0);
  shape.mText.Set("8.8 Ag");
  shape.mFontFamily = family;
  shape.mFontSize = 24;
  shape.mFontBold = bold;
  shape.Draw(&graphics, IRECT(0, 0, kWidth, kHeight), nullptr);
  const LICE_pixel* bits = graphics.mDrawBitmap->getBits();
  return std::vector<LICE_pixel>(bits, bits + kWidth * kHeight);
}
}  // namespace

TEST(ShapeFonts, VectorTextDrawsWithTheKitsFace)
{
  const std::string fallback = KitFamily("sans-serif");
  for (const char* name : {"Verdana", "Droid Sans", "Repetition Scrolling"}) {
    for (int bold : {0, 1}) {
      const std::string kitFamily = KitFamily(name, bold ? 700 : 400);
      ASSERT_FALSE(kitFamily.empty()) << name;
      const std::vector<LICE_pixel> asked = DrawText(name, bold);
      EXPECT_TRUE(asked == DrawText(kitFamily.c_str(), bold)) << name << " bold " << bold << ": " << kitFamily;
      if (kitFamily != fallback) {
        EXPECT_FALSE(asked == DrawText(fallback.c_str(), bold)) << name << " drew with " << fallback;
      }
    }
  }
}
