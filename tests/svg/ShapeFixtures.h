#pragma once
// Sample shapes of every type, shared by the golden-image tests and the benchmark, and the shapes
// of a level bar.

#include <cstdlib>
#include <utility>

#include "graphics/ISVGImage.h"

// A small parsed image: a filled and stroked triangle and an open stroked curve, allocated the
// way nsvgDelete frees it.
inline NSVGimage* MakeSampleParsedImage()
{
  auto* image = static_cast<NSVGimage*>(std::calloc(1, sizeof(NSVGimage)));
  image->width = image->height = 32;
  auto addShape = [&](NSVGshape** link, const float* points, int count, bool closed) {
    auto* shape = static_cast<NSVGshape*>(std::calloc(1, sizeof(NSVGshape)));
    shape->flags = NSVG_FLAGS_VISIBLE;
    shape->opacity = 1;
    shape->strokeWidth = 2;
    shape->miterLimit = 4;
    shape->strokeLineJoin = NSVG_JOIN_ROUND;
    shape->paths = static_cast<NSVGpath*>(std::calloc(1, sizeof(NSVGpath)));
    shape->paths->npts = count;
    shape->paths->closed = closed;
    shape->paths->pts = static_cast<float*>(std::calloc((size_t)count * 2, sizeof(float)));
    for (int i = 0; i < count * 2; ++i) shape->paths->pts[i] = points[i];
    *link = shape;
    return shape;
  };
  // Straight segments written as cubic curves with their control points on the line.
  const float triangle[] = {4, 28, 4, 28, 16, 4, 16, 4, 16, 4, 28, 28, 28, 28, 28, 28, 4, 28, 4, 28};
  NSVGshape* first = addShape(&image->shapes, triangle, 10, true);
  first->fill.type = NSVG_PAINT_COLOR;
  first->fill.color = 0x4080ff;  // red in the low byte: (255, 128, 64)
  first->stroke.type = NSVG_PAINT_COLOR;
  first->stroke.color = 0x202020;
  const float curve[] = {2, 16, 10, 0, 22, 32, 30, 16};
  NSVGshape* second = addShape(&first->next, curve, 4, false);
  second->stroke.type = NSVG_PAINT_COLOR;
  second->stroke.color = 0xc06000;
  second->strokeDashCount = 2;
  second->strokeDashArray[0] = 3;
  second->strokeDashArray[1] = 2;
  return image;
}

// A rectangle filled with one colour.
inline ISVGShape* MakeRect(const IColor& color)
{
  auto* s = new ISVGShape();
  s->mType = kShapeRoundRect;
  s->mColor = color;
  return s;
}

// The shapes of a level bar picture, owned by the caller: on dark grey, a vertical gradient of three
// sharp bands (the first up to 0.75 of the height, the second up to 5/6, the third above it), and a
// dark grey cover that moves up by its mTranslateT times the height.
struct BarShapes
{
  ISVGShape* bands;
  ISVGShape* cover;
};

inline BarShapes MakeBarShapes(const IColor& low, const IColor& middle, const IColor& top)
{
  const IColor dark(255, 0x3e, 0x3e, 0x3e);
  ISVGShape* bands = MakeRect(dark);
  bands->mGradientOn = true;
  bands->mGradientHorizontal = false;
  const std::pair<IColor, double> stops[] = {
      {low, 0}, {low, 0.75}, {middle, 0.7501}, {middle, 5.0 / 6}, {top, 5.0 / 6 + 0.0001}, {top, 1.0}};
  for (const auto& stop : stops) bands->mGradientStops.Add(new ISVGGradientStop{stop.first, stop.second});
  ISVGShape* cover = MakeRect(dark);
  cover->mTranslateOn = cover->mTranslateAnimate = true;
  cover->mTranslateToX = 0;
  cover->mTranslateToY = -100;
  return {bands, cover};
}

// A shape of the given type (1 to 14) with the parameters a skin would set, in colour.
inline ISVGShape* MakeSampleShape(int type)
{
  auto* s = new ISVGShape();
  s->mType = type;
  s->mColor = IColor(255, 60, 110, 170);
  switch (type) {
  case kShapeRoundRect:
    s->mRectRadius = 30;
    s->mRectCorners[1] = false;
    break;
  case kShapeEllipse:
    s->mEllipseSquash = 20;
    s->mGradientOn = true;
    s->mGradientStops.Add(new ISVGGradientStop{IColor(255, 255, 165, 64), 0});
    s->mGradientStops.Add(new ISVGGradientStop{IColor(255, 7, 218, 248), 1});
    break;
  case kShapeArc:
    s->mArcStart = -135;
    s->mArcEnd = 135;
    s->mArcClose = 0;
    s->mFilled = false;
    s->mLineWidth = 12;
    break;
  case kShapeStar:
    s->mStarPoints = 5;
    s->mStarInner = 55;
    break;
  case kShapeTriangle:
    s->mTriWidth = 80;
    s->mTriHeight = 90;
    break;
  case kShapeLine:
    s->mLineLength = 80;
    s->mLineWidth = 6;
    s->mRotateOn = true;
    s->mRotateFrom = 45;
    break;
  case kShapeTicks:
    s->mTicksStart = -135;
    s->mTicksEnd = 135;
    s->mTicksCount = 10;
    s->mTicksInner = 30;
    break;
  case kShapeHLines:
    s->mHLinesSpacing = 25;
    s->mHLinesLength = 80;
    s->mLineWidth = 4;
    break;
  case kShapeVLines:
    s->mVLinesSpacing = 25;
    s->mVLinesLength = 80;
    s->mVLinesOneSided = true;
    s->mLineWidth = 4;
    break;
  case kShapeSpline:
    s->mTranslateOn = true;  // the knot box is centred on the rectangle's corner: move it in
    s->mTranslateFromX = s->mTranslateFromY = 50;
    s->mSplineKnots.Add(new ISVGSplineKnot{64, 16, 128, 16, 192, 16});
    s->mSplineKnots.Add(new ISVGSplineKnot{240, 64, 240, 128, 240, 192});
    s->mSplineKnots.Add(new ISVGSplineKnot{192, 240, 128, 240, 16, 128});
    break;
  case kShapeText:
    s->mText.Set("Ag");
    s->mFontFamily = "Verdana";
    s->mFontSize = 16;
    s->mFontBold = 1;
    break;
  case kShapeIText:
    s->mText.Set("Ag");
    s->mIText.mSize = 16;
    s->mIText.mAlign = IText::kAlignCenter;
    s->mIText.mVAlign = IText::kVAlignMiddle;
    break;
  case kShapePath: {
    const ISVGPathElement elements[] = {{4, 4, 0, 0, 0, 0, ISVGPathElement::kMoveTo},
                                        {32, 8, 0, 0, 0, 0, ISVGPathElement::kLineTo},
                                        {24, 36, 8, 36, 4, 20, ISVGPathElement::kCurveTo},
                                        {0, 0, 0, 0, 0, 0, ISVGPathElement::kClose}};
    for (const ISVGPathElement& e : elements) s->mPath.Add(e);
    s->mFilled = false;
    s->mDash = true;
    s->mDashLength = 4;
    s->mAbsoluteUnits = true;
    s->mLineWidth = 2;
    break;
  }
  case kShapeParsedImage: s->mParsedImage = MakeSampleParsedImage(); break;
  default: break;
  }
  return s;
}
