#include "graphics/ISVGShape.h"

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
  InitTextBlock();
}

ISVGShape::~ISVGShape()
{
  mGradientStops.Empty(true);
  nsvgDelete(mParsedImage);
  mSplineKnots.Empty(true);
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
