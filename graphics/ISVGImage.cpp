/*
 * Builds and frees the shape tree of a vector image and parses hex colours. Images own their
 * layers and layers own their shapes, so deleting at each level frees the whole tree from the top.
 * Text shapes come in two forms: vector text with bold and italic flags, or a shape carrying an
 * IText for bitmap-font drawing. AddText picks the form by kind.
 */
#include "graphics/ISVGImage.h"

#include <cctype>

ISVGLayer::~ISVGLayer()
{
  mShapes.Empty(true);
}

ISVGImage::~ISVGImage()
{
  mLayers.Empty(true);
}

namespace {
// A new text shape of the given type with the common text-block fields set.
ISVGShape* NewTextShape(int type, WDL_String* text, const char* font, int size, int hAlign, int vAlign, int quality)
{
  ISVGShape* shape = new ISVGShape();
  shape->mType = type;
  shape->mText.Set(text ? text->Get() : "");
  // A null font falls back to Verdana, the family IText also starts with.
  shape->mFontFamily = font ? font : "Verdana";
  shape->mFontSize = size;
  shape->mHAlign = hAlign;
  shape->mVAlign = vAlign;
  shape->mTextQuality = quality;
  return shape;
}
}  // namespace

ISVGShape* ISVGLayer::AddITextShape(WDL_String* text, const char* font, int size, int style, int hAlign, int vAlign,
                                    int quality)
{
  ISVGShape* shape = NewTextShape(kShapeIText, text, font, size, hAlign, vAlign, quality);
  shape->mTextStyle = style;

  IText& itext = shape->mIText;
  itext.mColor = kColorBlack;
  itext.mSize = size;
  itext.mStyle = style;
  itext.mQuality = quality;
  // hAlign 0..2 matches IText's near, center and far. Any other value keeps the centred default.
  if (hAlign >= 0 && hAlign <= 2) itext.mAlign = hAlign;
  // Here the vertical order is top, middle, bottom, unlike IText's enum, so 1 maps to
  // kVAlignMiddle (3). Values out of range keep kVAlignDefault.
  static const int kVAlignOf[3] = {IText::kVAlignTop, IText::kVAlignMiddle, IText::kVAlignBottom};
  if (vAlign >= 0 && vAlign <= 2) itext.mVAlign = kVAlignOf[vAlign];
  itext.SetFont(shape->mFontFamily);

  mShapes.Add(shape);
  return shape;
}

ISVGShape* ISVGLayer::AddVectorText(WDL_String* text, const char* font, int size, int bold, int italic, int hAlign,
                                    int vAlign, int quality)
{
  ISVGShape* shape = NewTextShape(kShapeText, text, font, size, hAlign, vAlign, quality);
  shape->mFontBold = bold;
  shape->mFontItalic = italic;
  mShapes.Add(shape);
  return shape;
}

ISVGShape* ISVGLayer::AddText(int kind, WDL_String* text, const char* font, int size, int style, int hAlign, int vAlign)
{
  if (kind == 0) return AddVectorText(text, font, size, style == 1, style == 2, hAlign, vAlign, 0);
  if (kind == 1) {
    const int itextStyle = style == 2 ? IText::kStyleItalic : style == 1 ? IText::kStyleBold : IText::kStyleNormal;
    // The IText form gets a size 3 larger, so 10 becomes 13. Style 2 is italic, 1 is bold, and
    // anything else is normal. Any kind other than 0 or 1 adds nothing and returns null.
    return AddITextShape(text, font, size + 3, itextStyle, hAlign, vAlign, 0);
  }
  return nullptr;
}

void DeleteSVGImages(WDL_PtrList<ISVGImage>* images)
{
  if (!images) return;
  images->Empty(true);  // deleting a null entry does nothing
}

IColor IColorFromHex(const char* hex, int alpha)
{
  // A null or empty string gives opaque black and ignores alpha.
  if (!hex || !hex[0]) return kColorBlack;
  unsigned long n = 0;
  // The first character, such as '#', is skipped, and digits are read until the first non-hex one.
  // The mask keeps the low 32 bits.
  for (const char* c = hex + 1; std::isxdigit((unsigned char)*c); ++c) {
    const int digit = std::isdigit((unsigned char)*c) ? *c - '0' : std::tolower((unsigned char)*c) - 'a' + 10;
    n = (n * 16 + (unsigned long)digit) & 0xffffffffUL;
  }
  // The low three bytes give R, G and B, so "#FF8000" yields 255, 128, 0 with the given alpha.
  // With eight digits, the top byte is dropped.
  return IColor(alpha, (int)((n / 65536) & 0xff), (int)((n / 256) % 256), (int)(n % 256));
}
