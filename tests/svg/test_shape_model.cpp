// The shape records: defaults, the text-shape factories, colours from hex and deletion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "graphics/ISVGImage.h"

TEST(ShapeModel, ConstructorDefaults)
{
  ISVGShape s;
  EXPECT_EQ(s.mType, kShapeNone);
  EXPECT_TRUE(s.mVisible && s.mFilled && s.mEffectsOn && s.mShadowBlurOn && s.mStarRounded && s.mSplineClosed);
  EXPECT_TRUE(s.mRectCorners[0] && s.mRectCorners[1] && s.mRectCorners[2] && s.mRectCorners[3]);
  EXPECT_FALSE(s.mAbsoluteUnits || s.mGradientOn || s.mShadowOn || s.mDash);
  EXPECT_TRUE(s.mGradientHorizontal && s.mUseImageColors);
  EXPECT_EQ(s.mArcEnd, 360);
  EXPECT_EQ(s.mArcClose, 1.0);
  EXPECT_EQ(s.mTicksCount, 45);
  EXPECT_EQ(s.mTicksInner, 100);
  EXPECT_EQ(s.mStarPoints, 8);
  EXPECT_EQ(s.mTranslateToX, 100);
  EXPECT_EQ(s.mRotateTo, 90);
  EXPECT_EQ(s.mLineCap, 1);
  EXPECT_EQ(s.mColor, kColorWhite);
  EXPECT_EQ(s.mColorTo, kColorWhite);
  EXPECT_EQ(s.mShadowColor, kColorBlack);
  EXPECT_EQ(s.mScaleFromX, 100);
  EXPECT_EQ(s.mScaleX, 1.0);
  // The six animation positions are summed so that one check covers them all.
  EXPECT_EQ(s.mArcT + s.mTicksT + s.mColorT + s.mScaleT + s.mTranslateT + s.mRotateT, 0.0);
  // Text block.
  EXPECT_STREQ(s.mText.Get(), "");
  // A default shape has no font family at all (a null pointer), unlike mIText, which starts with
  // "Verdana".
  EXPECT_EQ(s.mFontFamily, nullptr);
  EXPECT_EQ(s.mFontSize, 11);
  EXPECT_EQ(s.mVAlign, 1);
  EXPECT_EQ(s.mHAlign, 1);
  EXPECT_EQ(s.mTextQuality, 3);
  // The mIText defaults differ from the text fields of the shape itself, for example a size of 12
  // against mFontSize 11.
  EXPECT_STREQ(s.mIText.mFont, "Verdana");
  EXPECT_EQ(s.mIText.mSize, 12);
  EXPECT_EQ(s.mIText.mAlign, 1);
  EXPECT_EQ(s.mIText.mVAlign, 0);
  EXPECT_EQ(s.mIText.mColor, kDefaultTextColor);
  EXPECT_EQ(s.mIText.mTextEntryBGColor, kDefaultTextEntryBGColor);
  EXPECT_EQ(s.mPattern, nullptr);
}

TEST(ShapeModel, InitTextBlockResetsOnlyTheText)
{
  ISVGShape s;
  s.mText.Set("x");
  s.mFontFamily = "Droid Sans";
  s.mFontSize = 30;
  // mIText.mSize returns from 40 to 12, so InitTextBlock resets mIText as well, while mColor, set
  // just below, survives.
  s.mIText.mSize = 40;
  s.mColor = kColorRed;
  s.InitTextBlock();
  EXPECT_STREQ(s.mText.Get(), "");
  EXPECT_EQ(s.mFontFamily, nullptr);
  EXPECT_EQ(s.mFontSize, 11);
  EXPECT_EQ(s.mIText.mSize, 12);
  EXPECT_EQ(s.mColor, kColorRed);
}

TEST(ShapeModel, AddITextShape)
{
  ISVGLayer layer;
  WDL_String text("Momentary");
  // The arguments, as the checks below read them: text, family, size, style, horizontal alignment,
  // vertical alignment and quality.
  ISVGShape* s = layer.AddITextShape(&text, "Droid Sans", 15, 1, 2, 1, 2);
  ASSERT_EQ(layer.mShapes.Get(0), s);
  EXPECT_EQ(s->mType, kShapeIText);
  EXPECT_STREQ(s->mText.Get(), "Momentary");
  EXPECT_STREQ(s->mFontFamily, "Droid Sans");
  EXPECT_EQ(s->mFontSize, 15);
  EXPECT_EQ(s->mTextStyle, 1);
  EXPECT_EQ(s->mHAlign, 2);
  EXPECT_EQ(s->mVAlign, 1);
  EXPECT_EQ(s->mTextQuality, 2);
  EXPECT_STREQ(s->mIText.mFont, "Droid Sans");
  EXPECT_EQ(s->mIText.mSize, 15);
  EXPECT_EQ(s->mIText.mStyle, 1);
  EXPECT_EQ(s->mIText.mQuality, 2);
  EXPECT_EQ(s->mIText.mAlign, 2);
  // A vertical alignment of 1 becomes 3 in mIText; the table below gives the full mapping.
  EXPECT_EQ(s->mIText.mVAlign, 3);
  // AddITextShape sets black, not the kDefaultTextColor that a default-constructed shape has.
  EXPECT_EQ(s->mIText.mColor, kColorBlack);

  // Alignment mapping, and the defaults kept for values outside 0..2.
  struct Case
  {
    int hAlign, vAlign, align, valign;
  };
  // Horizontal 0, 1 and 2 are kept as they are, and anything else becomes 1. Vertical 0, 1 and 2
  // become 1, 3 and 2, and anything else becomes 0.
  const Case cases[] = {{0, 0, 0, 1}, {1, 1, 1, 3}, {2, 2, 2, 2}, {3, 3, 1, 0}, {-1, -1, 1, 0}};
  for (const Case& c : cases) {
    // A null text gives an empty string, and a null family falls back to "Verdana".
    ISVGShape* t = layer.AddITextShape(nullptr, nullptr, 12, 0, c.hAlign, c.vAlign, 0);
    EXPECT_STREQ(t->mText.Get(), "");
    EXPECT_STREQ(t->mFontFamily, "Verdana");
    EXPECT_EQ(t->mIText.mAlign, c.align) << c.hAlign;
    EXPECT_EQ(t->mIText.mVAlign, c.valign) << c.vAlign;
  }

  // A font name longer than the IText field is cut to 31 characters.
  const char* longName = "A Font Family Name Far Longer Than Thirty-One Characters";
  ISVGShape* t = layer.AddITextShape(nullptr, longName, 12, 0, 1, 1, 0);
  EXPECT_EQ(std::strlen(t->mIText.mFont), 31u);
  EXPECT_EQ(std::strncmp(t->mIText.mFont, longName, 31), 0);
  // EXPECT_EQ on two char pointers compares the pointers themselves, so the shape holds the
  // caller's own string, not a copy of it.
  EXPECT_EQ(t->mFontFamily, longName);
}

TEST(ShapeModel, AddTextKinds)
{
  ISVGLayer layer;
  WDL_String text("LUFS");
  // Kind 2 returns null and adds no shape to the layer.
  EXPECT_EQ(layer.AddText(2, &text, "Verdana", 14, 0, 1, 1), nullptr);
  EXPECT_EQ(layer.mShapes.GetSize(), 0);

  // Kind 1 makes an IText shape; a size of 14 comes out as 17 in both size fields.
  ISVGShape* itext = layer.AddText(1, &text, "Verdana", 14, 2, 0, 1);
  EXPECT_EQ(itext->mType, kShapeIText);
  EXPECT_EQ(itext->mFontSize, 17);
  EXPECT_EQ(itext->mIText.mSize, 17);
  EXPECT_EQ(itext->mIText.mStyle, 2);
  EXPECT_EQ(itext->mTextQuality, 0);

  // Kind 0 makes vector text, and here style 1 sets mFontBold.
  ISVGShape* vector = layer.AddText(0, nullptr, "Droid Sans", 8, 1, 2, 0);
  EXPECT_EQ(vector->mType, kShapeText);
  EXPECT_STREQ(vector->mText.Get(), "");
  EXPECT_EQ(vector->mFontSize, 8);
  EXPECT_EQ(vector->mFontBold, 1);
  EXPECT_EQ(vector->mFontItalic, 0);
  EXPECT_EQ(vector->mHAlign, 2);
  EXPECT_EQ(vector->mVAlign, 0);
  EXPECT_EQ(vector->mTextQuality, 0);
  // With style 2, vector text sets mFontItalic instead.
  EXPECT_EQ(layer.AddText(0, &text, nullptr, 8, 2, 1, 1)->mFontItalic, 1);
  // The null family of the last call falls back to "Verdana".
  EXPECT_STREQ(layer.mShapes.Get(2)->mFontFamily, "Verdana");
  EXPECT_EQ(layer.mShapes.GetSize(), 3);
}

TEST(ShapeModel, ColorFromHex)
{
  struct Case
  {
    const char* hex;
    int alpha;
    IColor expect;
  };
  // Null and empty strings give opaque black whatever alpha is passed, while "#" alone keeps that
  // alpha. Reading stops at the first character that is not a hex digit, so "12" gives blue 18. Of
  // seven digits, only the last six count.
  const Case cases[] = {
      {"#ffa540", 255, IColor(255, 255, 165, 64)},
      {"#000000", 64, IColor(64, 0, 0, 0)},
      {"#DDEEFF", 255, IColor(255, 0xdd, 0xee, 0xff)},
      {nullptr, 10, IColor(255, 0, 0, 0)},
      {"", 10, IColor(255, 0, 0, 0)},
      {"#", 77, IColor(77, 0, 0, 0)},
      {"#12xyz", 255, IColor(255, 0, 0, 18)},
      {"#1234567", 255, IColor(255, 0x23, 0x45, 0x67)},
  };
  for (const Case& c : cases) EXPECT_EQ(IColorFromHex(c.hex, c.alpha), c.expect) << (c.hex ? c.hex : "null");
}

TEST(ShapeModel, DeletingReleasesEverythingOwned)
{
  // Runs under the leak checker: the image, layers, shapes, stops, knots, path and parsed image
  // must all be released.
  WDL_PtrList<ISVGImage> images;
  // The null entries on both sides show that DeleteSVGImages passes over null entries in the list.
  images.Add(nullptr);
  ISVGImage* image = images.Add(new ISVGImage());
  images.Add(nullptr);
  ISVGLayer* layer = image->mLayers.Add(new ISVGLayer());
  ISVGShape* shape = layer->mShapes.Add(new ISVGShape());
  shape->mGradientStops.Add(new ISVGGradientStop());
  shape->mSplineKnots.Add(new ISVGSplineKnot());
  shape->mPath.Add(ISVGPathElement());
  shape->mText.Set("text");
  // The parsed image is built with calloc, so its unused pointers are null and the lists it links
  // end after a single element.
  auto* parsed = static_cast<NSVGimage*>(std::calloc(1, sizeof(NSVGimage)));
  parsed->shapes = static_cast<NSVGshape*>(std::calloc(1, sizeof(NSVGshape)));
  parsed->shapes->paths = static_cast<NSVGpath*>(std::calloc(1, sizeof(NSVGpath)));
  parsed->shapes->paths->pts = static_cast<float*>(std::calloc(8, sizeof(float)));
  shape->mParsedImage = parsed;
  // A second shape, made by AddText, is owned by the layer as well and must be released with it.
  layer->AddText(1, nullptr, "Verdana", 12, 0, 1, 1);

  DeleteSVGImages(&images);
  // Deleting also empties the list, so calling it a second time finds nothing to release.
  EXPECT_EQ(images.GetSize(), 0);
  DeleteSVGImages(&images);  // an empty list is fine
}
