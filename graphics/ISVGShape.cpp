/*
 * Builds, tears down and fingerprints an ISVGShape record. The constructor gives every field its
 * default and then resets the text block through InitTextBlock; the destructor frees the owned
 * gradient stops, spline knots, parsed image and any pattern still held. AppendDrawKey writes the
 * fixed-size fields into a FixedKeyPart block and appends it at once, then adds the variable parts
 * (text, font family, stops, knots, path elements), each preceded by its length or count so that
 * two different records cannot give the same bytes. Numbers gathers the doubles that both the key
 * and the finiteness check in the renderer read.
 */
#include "graphics/ISVGShape.h"

#include <cstring>
#include <string>
#include <type_traits>

ISVGShape::ISVGShape()
    : mRectSquash(0), mRectRadius(0), mRectCorners{true, true, true, true}, mEllipseSquash(0), mArcT(0), mArcStart(0),
      mArcEnd(360), mArcSquash(0), mArcClose(1.0), mArcAnimate(false), mArcStartTo(0), mArcEndTo(0), mTriWidth(100),
      mTriHeight(100), mLineLength(100), mTicksStart(0), mTicksEnd(360), mTicksT(0), mTicksSquash(0), mTicksInner(100),
      mTicksOuter(0), mTicksCount(45), mTicksAnimate(false), mTicksStartTo(0), mTicksEndTo(0), mStarSquash(0),
      mStarInner(100), mStarPoints(8), mStarRounded(true), mHLinesSquash(0), mHLinesLength(100), mHLinesSpacing(100),
      mHLinesOneSided(false), mVLinesSquash(0), mVLinesLength(100), mVLinesSpacing(100), mVLinesOneSided(false),
      mSplineClosed(true), mFontFamily(nullptr), mFontSize(11), mFontBold(0), mFontItalic(0), mTextStyle(0), mVAlign(1),
      mHAlign(1), mTextQuality(3), mParsedImage(nullptr), mUseImageColors(true), mScaleX(1.0), mScaleY(1.0),
      mVisible(true), mFilled(true), mLineWidth(1.0), mDash(false), mDashLength(0), mLineCap(1), mLineJoin(0), mBlur(0),
      mEmboss(0), mEdge(0), mEffectsOn(true), mAbsoluteUnits(false), mColorAnimate(false), mColorT(0),
      mColorTo(kColorWhite), mColor(kColorWhite), mPattern(nullptr), mGradientOn(false), mGradientHorizontal(true),
      mShadowOn(false), mShadowX(0), mShadowY(0), mShadowOpacity(0), mShadowBlur(0), mShadowColor(kColorBlack),
      mShadowBlurOn(true), mScaleOn(false), mScalePivotX(0), mScalePivotY(0), mScaleFromX(100), mScaleFromY(100),
      mScaleToX(100), mScaleToY(100), mScaleAnimate(false), mScaleT(0), mTranslateOn(false), mTranslateFromX(0),
      mTranslateToX(100), mTranslateFromY(0), mTranslateToY(100), mTranslateAnimate(false), mTranslateT(0),
      mRotateOn(false), mRotateKeepUpright(false), mRotatePivotX(0), mRotatePivotY(0), mRotateFrom(0), mRotateTo(90),
      mRotateAnimate(false), mRotateT(0), mType(kShapeNone)
{
  // Repeats the text defaults of the list above, and also empties mText and sets mIText to a
  // default IText.
  InitTextBlock();
}

ISVGShape::~ISVGShape()
{
  // Empty(true) deletes each stop as well as clearing the list, because the shape owns them; the
  // knots below likewise.
  mGradientStops.Empty(true);
  nsvgDelete(mParsedImage);
  mSplineKnots.Empty(true);
  // A draw normally releases its pattern at the end, so mPattern is usually null by now.
  if (mPattern) cairo_pattern_destroy(mPattern);
}

void ISVGShape::InitTextBlock()
{
  mText.Set("");
  mFontFamily = nullptr;
  mFontSize = 11;
  mFontBold = 0;
  mFontItalic = 0;
  mTextStyle = 0;
  mVAlign = 1;
  mHAlign = 1;
  mTextQuality = 3;
  mIText = IText();
}

ISVGShape::NumberList ISVGShape::Numbers() const
{
  // Holds 59 values, matching NumberList; the order fixes the byte layout of the key, so a value
  // added to the record must be added to both the list and the array size.
  return {mRectSquash,     mRectRadius,    mEllipseSquash,  mArcT,         mArcStart,     mArcEnd,        mArcSquash,
          mArcStartTo,     mArcEndTo,      mTriWidth,       mTriHeight,    mLineLength,   mTicksStart,    mTicksEnd,
          mTicksT,         mTicksSquash,   mTicksInner,     mTicksOuter,   mTicksCount,   mTicksStartTo,  mTicksEndTo,
          mStarSquash,     mStarInner,     mStarPoints,     mHLinesSquash, mHLinesLength, mHLinesSpacing, mVLinesSquash,
          mVLinesLength,   mVLinesSpacing, mScaleX,         mScaleY,       mLineWidth,    mDashLength,    mBlur,
          mEmboss,         mEdge,          mColorT,         mShadowX,      mShadowY,      mShadowOpacity, mShadowBlur,
          mScalePivotX,    mScalePivotY,   mScaleFromX,     mScaleFromY,   mScaleToX,     mScaleToY,      mScaleT,
          mTranslateFromX, mTranslateToX,  mTranslateFromY, mTranslateToY, mTranslateT,   mRotatePivotX,  mRotatePivotY,
          mRotateFrom,     mRotateTo,      mRotateT};
}

namespace {
template <class T>
void Put(std::string& key, const T& value)
{
  // Only plain bytes can be appended as they are, so a type with pointers or owned storage fails
  // to compile here.
  static_assert(std::is_trivially_copyable<T>::value, "stored by its bytes");
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A text with its length first, so that neighbouring texts cannot run into each other.
void PutText(std::string& key, const char* text)
{
  // A null text is written as length (size_t)-1 with no characters, so it differs from an empty
  // text, whose length is 0.
  const size_t length = text ? std::strlen(text) : (size_t)-1;
  Put(key, length);
  if (text) key.append(text, length);
}

// Collects the fixed-size part of a key in one block, appended to the key at once.
class FixedKeyPart
{
public:
  template <class T>
  void Put(const T& value)
  {
    static_assert(std::is_trivially_copyable<T>::value, "stored by its bytes");
    // With one-byte bools and four-byte ints, the fields AppendDrawKey puts come to 24 + 4 + 472 +
    // 8 + 28 + 40 + 48 = 624 bytes, within the 1024 here.
    if (mSize + sizeof value > sizeof mBytes) return;  // never: the block holds every field
    std::memcpy(mBytes + mSize, &value, sizeof value);
    mSize += sizeof value;
  }
  void PutColor(const IColor& c)
  {
    // Channels go in as whole ints in A, R, G, B order, the same order the gradient stops use
    // below.
    for (int channel : {c.A, c.R, c.G, c.B}) Put(channel);
  }
  void AppendTo(std::string& key) const { key.append(mBytes, mSize); }

private:
  char mBytes[1024];
  size_t mSize = 0;
};
}  // namespace

bool ISVGShape::AppendDrawKey(std::string& key, const IRECT& r, const IRECT& surfaceRect, float weight) const
{
  // Bitmap text draws straight into the back buffer, and a parsed image's contents are not
  // part of the record.
  if (mType == kShapeIText || mType == kShapeParsedImage) return false;
  FixedKeyPart fixed;
  // The rendering depends on the rectangle's size and on the surface's place relative to it,
  // not on where the rectangle lies.
  for (int v : {r.W(), r.H(), surfaceRect.L - r.L, surfaceRect.T - r.T, surfaceRect.W(), surfaceRect.H()}) fixed.Put(v);
  // The weight comes from BlendWeight and is always within 0..1. Two draws that differ only in the
  // weight therefore get different keys.
  fixed.Put(weight);
  fixed.Put(Numbers());
  // The close flag is kept out of Numbers, so it is written here on its own.
  fixed.Put(mArcClose);
  for (bool b : {mRectCorners[0],   mRectCorners[1], mRectCorners[2],     mRectCorners[3],
                 mArcAnimate,       mTicksAnimate,   mStarRounded,        mHLinesOneSided,
                 mVLinesOneSided,   mSplineClosed,   mUseImageColors,     mVisible,
                 mFilled,           mDash,           mEffectsOn,          mAbsoluteUnits,
                 mColorAnimate,     mGradientOn,     mGradientHorizontal, mShadowOn,
                 mShadowBlurOn,     mScaleOn,        mScaleAnimate,       mTranslateOn,
                 mTranslateAnimate, mRotateOn,       mRotateKeepUpright,  mRotateAnimate})
    fixed.Put(b);
  // This includes mType, so two types with equal fields never share a key.
  for (int i :
       {mType, mFontSize, mFontBold, mFontItalic, mTextStyle, mVAlign, mHAlign, mTextQuality, mLineCap, mLineJoin})
    fixed.Put(i);
  fixed.PutColor(mColor);
  fixed.PutColor(mColorTo);
  fixed.PutColor(mShadowColor);
  fixed.AppendTo(key);
  // These texts follow the fixed block. Their length prefixes keep, say, "ab" + "c" apart from "a"
  // + "bc".
  PutText(key, mText.Get());
  PutText(key, mFontFamily);
  Put(key, mGradientStops.GetSize());
  for (int i = 0; i < mGradientStops.GetSize(); ++i) {
    const ISVGGradientStop* stop = mGradientStops.Get(i);
    // Each stop writes a presence flag, so a null entry still takes a place: the list [null, A]
    // gives different bytes from [A, null].
    Put(key, stop != nullptr);
    if (!stop) continue;
    for (int channel : {stop->color.A, stop->color.R, stop->color.G, stop->color.B}) Put(key, channel);
    Put(key, stop->position);
  }
  Put(key, mSplineKnots.GetSize());
  for (int i = 0; i < mSplineKnots.GetSize(); ++i) {
    const ISVGSplineKnot* k = mSplineKnots.Get(i);
    Put(key, k != nullptr);
    if (k)
      for (double v : {k->inX, k->inY, k->x, k->y, k->outX, k->outY}) Put(key, v);
  }
  // The count comes first, as for the stops and knots, so a longer path cannot match a shorter
  // path followed by other data.
  Put(key, mPath.GetSize());
  const ISVGPathElement* elements = mPath.Get();
  for (int i = 0; i < mPath.GetSize(); ++i) {
    const ISVGPathElement& e = elements[i];
    for (double v : {e.x1, e.y1, e.x2, e.y2, e.x3, e.y3}) Put(key, v);
    Put(key, e.op);
  }
  // Every type other than bitmap text and parsed images reaches this point, including kShapeNone
  // and unknown values; Draw rejects those types before it asks for a key.
  return true;
}
