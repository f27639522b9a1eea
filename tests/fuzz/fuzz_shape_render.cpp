// Draws shapes of random type and random numbers into a GUI back buffer, redrawn whole or in part.
// Whatever a shape holds, the draw must neither fault nor hang (a draw of such a shape ends within a
// few milliseconds; libFuzzer's time-out catches one that does not).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "graphics/ISVGShape.h"
#include "tests/graphics/GraphicsDoubles.h"

namespace {
// Size of the back buffer. Rect draws its edges from ranges that reach beyond these bounds.
constexpr int kWidth = 200, kHeight = 120;

// Every number of the record, each filled from the input.
double ISVGShape::*const kNumbers[] = {
    &ISVGShape::mRectSquash,     &ISVGShape::mRectRadius,    &ISVGShape::mEllipseSquash,  &ISVGShape::mArcT,
    &ISVGShape::mArcStart,       &ISVGShape::mArcEnd,        &ISVGShape::mArcSquash,      &ISVGShape::mArcClose,
    &ISVGShape::mArcStartTo,     &ISVGShape::mArcEndTo,      &ISVGShape::mTriWidth,       &ISVGShape::mTriHeight,
    &ISVGShape::mLineLength,     &ISVGShape::mTicksStart,    &ISVGShape::mTicksEnd,       &ISVGShape::mTicksT,
    &ISVGShape::mTicksSquash,    &ISVGShape::mTicksInner,    &ISVGShape::mTicksOuter,     &ISVGShape::mTicksCount,
    &ISVGShape::mTicksStartTo,   &ISVGShape::mTicksEndTo,    &ISVGShape::mStarSquash,     &ISVGShape::mStarInner,
    &ISVGShape::mStarPoints,     &ISVGShape::mHLinesSquash,  &ISVGShape::mHLinesLength,   &ISVGShape::mHLinesSpacing,
    &ISVGShape::mVLinesSquash,   &ISVGShape::mVLinesLength,  &ISVGShape::mVLinesSpacing,  &ISVGShape::mScaleX,
    &ISVGShape::mScaleY,         &ISVGShape::mLineWidth,     &ISVGShape::mDashLength,     &ISVGShape::mBlur,
    &ISVGShape::mEmboss,         &ISVGShape::mEdge,          &ISVGShape::mColorT,         &ISVGShape::mShadowX,
    &ISVGShape::mShadowY,        &ISVGShape::mShadowOpacity, &ISVGShape::mShadowBlur,     &ISVGShape::mScalePivotX,
    &ISVGShape::mScalePivotY,    &ISVGShape::mScaleFromX,    &ISVGShape::mScaleFromY,     &ISVGShape::mScaleToX,
    &ISVGShape::mScaleToY,       &ISVGShape::mScaleT,        &ISVGShape::mTranslateFromX, &ISVGShape::mTranslateToX,
    &ISVGShape::mTranslateFromY, &ISVGShape::mTranslateToY,  &ISVGShape::mTranslateT,     &ISVGShape::mRotatePivotX,
    &ISVGShape::mRotatePivotY,   &ISVGShape::mRotateFrom,    &ISVGShape::mRotateTo,       &ISVGShape::mRotateT};

// Every bool field of the shape, each set by one ConsumeBool in this order. A field missing from
// this list, or from kNumbers, keeps its constructor value in every run.
bool ISVGShape::*const kFlags[] = {&ISVGShape::mArcAnimate,     &ISVGShape::mTicksAnimate,
                                   &ISVGShape::mStarRounded,    &ISVGShape::mHLinesOneSided,
                                   &ISVGShape::mVLinesOneSided, &ISVGShape::mSplineClosed,
                                   &ISVGShape::mUseImageColors, &ISVGShape::mFilled,
                                   &ISVGShape::mDash,           &ISVGShape::mEffectsOn,
                                   &ISVGShape::mAbsoluteUnits,  &ISVGShape::mColorAnimate,
                                   &ISVGShape::mGradientOn,     &ISVGShape::mGradientHorizontal,
                                   &ISVGShape::mShadowOn,       &ISVGShape::mShadowBlurOn,
                                   &ISVGShape::mScaleOn,        &ISVGShape::mScaleAnimate,
                                   &ISVGShape::mTranslateOn,    &ISVGShape::mTranslateAnimate,
                                   &ISVGShape::mRotateOn,       &ISVGShape::mRotateKeepUpright,
                                   &ISVGShape::mRotateAnimate};

// Candidates for mFontFamily, including an empty name, an unknown family and a null pointer.
// Bitmap text picks only from the first three, at index 0..2.
const char* const kFamilies[] = {"Verdana", "Droid Sans", "Repetition Scrolling", "", "No Such Family", nullptr};

// A number as a skin might hold it, or one of the values that break arithmetic.
double Number(FuzzedDataProvider& in)
{
  // Kind 0 gives a special value, kind 1 any double, and kinds 2..7 (six of the eight) a tenth in
  // -400.0..400.0, e.g. 1234 becomes 123.4. Once the input is used up, FuzzedDataProvider returns
  // the range's low end, so every further number is the first special value.
  switch (in.ConsumeIntegralInRange(0, 7)) {
  case 0: {
    const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              0.0,
                              -0.0,
                              std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(),
                              1e9,
                              -1e9,
                              1e5,
                              360.0 * 1e6};
    // The upper index comes from the array's size, so entries can be added without touching this
    // line.
    return special[in.ConsumeIntegralInRange<size_t>(0, sizeof(special) / sizeof(special[0]) - 1)];
  }
  // Any double, including the largest finite ones.
  case 1: return in.ConsumeFloatingPoint<double>();
  default: return in.ConsumeIntegralInRange(-4000, 4000) / 10.0;
  }
}

// One byte per channel, so each covers 0..255.
IColor Color(FuzzedDataProvider& in)
{
  return IColor(in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                in.ConsumeIntegral<uint8_t>());
}

float Float(FuzzedDataProvider& in)
{
  // The float fields of the image records get the same mix of ordinary and special values as the
  // shape's doubles.
  return (float)Number(in);
}

// A parsed image allocated as nsvgDelete frees it.
NSVGimage* Image(FuzzedDataProvider& in)
{
  // calloc zeroes the record, so every field not set here is 0 and the last next pointer of each
  // list is null, which ends the list.
  auto* image = static_cast<NSVGimage*>(std::calloc(1, sizeof(NSVGimage)));
  // nextShape always points at the link still to fill, so shapes are appended in creation order
  // without walking the list.
  NSVGshape** nextShape = &image->shapes;
  for (int s = in.ConsumeIntegralInRange(0, 3); s > 0; --s) {
    auto* shape = static_cast<NSVGshape*>(std::calloc(1, sizeof(NSVGshape)));
    *nextShape = shape;
    nextShape = &shape->next;
    shape->flags = in.ConsumeIntegral<unsigned char>();
    // Fill and stroke types take 0..3, and their colours any 32-bit value.
    shape->fill.type = in.ConsumeIntegralInRange(0, 3);
    shape->fill.color = in.ConsumeIntegral<unsigned int>();
    shape->stroke.type = in.ConsumeIntegralInRange(0, 3);
    shape->stroke.color = in.ConsumeIntegral<unsigned int>();
    shape->opacity = Float(in);
    shape->strokeWidth = Float(in);
    shape->strokeDashOffset = Float(in);
    // The dash count takes any char value, including negative ones, independent of the dash array,
    // which is filled whole below.
    shape->strokeDashCount = in.ConsumeIntegral<char>();
    for (float& dash : shape->strokeDashArray) dash = Float(in);
    shape->strokeLineJoin = in.ConsumeIntegral<char>();
    shape->strokeLineCap = in.ConsumeIntegral<char>();
    shape->miterLimit = Float(in);
    shape->fillRule = in.ConsumeIntegral<char>();
    NSVGpath** nextPath = &shape->paths;
    for (int p = in.ConsumeIntegralInRange(0, 3); p > 0; --p) {
      auto* path = static_cast<NSVGpath*>(std::calloc(1, sizeof(NSVGpath)));
      *nextPath = path;
      nextPath = &path->next;
      // Up to 16 points, two floats each. The buffer holds 2*npts + 1 zeroed floats, so even with
      // npts 0 it has one element, and only the first 2*npts are filled.
      path->npts = in.ConsumeIntegralInRange(0, 16);
      path->pts = static_cast<float*>(std::calloc((size_t)path->npts * 2 + 1, sizeof(float)));
      for (int i = 0; i < path->npts * 2; ++i) path->pts[i] = Float(in);
      path->closed = in.ConsumeIntegral<char>();
    }
  }
  return image;
}

// Fills every field of the shape in a fixed order of consumption, so one input always rebuilds the
// same shape.
void FillShape(FuzzedDataProvider& in, ISVGShape& s)
{
  // The type range starts at -1, one below zero.
  s.mType = in.ConsumeIntegralInRange(-1, 15);
  for (double ISVGShape::*number : kNumbers) s.*number = Number(in);
  for (bool ISVGShape::*flag : kFlags) s.*flag = in.ConsumeBool();
  for (bool& corner : s.mRectCorners) corner = in.ConsumeBool();
  // Line cap and join take -1..3, including -1.
  s.mLineCap = in.ConsumeIntegralInRange(-1, 3);
  s.mLineJoin = in.ConsumeIntegralInRange(-1, 3);
  s.mColor = Color(in);
  s.mColorTo = Color(in);
  s.mShadowColor = Color(in);
  // Up to six stops, each allocated with new and added to the list. A braced initializer evaluates
  // left to right, so the colour takes its bytes before the position.
  for (int i = in.ConsumeIntegralInRange(0, 6); i > 0; --i)
    s.mGradientStops.Add(new ISVGGradientStop{Color(in), Number(in)});
  for (int i = in.ConsumeIntegralInRange(0, 6); i > 0; --i)
    s.mSplineKnots.Add(new ISVGSplineKnot{Number(in), Number(in), Number(in), Number(in), Number(in), Number(in)});
  // Up to 24 path elements. The trailing 0 in the initializer is overwritten by the op drawn next,
  // which takes -1..4.
  for (int i = in.ConsumeIntegralInRange(0, 24); i > 0; --i) {
    ISVGPathElement e{Number(in), Number(in), Number(in), Number(in), Number(in), Number(in), 0};
    e.op = in.ConsumeIntegralInRange(-1, 4);
    s.mPath.Add(e);
  }
  // In about half of the runs the shape also carries a parsed image.
  if (in.ConsumeBool()) s.mParsedImage = Image(in);

  // Text: vector text with any size and placement; bitmap text with the faces of a skin and sizes
  // that make few fonts, since every size drawn makes a font that the process keeps.
  s.mText.Set(in.ConsumeRandomLengthString(24).c_str());
  // Any of the six entries, the null pointer included.
  s.mFontFamily = kFamilies[in.ConsumeIntegralInRange<size_t>(0, sizeof(kFamilies) / sizeof(kFamilies[0]) - 1)];
  // Vector text sizes take -100..100000.
  s.mFontSize = in.ConsumeIntegralInRange(-100, 100000);
  // Bold takes any int, not just 0 or 1.
  s.mFontBold = in.ConsumeIntegral<int>();
  s.mFontItalic = in.ConsumeIntegralInRange(-1, 3);
  s.mVAlign = in.ConsumeIntegralInRange(-1, 3);
  s.mHAlign = in.ConsumeIntegralInRange(-1, 3);
  // Bitmap faces come only from the first three families.
  const char* face = kFamilies[in.ConsumeIntegralInRange<size_t>(0, 2)];
  s.mIText.SetFont(face);
  const int hugeSizes[] = {1025, 65000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  // Half the time the size is small, -2..40 (at most 43 sizes). Otherwise it is one of four
  // extremes, including the largest and smallest int.
  s.mIText.mSize = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 40) : hugeSizes[in.ConsumeIntegralInRange(0, 3)];
  s.mIText.mStyle = in.ConsumeIntegralInRange(0, 2);
  s.mIText.mAlign = in.ConsumeIntegralInRange(-1, 3);
  s.mIText.mVAlign = in.ConsumeIntegralInRange(-1, 4);
}

// Left and top land up to reach outside the buffer on every side. Width and height run from -10 to
// the buffer size plus reach, so right can lie left of left. With reach 64: l is in -64..264 and R
// = l + (-10..264).
IRECT Rect(FuzzedDataProvider& in, int reach)
{
  const int l = in.ConsumeIntegralInRange(-reach, kWidth + reach);
  const int t = in.ConsumeIntegralInRange(-reach, kHeight + reach);
  return IRECT(l, t, l + in.ConsumeIntegralInRange(-10, kWidth + reach),
               t + in.ConsumeIntegralInRange(-10, kHeight + reach));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // The plug-in and graphics are static, made once per process with a single PrepDraw. Each run
  // then only sets mDrawRECT, and bitmap fonts made in earlier runs stay in the process.
  static HostCallRecordingPlug plug;
  static NullWindowGraphics* graphics = [] {
    auto* made = new NullWindowGraphics(&plug, kWidth, kHeight);
    made->PrepDraw();
    return made;
  }();
  FuzzedDataProvider in(data, size);
  ISVGShape shape;
  FillShape(in, shape);
  // The shape's rectangle may reach 64 pixels past the buffer.
  const IRECT r = Rect(in, 64);
  // The redrawn area is either the whole buffer or a part of it that reaches at most 16 pixels
  // past the edges.
  graphics->mDrawRECT = in.ConsumeBool() ? IRECT(0, 0, kWidth, kHeight) : Rect(in, 16);
  // Blend mode 0..3, with a weight that can be NaN, infinite or far outside 0..1.
  IChannelBlend blend(in.ConsumeIntegralInRange(0, 3), Float(in));
  // A false return from Draw counts as a failure and stops the fuzzer like a crash, whether or not
  // a blend was passed.
  if (!shape.Draw(graphics, r, in.ConsumeBool() ? &blend : nullptr)) __builtin_trap();
  return 0;
}
