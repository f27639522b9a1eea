// The cairo renderer of ISVGShape: a draw renders the shape into its own ARGB32 surface (drop
// shadow, then the shape, then the post effects), converts it to the back buffer's pixel order
// and blends it into the back buffer. The converted surface is kept in the GUI's shape cache, and
// a later draw of the same state at the same size and place blends it again.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "graphics/IGraphics.h"
#include "graphics/ISVGShape.h"
#include "graphics/PostEffects.h"
#include "graphics/ShapeRenderCache.h"
#include "platform/lice/lice.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// The star never steps by less than this many degrees (at most 120 points).
constexpr double kMinStarStep = 3.0;
// Ticks take at most this many steps, a third of a degree apart over a full turn: about one per
// pixel along the edge of a dial as large as the GUI, so more could not be told apart, while each
// costs a stroke.
constexpr double kMaxTickSteps = 1024;
// An absolute shadow lies at most this many pixels from its shape; farther, it lies far outside any
// GUI. Bounds the surface before its size is converted to whole pixels.
constexpr double kMaxShadowOffset = 16384;
// Line sets draw at most this many lines on each side of the centre: more than one a pixel apart
// across any GUI.
constexpr double kMaxLineSteps = 4096;
// Path points lie at most this many pixels from the surface's origin, well within the 24-bit whole
// part of cairo's fixed-point coordinates: beyond it they would wrap around into other points.
constexpr double kMaxCoordinate = 1 << 22;
// Vector text is at most this many pixels high.
constexpr double kMaxFontSize = 4096;
// Bitmap text (type 12) is at most this many pixels high.
constexpr int kMaxBitmapFontSize = 1024;
// Strokes are at most this many pixels wide, wider than any GUI: wider strokes would cover the same
// pixels, and the cost of cairo's round joins and caps grows with the width.
constexpr double kMaxLineWidth = 4096;
// Blur sizes from this on blur alike: the kernel's weights are 0 beyond 11 pixels from its centre.
constexpr double kMaxBlurSize = 24;
// A draw renders only the part of its surface that meets the part of the back buffer being redrawn,
// plus this margin: the blur (11 pixels) and emboss and edge (1 pixel each) read no farther, so
// the pixels that are copied come out as from the whole surface.
constexpr int kSurfaceMargin = 16;

double Radians(double degrees)
{
  return degrees * kPi / 180.0;
}

double Animate(double value, double target, bool animate, double t)
{
  return animate ? value + (target - value) * t : value;
}

// A channel moved towards its target, the move truncated towards zero. A position outside 0..1
// overshoots, and the channel is held within 0..255; moves beyond a whole channel are bounded
// before they become whole numbers.
int AnimateChannel(int value, int target, bool animate, double t)
{
  if (!animate) return value;
  const double move = (target - value) * t;
  const int whole = move >= 255 ? 255 : move <= -255 ? -255 : move == move ? (int)move : 0;
  return std::clamp(value + whole, 0, 255);
}

IColor AnimateColor(const IColor& c, const IColor& to, bool animate, double t)
{
  return IColor(AnimateChannel(c.A, to.A, animate, t), AnimateChannel(c.R, to.R, animate, t),
                AnimateChannel(c.G, to.G, animate, t), AnimateChannel(c.B, to.B, animate, t));
}

// The control's blend weight as a share of full alpha: 1 without a blend; a weight above 1 paints as
// 1 (alpha cannot exceed full), and one that is not a number paints nothing.
float BlendWeight(const IChannelBlend* blend)
{
  if (!blend) return 1.0f;
  return blend->mWeight >= 1.0f ? 1.0f : blend->mWeight > 0.0f ? blend->mWeight : 0.0f;
}

// m = m followed by t.
void Append(cairo_matrix_t* m, const cairo_matrix_t& t)
{
  cairo_matrix_multiply(m, m, &t);
}

void AppendTranslate(cairo_matrix_t* m, double x, double y)
{
  cairo_matrix_t t;
  cairo_matrix_init_translate(&t, x, y);
  Append(m, t);
}

// Scale (or rotate) about (cx, cy) + pivot.
void AppendAbout(cairo_matrix_t* m, double x, double y, const cairo_matrix_t& t)
{
  AppendTranslate(m, -x, -y);
  Append(m, t);
  AppendTranslate(m, x, y);
}

bool HasSquash(int type)
{
  return type == kShapeRoundRect || type == kShapeEllipse || type == kShapeArc || type == kShapeStar ||
         type == kShapeTicks || type == kShapeHLines || type == kShapeVLines;
}

bool SquashedBeforePath(int type, bool shadowPass)
{
  if (type == kShapeEllipse || type == kShapeArc) return true;
  return shadowPass && (type == kShapeStar || type == kShapeTicks || type == kShapeHLines || type == kShapeVLines);
}

// The last k with k x spacing <= extent (negative when there is none), at most kMaxLineSteps. The
// tiny allowance keeps the step that lands on the extent itself, which the rounding of a spacing
// given in percent of the extent would otherwise push just past it.
double LastSpacingStep(double extent, double spacing)
{
  return std::min(std::floor(extent / spacing * (1 + 1e-12)), kMaxLineSteps);
}

bool AlwaysStroked(int type)
{
  return type >= kShapeLine && type <= kShapeVLines;
}

bool Finite(double v)
{
  return std::isfinite(v);
}

// A stroke width bounded to what can be seen; not a number strokes nothing.
double VisibleLineWidth(double width)
{
  return width > 0 ? std::min(width, kMaxLineWidth) : 0;
}

// A blur size in whole taps; sizes from kMaxBlurSize on give the same result.
int BlurSize(double size)
{
  return size >= kMaxBlurSize ? (int)kMaxBlurSize : size > 0 ? (int)size : 0;
}

// The arc's end angle in degrees, at most one full turn past the start: more turns cover the same
// pixels. An end more than a turn below the start keeps its angle within a turn below it, and
// cairo adds the turn as before.
double BoundedArcEnd(double start, double end)
{
  if (end - start > 360) return start + 360;
  if (start - end > 360) return start - std::fmod(start - end, 360);
  return end;
}

// The arc's ends as cairo can take them; false when an end is not a number (an animation between
// finite ends can still overflow). A start of a turn or more is first brought within one turn of
// zero, keeping the span: cairo cannot place angles that large (they lose the turn's fraction and
// trip its own checks).
bool ArcEnds(double start, double end, double* from, double* to)
{
  if (!std::isfinite(start) || !std::isfinite(end)) return false;
  if (std::fabs(start) < 360) {
    *from = start;
    *to = BoundedArcEnd(start, end);
    return true;
  }
  double span = end - start;
  if (std::isinf(span)) span = span > 0 ? 360 : 0;
  *from = std::fmod(start, 360);
  *to = BoundedArcEnd(*from, *from + span);
  return true;
}

// The part of a that lies within b; empty when they do not overlap.
IRECT Overlap(const IRECT& a, const IRECT& b)
{
  const IRECT o(std::max(a.L, b.L), std::max(a.T, b.T), std::min(a.R, b.R), std::min(a.B, b.B));
  return o.L < o.R && o.T < o.B ? o : IRECT();
}

// The part of the surface worth rendering: what meets the redrawn part of the back buffer, with the
// effects' margin. Empty without a back buffer.
IRECT RenderedPart(IGraphics* graphics, const IRECT& surfaceRect, const IRECT& drawRect)
{
  if (!graphics || !graphics->mDrawBitmap) return IRECT();
  const IRECT buffer(0, 0, graphics->mDrawBitmap->getWidth(), graphics->mDrawBitmap->getHeight());
  const IRECT redrawn = Overlap(drawRect, buffer);
  if (redrawn.Empty()) return IRECT();
  const IRECT reach(redrawn.L - kSurfaceMargin, redrawn.T - kSurfaceMargin, redrawn.R + kSurfaceMargin,
                    redrawn.B + kSurfaceMargin);
  return Overlap(surfaceRect, reach);
}

bool ImageIsFinite(const NSVGimage* image)
{
  for (const NSVGshape* shape = image ? image->shapes : nullptr; shape; shape = shape->next) {
    bool finite = Finite(shape->opacity) && Finite(shape->strokeWidth) && Finite(shape->strokeDashOffset) &&
                  Finite(shape->miterLimit);
    for (float dash : shape->strokeDashArray) finite = finite && Finite(dash);
    for (const NSVGpath* path = shape->paths; finite && path; path = path->next)
      for (int i = 0; finite && path->pts && i < 2 * path->npts; ++i) finite = Finite(path->pts[i]);
    if (!finite) return false;
  }
  return true;
}

void SetImageColor(cairo_t* cr, const NSVGpaint& paint, float opacity)
{
  const unsigned int c = paint.type == NSVG_PAINT_COLOR ? paint.color : 0;
  cairo_set_source_rgba(cr, (c & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, opacity);
}

// The image's dashes; solid when there are none or when cairo would refuse them (a negative
// length, or no length above zero).
void SetImageDashes(cairo_t* cr, const NSVGshape& shape)
{
  const int count = std::clamp((int)shape.strokeDashCount, 0, 8);
  double dashes[8];
  bool anyPositive = false, anyNegative = false;
  for (int i = 0; i < count; ++i) {
    dashes[i] = shape.strokeDashArray[i];
    anyPositive = anyPositive || dashes[i] > 0;
    anyNegative = anyNegative || !(dashes[i] >= 0);
  }
  if (count > 0 && anyPositive && !anyNegative)
    cairo_set_dash(cr, dashes, count, shape.strokeDashOffset);
  else
    cairo_set_dash(cr, nullptr, 0, 0);
}
}  // namespace

// Working values of one draw within r.
struct ISVGShape::Geometry
{
  IRECT surfaceRect;
  double w = 0, h = 0, cx = 0, cy = 0;
  double fx = 1, fy = 1;  // squash factors of the type
  double ws = 0, hs = 0;  // squashed width and height
  double S = 1;           // scale of radii and widths in absolute units
  double lineWidth = 1;
  double dx = 0, dy = 0;  // shadow offset
  double rectRadius = 0;  // corner radius of the rounded rectangle

  // Numbers too large for a double leave the shape with nothing to draw.
  bool IsFinite() const
  {
    for (double v : {w, h, fx, fy, ws, hs, S, lineWidth, dx, dy, rectRadius})
      if (!Finite(v)) return false;
    return true;
  }
};

// Appends to a context's path, checking that every point lands within the coordinates cairo can
// hold. Once one does not, the rest is skipped: such a path is not drawn.
class ISVGShape::PathPen
{
public:
  explicit PathPen(cairo_t* cr) : mCr(cr) {}

  bool InRange() const { return mInRange; }
  void MoveTo(double x, double y)
  {
    if (Check(x, y)) cairo_move_to(mCr, x, y);
  }
  void LineTo(double x, double y)
  {
    if (Check(x, y)) cairo_line_to(mCr, x, y);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
  {
    if (Check(x1, y1) && Check(x2, y2) && Check(x3, y3)) cairo_curve_to(mCr, x1, y1, x2, y2, x3, y3);
  }
  void Arc(double xc, double yc, double radius, double angle1, double angle2)
  {
    if (Check(xc - radius, yc - radius) && Check(xc + radius, yc + radius) && Check(xc - radius, yc + radius) &&
        Check(xc + radius, yc - radius))
      cairo_arc(mCr, xc, yc, radius, angle1, angle2);
  }
  void ClosePath()
  {
    if (mInRange) cairo_close_path(mCr);
  }
  // Every corner of a box in user space.
  bool Box(double x0, double y0, double x1, double y1)
  {
    return Check(x0, y0) && Check(x1, y1) && Check(x0, y1) && Check(x1, y0);
  }

private:
  bool Check(double x, double y)
  {
    if (!mInRange) return false;
    cairo_user_to_device(mCr, &x, &y);
    mInRange = std::fabs(x) <= kMaxCoordinate && std::fabs(y) <= kMaxCoordinate;
    return mInRange;
  }

  cairo_t* mCr;
  bool mInRange = true;
};

ISVGShape::Geometry ISVGShape::MakeGeometry(const IRECT& r) const
{
  Geometry g;
  g.surfaceRect = GetSurfaceRECT(r);
  g.w = r.R - r.L;
  g.h = r.B - r.T;
  g.cx = g.w / 2;
  g.cy = g.h / 2;
  double squash = 0;
  switch (mType) {
  case kShapeRoundRect: squash = mRectSquash; break;
  case kShapeEllipse: squash = mEllipseSquash; break;
  case kShapeArc: squash = mArcSquash; break;
  case kShapeStar: squash = mStarSquash; break;
  case kShapeTicks: squash = mTicksSquash; break;
  case kShapeHLines: squash = mHLinesSquash; break;
  case kShapeVLines: squash = mVLinesSquash; break;
  default: break;
  }
  g.fx = squash > 0 ? 1 - squash / 100 : 1;
  g.fy = squash < 0 ? 1 + squash / 100 : 1;
  g.ws = g.w * g.fx;
  g.hs = g.h * g.fy;
  g.S = std::sqrt(mScaleX * mScaleY);
  g.lineWidth = mAbsoluteUnits ? std::max(mLineWidth, 1.0) * g.S : std::max(mLineWidth / 100 * g.ws * 0.5, 1.0);
  g.rectRadius = mAbsoluteUnits ? mRectRadius * g.S : std::sqrt(g.w * g.h) * mRectRadius / 100 * 0.5;
  if (mAbsoluteUnits) {
    g.dx = mShadowX * mScaleX;
    g.dy = mShadowY * mScaleY;
  } else {
    g.dx = mShadowX / 100 * g.w;
    g.dy = mShadowY / 100 * g.h;
  }
  return g;
}

IRECT ISVGShape::GetSurfaceRECT(const IRECT& r) const
{
  IRECT s = r;
  if (mAbsoluteUnits && mShadowOn) {
    // Four times the offset holds the shadow and its blur; a negative offset grows the other side.
    // The offset is bounded before it becomes whole pixels, and the edges stay within an int.
    auto grow = [](double offset) {
      return Finite(offset) ? 4 * (long long)std::clamp(offset, -kMaxShadowOffset, kMaxShadowOffset) : 0;
    };
    auto moved = [](int edge, long long by) {
      return (int)std::clamp(edge + by, (long long)INT_MIN, (long long)INT_MAX);
    };
    const long long growX = grow(mShadowX * mScaleX), growY = grow(mShadowY * mScaleY);
    if (growX > 0)
      s.R = moved(s.R, growX);
    else
      s.L = moved(s.L, growX);
    if (growY > 0)
      s.B = moved(s.B, growY);
    else
      s.T = moved(s.T, growY);
  }
  return s;
}

void ISVGShape::ApplyTransform(cairo_matrix_t* m, bool absolute, double cx, double cy, double w, double h)
{
  auto pivot = [&](double px, double py, double& x, double& y) {
    x = absolute ? px * mScaleX : w * px / 100;
    y = absolute ? py * mScaleY : h * py / 100;
  };
  if (mScaleOn) {
    double px, py;
    pivot(mScalePivotX, mScalePivotY, px, py);
    const double sx = Animate(mScaleFromX, mScaleToX, mScaleAnimate, mScaleT);
    const double sy = Animate(mScaleFromY, mScaleToY, mScaleAnimate, mScaleT);
    cairo_matrix_t t;
    cairo_matrix_init_scale(&t, sx / 100, sy / 100);
    AppendAbout(m, cx + px, cy + py, t);
  }
  if (mTranslateOn) {
    const double x = Animate(mTranslateFromX, mTranslateToX, mTranslateAnimate, mTranslateT);
    const double y = Animate(mTranslateFromY, mTranslateToY, mTranslateAnimate, mTranslateT);
    if (absolute)
      AppendTranslate(m, x * mScaleX, y * mScaleY);
    else
      AppendTranslate(m, x / 100 * w, y / 100 * h);
  }
  if (mRotateOn) {
    double px, py;
    pivot(mRotatePivotX, mRotatePivotY, px, py);
    const double a = Animate(mRotateFrom, mRotateTo, mRotateAnimate, mRotateT);
    cairo_matrix_t t;
    if (mRotateKeepUpright) {
      cairo_matrix_init_rotate(&t, Radians(-a));
      AppendAbout(m, cx, cy, t);
    }
    cairo_matrix_init_rotate(&t, Radians(a));
    AppendAbout(m, cx + px, cy + py, t);
  }
}

void ISVGShape::ReleasePattern()
{
  if (mPattern) cairo_pattern_destroy(mPattern);
  mPattern = nullptr;
}

void ISVGShape::SetSource(cairo_t* cr, IChannelBlend* blend, double w, double h)
{
  const double weight = BlendWeight(blend);
  if (!mGradientOn) {
    const IColor c = AnimateColor(mColor, mColorTo, mColorAnimate, mColorT);
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A * weight / 255.0);
    return;
  }
  // A pattern from an earlier call of this draw is released before its slot is reused.
  ReleasePattern();
  mPattern = mGradientHorizontal ? cairo_pattern_create_linear(0, 0, w, 0) : cairo_pattern_create_linear(0, 0, 0, h);
  for (int i = 0; i < mGradientStops.GetSize(); ++i) {
    const ISVGGradientStop* stop = mGradientStops.Get(i);
    if (!stop) continue;
    const double position = mGradientHorizontal ? stop->position : 1 - stop->position;
    const IColor& c = stop->color;
    cairo_pattern_add_color_stop_rgba(mPattern, position, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A * weight / 255.0);
  }
  cairo_set_source(cr, mPattern);
}

void ISVGShape::TraceText(cairo_t* cr, PathPen& pen, bool shadowPass, const Geometry& g)
{
  if (!shadowPass) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_SUBPIXEL);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_RGB);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  }
  const cairo_font_slant_t slant = mFontItalic == 1   ? CAIRO_FONT_SLANT_ITALIC
                                   : mFontItalic == 2 ? CAIRO_FONT_SLANT_OBLIQUE
                                                      : CAIRO_FONT_SLANT_NORMAL;
  // The family resolves as the bitmap kit's fonts do, so both kinds of text draw with one face. A
  // null family puts the context into its error state: the shape then draws nothing.
  cairo_select_font_face(cr, LICE_ResolveFontFamily(mFontFamily), slant,
                         mFontBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // Text taller than any GUI could not be seen; cairo would still make its glyphs.
  double size = mFontSize * mScaleY;
  if (!(std::fabs(size) <= kMaxFontSize)) return;
  cairo_set_font_size(cr, size);
  const char* text = mText.Get();
  cairo_text_extents_t ea, et;
  cairo_text_extents(cr, text, &et);
  // A text wider than its box is drawn smaller to fit: a face wider than the one it stands in for
  // must not cut a reading's sign or run into the next text. A turned text runs along another side
  // of its box and keeps its size.
  auto alignedX = [&](double width) { return mHAlign == 1 ? g.cx - width / 2 : mHAlign == 2 ? g.w - width : 0; };
  const double start = alignedX(et.x_advance);
  const bool cut = start + et.x_bearing < 0 || start + et.x_bearing + et.width > g.w;
  const double needed = std::max(et.x_advance, et.x_bearing + et.width) - std::min(0.0, et.x_bearing);
  if (!mRotateOn && cut && needed > g.w && g.w > 0) {
    size *= g.w / needed;
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, text, &et);
  }
  cairo_text_extents(cr, "A", &ea);
  const double y = mVAlign == 0 ? et.height : mVAlign == 1 ? g.cy + ea.height / 2 : mVAlign == 2 ? g.h : 0;
  const double x = alignedX(shadowPass ? et.width : et.x_advance);
  // The text's ink, at its size, must lie within reach too.
  if (!pen.Box(x + et.x_bearing, y + et.y_bearing, x + et.x_bearing + et.width, y + et.y_bearing + et.height) ||
      !pen.Box(x, y - size, x + et.x_advance, y + size))
    return;
  pen.MoveTo(x, y);
  cairo_text_path(cr, text);
}

void ISVGShape::TraceShape(cairo_t* cr, PathPen& pen, bool shadowPass, const Geometry& g)
{
  switch (mType) {
  case kShapeRoundRect: TraceRoundRect(pen, shadowPass, g); break;
  case kShapeEllipse:
    pen.Arc(g.cx, g.cy, std::sqrt(g.w * g.h) * 0.5, 0, 2 * kPi);
    pen.ClosePath();
    break;
  case kShapeArc: TraceArc(pen, g); break;
  case kShapeStar: TraceStar(pen, shadowPass, g); break;
  case kShapeTriangle: TraceTriangle(pen, g); break;
  case kShapeLine:
    pen.MoveTo(g.cx, std::max(mLineLength / 100 * g.h, 1.0));
    pen.LineTo(g.cx, 0);
    break;
  case kShapeTicks: TraceTicks(pen, g); break;
  case kShapeHLines: TraceLineSet(pen, g, true); break;
  case kShapeVLines: TraceLineSet(pen, g, false); break;
  case kShapeSpline: TraceSpline(pen, g); break;
  case kShapeText: TraceText(cr, pen, shadowPass, g); break;
  case kShapePath: TracePath(cr, pen); break;
  default: break;
  }
}

// The shadow rounds every corner; the shape only the corners it is told to.
void ISVGShape::TraceRoundRect(PathPen& pen, bool shadowPass, const Geometry& g) const
{
  const double x0 = (1 - g.fx) * g.w * 0.5, y0 = (1 - g.fy) * g.h * 0.5;
  const double x1 = x0 + g.ws, y1 = y0 + g.hs;
  const double r = g.rectRadius;
  auto corner = [&](int i) { return shadowPass || mRectCorners[i] ? r : 0.0; };
  const double rtl = corner(0), rtr = corner(1), rbl = corner(2), rbr = corner(3);
  pen.Arc(x1 - rtr, y0 + rtr, rtr, -kPi / 2, 0);
  pen.Arc(x1 - rbr, y1 - rbr, rbr, 0, kPi / 2);
  pen.Arc(x0 + rbl, y1 - rbl, rbl, kPi / 2, kPi);
  pen.Arc(x0 + rtl, y0 + rtl, rtl, kPi, 3 * kPi / 2);
  pen.ClosePath();
}

// Angles count clockwise from the top.
void ISVGShape::TraceArc(PathPen& pen, const Geometry& g) const
{
  double a = 0, b = 0;
  if (ArcEnds(Animate(mArcStart, mArcStartTo, mArcAnimate, mArcT), Animate(mArcEnd, mArcEndTo, mArcAnimate, mArcT), &a,
              &b))
    pen.Arc(g.cx, g.cy, std::sqrt(g.w * g.h) * 0.5, Radians(a - 90), Radians(b - 90));
  if (mArcClose != 0) pen.ClosePath();
}

// Degrees from one point of the star to the next: at least one point in the shadow, at most 120 in
// either pass; the shape draws three points when told fewer than four.
double ISVGShape::StarStep(bool shadowPass) const
{
  const double shadowPoints = mStarPoints >= 1 ? mStarPoints : 1;
  if (shadowPass) return std::max(360 / shadowPoints, kMinStarStep);
  return mStarPoints > 3 ? std::max(360 / mStarPoints, kMinStarStep) : 120;
}

// Each step runs from an outer point through an inner one to the next outer one, in straight lines
// or, rounded, in two curves.
void ISVGShape::TraceStar(PathPen& pen, bool shadowPass, const Geometry& g) const
{
  const double rx = std::max(g.ws / 2, 1.0), ry = std::max(g.hs / 2, 1.0);
  const double k = 1 - mStarInner / 100;
  const double ix = std::max(g.ws / 2 * k, 1.0), iy = std::max(g.hs / 2 * k, 1.0);
  const double step = StarStep(shadowPass);
  struct Point
  {
    double x, y;
  };
  auto at = [&](double degrees, double radiusX, double radiusY) {
    return Point{g.cx + radiusX * std::cos(Radians(degrees)), g.cy + radiusY * std::sin(Radians(degrees))};
  };
  for (double a = 0; a < 360; a += step) {
    const Point p1 = at(a + 90, rx, ry), p2 = at(a + step / 2 + 90, ix, iy), p3 = at(a + step + 90, rx, ry);
    if (!mStarRounded) {
      pen.LineTo(p1.x, p1.y);
      pen.LineTo(p2.x, p2.y);
      pen.LineTo(p3.x, p3.y);
      continue;
    }
    pen.CurveTo(p1.x + (p2.x - p1.x) / 8, p1.y + (p2.y - p1.y) / 8, p2.x - (p3.x - p1.x) / 8, p2.y - (p3.y - p1.y) / 8,
                p2.x, p2.y);
    pen.CurveTo(p2.x + (p3.x - p1.x) / 8, p2.y + (p3.y - p1.y) / 8, p3.x - (p3.x - p2.x) / 8, p3.y - (p3.y - p2.y) / 8,
                p3.x, p3.y);
  }
  pen.ClosePath();
}

// Apex at the top centre, base at the given share of the height.
void ISVGShape::TraceTriangle(PathPen& pen, const Geometry& g) const
{
  const double b = std::max(mTriWidth / 100 * g.cx, 1.0), height = std::max(mTriHeight / 100 * g.h, 1.0);
  pen.MoveTo(g.cx - b, height);
  pen.LineTo(g.cx, 0);
  pen.LineTo(g.cx + b, height);
  pen.ClosePath();
}

// Radial strokes from the outer to the inner ring, evenly from the start angle to the end angle.
void ISVGShape::TraceTicks(PathPen& pen, const Geometry& g) const
{
  const double a0 = Animate(mTicksStart, mTicksStartTo, mTicksAnimate, mTicksT);
  const double a1 = Animate(mTicksEnd, mTicksEndTo, mTicksAnimate, mTicksT);
  const double n = std::clamp(mTicksCount, 1.0, kMaxTickSteps);
  const double step = (a1 - a0) / n;
  const double outerX = std::max(g.ws / 2 * (1 - mTicksOuter / 100), 1.0);
  const double outerY = std::max(g.hs / 2 * (1 - mTicksOuter / 100), 1.0);
  const double innerX = std::max(g.ws / 2 * (1 - mTicksInner / 100), 1.0);
  const double innerY = std::max(g.hs / 2 * (1 - mTicksInner / 100), 1.0);
  // Tick i lies at a0 + i x step, so n steps give floor(n) + 1 ticks up to a1. They are
  // counted rather than found by summing steps, whose rounding could pass a1 and drop the last
  // tick. An empty range (step 0) gives one tick, an end below the start none.
  const double ticks = step > 0 ? std::floor(n) + 1 : (a0 <= a1 ? 1 : 0);
  for (double i = 0; i < ticks; ++i) {
    const double t = Radians(a0 + i * step - 90);
    pen.MoveTo(g.cx + outerX * std::cos(t), g.cy + outerY * std::sin(t));
    pen.LineTo(g.cx + innerX * std::cos(t), g.cy + innerY * std::sin(t));
  }
}

// Parallel lines through the centre and at each spacing from it, on one side or both: horizontal
// lines stack downwards (and upwards), vertical ones to the right (and left).
void ISVGShape::TraceLineSet(PathPen& pen, const Geometry& g, bool horizontal) const
{
  const double length = horizontal ? mHLinesLength : mVLinesLength;
  const double spacing = horizontal ? mHLinesSpacing : mVLinesSpacing;
  const bool oneSided = horizontal ? mHLinesOneSided : mVLinesOneSided;
  const double L = std::max(length / 100 * (horizontal ? g.ws : g.hs) / 2, 1.0);
  const double extent = (horizontal ? g.hs : g.ws) / 2;
  const double D = std::max(spacing / 100 * extent, 1.0);
  const double last = LastSpacingStep(extent, D);
  auto line = [&](double offset) {
    if (horizontal) {
      pen.MoveTo(g.cx - L, g.cy + offset);
      pen.LineTo(g.cx + L, g.cy + offset);
    } else {
      pen.MoveTo(g.cx + offset, g.cy - L);
      pen.LineTo(g.cx + offset, g.cy + L);
    }
  };
  for (double k = 0; k <= last; ++k) line(k * D);
  for (double k = 1; !oneSided && k <= last; ++k) line(-k * D);
}

// Knot coordinates run over 256 steps of the box's size, 128 at the origin. Each knot is joined to
// the next by a curve through their handles, and the last to the first when the spline is closed.
void ISVGShape::TraceSpline(PathPen& pen, const Geometry& g) const
{
  const int n = mSplineKnots.GetSize();
  if (n < 2) return;
  auto X = [&](double c) { return (c - 128) / 256 * g.w; };
  auto Y = [&](double c) { return (c - 128) / 256 * g.h; };
  auto curve = [&](const ISVGSplineKnot& from, const ISVGSplineKnot& to) {
    pen.CurveTo(X(from.outX), Y(from.outY), X(to.inX), Y(to.inY), X(to.x), Y(to.y));
  };
  const ISVGSplineKnot& first = *mSplineKnots.Get(0);
  pen.MoveTo(X(first.x), Y(first.y));
  for (int i = 0; i + 1 < n; ++i) curve(*mSplineKnots.Get(i), *mSplineKnots.Get(i + 1));
  if (mSplineClosed) curve(*mSplineKnots.Get(n - 1), first);
}

// The path's elements scaled to the box, drawn finely with the nonzero fill rule and, when asked,
// dashed.
void ISVGShape::TracePath(cairo_t* cr, PathPen& pen) const
{
  cairo_new_path(cr);
  const ISVGPathElement* elements = mPath.Get();
  for (int i = 0; i < mPath.GetSize(); ++i) {
    const ISVGPathElement& e = elements[i];
    switch (e.op) {
    case ISVGPathElement::kMoveTo: pen.MoveTo(e.x1 * mScaleX, e.y1 * mScaleY); break;
    case ISVGPathElement::kLineTo: pen.LineTo(e.x1 * mScaleX, e.y1 * mScaleY); break;
    case ISVGPathElement::kCurveTo:
      pen.CurveTo(e.x1 * mScaleX, e.y1 * mScaleY, e.x2 * mScaleX, e.y2 * mScaleY, e.x3 * mScaleX, e.y3 * mScaleY);
      break;
    case ISVGPathElement::kClose: pen.ClosePath(); break;
    default: break;
    }
  }
  cairo_set_tolerance(cr, 0.1);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // cairo refuses a dash of length 0 and would then draw nothing at all.
  if (mDash && mDashLength > 0) cairo_set_dash(cr, &mDashLength, 1, 0);
}

bool ISVGShape::AppendPassPath(cairo_t* cr, bool shadowPass, const IRECT& r, IChannelBlend* blend)
{
  if (mType < kShapeRoundRect || mType > kShapeParsedImage || mType == kShapeIText) return false;
  if (mType == kShapeParsedImage && shadowPass) return false;
  const Geometry g = MakeGeometry(r);

  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  if (SquashedBeforePath(mType, shadowPass)) {
    cairo_matrix_t squash;
    cairo_matrix_init_scale(&squash, g.fx, g.fy);
    AppendAbout(&m, g.cx, g.cy, squash);
  }
  const bool squashed = HasSquash(mType);
  ApplyTransform(&m, mAbsoluteUnits, g.cx, g.cy, squashed ? g.ws : g.w, squashed ? g.hs : g.h);
  if (shadowPass) AppendTranslate(&m, g.dx, g.dy);

  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_set_matrix(cr, &m);
  PathPen pen(cr);
  if (mType == kShapeParsedImage)
    DrawParsedImage(cr, mParsedImage, blend, g.w, g.h, 0, 0);
  else
    TraceShape(cr, pen, shadowPass, g);
  cairo_set_matrix(cr, &saved);
  // A path that reaches beyond what cairo can hold is dropped whole.
  if (!pen.InRange()) cairo_new_path(cr);
  return mType != kShapeParsedImage && pen.InRange();
}

void ISVGShape::FillOrStroke(cairo_t* cr, const Geometry& g)
{
  if (mFilled && !AlwaysStroked(mType)) {
    cairo_fill(cr);
    return;
  }
  cairo_set_line_width(cr, VisibleLineWidth(g.lineWidth));
  if (mLineCap >= 0 && mLineCap <= 2) cairo_set_line_cap(cr, (cairo_line_cap_t)mLineCap);
  if (mLineJoin >= 0 && mLineJoin <= 2) cairo_set_line_join(cr, (cairo_line_join_t)mLineJoin);
  cairo_stroke(cr);
}

void ISVGShape::DrawPass(cairo_t* cr, cairo_surface_t* surface, bool shadowPass, const IRECT& r, IChannelBlend* blend)
{
  if (shadowPass && mType == kShapeParsedImage) return;
  const Geometry g = MakeGeometry(r);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (mType != kShapeParsedImage) {
    if (shadowPass)
      cairo_set_source_rgba(cr, mShadowColor.R / 255.0, mShadowColor.G / 255.0, mShadowColor.B / 255.0,
                            mShadowOpacity / 100);
    else
      SetSource(cr, blend, g.ws, g.hs);
    cairo_new_sub_path(cr);
  }
  if (AppendPassPath(cr, shadowPass, r, blend)) FillOrStroke(cr, g);
  if (shadowPass && mShadowBlurOn && mShadowBlur > 0) {
    const int band = std::max(g.surfaceRect.W(), g.surfaceRect.H());
    BlurSurface(surface, band, BlurSize(mShadowBlur * 0.5));
  }
}

void ISVGShape::DrawBitmapText(IGraphics* graphics, IRECT r, IChannelBlend* blend)
{
  const float weight = BlendWeight(blend);
  IColor c = AnimateColor(mColor, mColorTo, mColorAnimate, mColorT);
  c.A = (int)((float)c.A * weight);
  mIText.mColor = c;
  // The kit renders each glyph as a bitmap of the font's size: beyond the bound a glyph would take
  // megabytes and a long time to make, for text taller than any GUI.
  if (graphics && mIText.mSize <= kMaxBitmapFontSize) graphics->DrawIText(&mIText, mText.Get(), &r, false);
}

bool ISVGShape::Draw(IGraphics* graphics, IRECT r, IChannelBlend* blend)
{
  if (!mVisible) return true;
  // Other types draw nothing; an empty surface would change nothing either.
  if (mType < kShapeRoundRect || mType > kShapeParsedImage) return true;
  if (!NumbersAreFinite()) return true;
  if (mType == kShapeIText) {
    DrawBitmapText(graphics, r, blend);
    return true;
  }

  // An empty control, or a shape whose numbers overflow, has nothing to draw.
  if (r.W() <= 0 || r.H() <= 0 || !MakeGeometry(r).IsFinite()) return true;
  // Only the part that can be copied into the back buffer is rendered.
  const IRECT whole = GetSurfaceRECT(r);
  IRECT surfaceRect = RenderedPart(graphics, whole, graphics ? graphics->mDrawRECT : IRECT());
  if (surfaceRect.W() <= 0 || surfaceRect.H() <= 0) return true;  // no pixels to draw into

  // A kept rendering covers the part a redraw of the whole back buffer renders, so a partial
  // redraw blends exactly the pixels a full one does.
  ShapeRenderCache& cache = graphics->ShapeCache();
  const IRECT buffer(0, 0, graphics->mDrawBitmap->getWidth(), graphics->mDrawBitmap->getHeight());
  const IRECT keptRect = RenderedPart(graphics, whole, buffer);
  std::string& key = cache.KeyBuffer();
  key.clear();
  if (cache.Budget() == 0 || !AppendDrawKey(key, r, keptRect, BlendWeight(blend))) {
    if (cairo_surface_t* surface = Render(r, surfaceRect, blend)) {
      BlendConverted(graphics, surface, &surfaceRect);
      cairo_surface_destroy(surface);
    }
    return true;
  }
  surfaceRect = keptRect;
  if (cairo_surface_t* kept = cache.Find(key)) {
    BlendConverted(graphics, kept, &surfaceRect);
    return true;
  }
  cairo_surface_t* surface = Render(r, surfaceRect, blend);
  if (!surface) return true;
  BlendConverted(graphics, surface, &surfaceRect);
  cache.Insert(key, surface);
  return true;
}

cairo_surface_t* ISVGShape::Render(const IRECT& r, const IRECT& surfaceRect, IChannelBlend* blend)
{
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surfaceRect.W(), surfaceRect.H());
  // Path coordinates stay relative to r's top left corner, wherever the surface starts.
  cairo_surface_set_device_offset(surface, r.L - surfaceRect.L, r.T - surfaceRect.T);
  cairo_t* cr = cairo_create(surface);

  if (mShadowOn) DrawPass(cr, surface, true, r, blend);
  DrawPass(cr, surface, false, r, blend);
  ReleasePattern();
  ApplyEffects(surface, surfaceRect);
  cairo_destroy(cr);
  if (!ConvertForBackBuffer(surface, mEmboss != 0 || mEdge != 0)) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

bool ISVGShape::NumbersAreFinite() const
{
  // Every number of the record but the arc's close flag, where not-a-number means closed.
  for (double v : Numbers())
    if (!Finite(v)) return false;
  // The lists count only for the types (and the paint) that read them.
  for (int i = 0; mGradientOn && i < mGradientStops.GetSize(); ++i) {
    const ISVGGradientStop* stop = mGradientStops.Get(i);
    if (stop && !Finite(stop->position)) return false;
  }
  for (int i = 0; mType == kShapeSpline && i < mSplineKnots.GetSize(); ++i) {
    const ISVGSplineKnot* k = mSplineKnots.Get(i);
    if (k && !(Finite(k->inX) && Finite(k->inY) && Finite(k->x) && Finite(k->y) && Finite(k->outX) && Finite(k->outY)))
      return false;
  }
  const ISVGPathElement* elements = mPath.Get();
  for (int i = 0; mType == kShapePath && i < mPath.GetSize(); ++i) {
    const ISVGPathElement& e = elements[i];
    if (!(Finite(e.x1) && Finite(e.y1) && Finite(e.x2) && Finite(e.y2) && Finite(e.x3) && Finite(e.y3))) return false;
  }
  return mType != kShapeParsedImage || ImageIsFinite(mParsedImage);
}

void ISVGShape::ApplyEffects(cairo_surface_t* surface, IRECT surfaceRect)
{
  if (!mEffectsOn) return;
  if (mBlur > 0)
    BlurSurface(surface, std::max(surfaceRect.W(), surfaceRect.H()),
                BlurSize(mBlur * std::sqrt(mScaleX * mScaleY) * 0.5));
  if (mEmboss != 0) EmbossSurface(surface, mEmboss);
  if (mEdge != 0) EdgeSurface(surface, mEdge);
}

void ISVGShape::DrawParsedImage(cairo_t* cr, NSVGimage* image, IChannelBlend* blend, double w, double h, double ox,
                                double oy)
{
  if (!image) return;
  // Widths follow the geometric mean of the two scales, as every other width does.
  const float widthScale = (float)std::sqrt(mScaleX * mScaleY);
  for (NSVGshape* shape = image->shapes; shape; shape = shape->next) {
    if (!(shape->flags & NSVG_FLAGS_VISIBLE)) continue;
    cairo_new_path(cr);
    PathPen pen(cr);
    for (NSVGpath* path = shape->paths; path; path = path->next) {
      if (!path->pts || path->npts < 1) continue;
      auto X = [&](int i) { return path->pts[2 * i] * mScaleX + ox; };
      auto Y = [&](int i) { return path->pts[2 * i + 1] * mScaleY + oy; };
      pen.MoveTo(X(0), Y(0));
      for (int i = 1; i + 2 < path->npts; i += 3) pen.CurveTo(X(i), Y(i), X(i + 1), Y(i + 1), X(i + 2), Y(i + 2));
      if (path->closed) pen.ClosePath();
    }
    if (!pen.InRange()) {
      cairo_new_path(cr);
      continue;
    }
    const bool stroked = shape->stroke.type != NSVG_PAINT_NONE;
    if (shape->fill.type != NSVG_PAINT_NONE) {
      cairo_set_fill_rule(cr, shape->fillRule == NSVG_FILLRULE_EVENODD ? CAIRO_FILL_RULE_EVEN_ODD
                                                                       : CAIRO_FILL_RULE_WINDING);
      if (mUseImageColors)
        SetImageColor(cr, shape->fill, shape->opacity);
      else
        SetSource(cr, blend, w, h);
      stroked ? cairo_fill_preserve(cr) : cairo_fill(cr);
      ReleasePattern();
    }
    if (stroked) {
      cairo_set_line_width(cr, VisibleLineWidth(shape->strokeWidth * widthScale));
      cairo_set_miter_limit(cr, shape->miterLimit * widthScale);
      if (shape->strokeLineCap >= 0 && shape->strokeLineCap <= 2)
        cairo_set_line_cap(cr, (cairo_line_cap_t)shape->strokeLineCap);
      if (shape->strokeLineJoin >= 0 && shape->strokeLineJoin <= 2)
        cairo_set_line_join(cr, (cairo_line_join_t)shape->strokeLineJoin);
      SetImageDashes(cr, *shape);
      if (mUseImageColors)
        SetImageColor(cr, shape->stroke, shape->opacity);
      else
        SetSource(cr, blend, w, h);
      cairo_stroke(cr);
      ReleasePattern();
    }
  }
}

void ISVGShape::Composite(IGraphics* graphics, cairo_surface_t* surface, IRECT* surfaceRect, IChannelBlend*,
                          bool keepPremultiplied)
{
  if (ConvertForBackBuffer(surface, keepPremultiplied)) BlendConverted(graphics, surface, surfaceRect);
}

bool ISVGShape::ConvertForBackBuffer(cairo_surface_t* surface, bool keepPremultiplied)
{
  // A failed or empty surface has no pixels to hand over.
  return ConvertSurfaceToKitOrder(surface, keepPremultiplied);
}

void ISVGShape::BlendConverted(IGraphics* graphics, cairo_surface_t* surface, IRECT* surfaceRect)
{
  if (!graphics || !surfaceRect) return;
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int span = cairo_image_surface_get_stride(surface) / 4;
  LICE_WrapperBitmap wrapper(reinterpret_cast<LICE_pixel*>(cairo_image_surface_get_data(surface)), width, height, span,
                             false);
  IBitmap bitmap(width, height, &wrapper, 1, false);
  graphics->DrawBitmapFrame(&bitmap, surfaceRect, 1, nullptr);
}
