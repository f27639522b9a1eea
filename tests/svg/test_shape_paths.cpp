// Geometry of every shape type, read back from cairo as paths (no pixels).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/ISVGShape.h"

namespace {
// cairo keeps path points in fixed point with 8 fractional bits.
constexpr double kTol = 0.01;

struct Element
{
  cairo_path_data_type_t type;
  std::vector<std::pair<double, double>> points;
  double X() const { return points.back().first; }
  double Y() const { return points.back().second; }
};

// A scratch context for building paths; paths are read back in surface coordinates.
class PathProbe
{
public:
  PathProbe() : mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4)), mCr(cairo_create(mSurface)) {}
  ~PathProbe()
  {
    cairo_destroy(mCr);
    cairo_surface_destroy(mSurface);
  }

  std::vector<Element> Trace(ISVGShape& shape, bool shadowPass, IRECT r = IRECT(0, 0, 100, 100))
  {
    cairo_new_path(mCr);
    shape.AppendPassPath(mCr, shadowPass, r, nullptr);
    std::vector<Element> elements;
    cairo_path_t* path = cairo_copy_path(mCr);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      Element e{path->data[i].header.type, {}};
      for (int p = 1; p < path->data[i].header.length; ++p)
        e.points.emplace_back(path->data[i + p].point.x, path->data[i + p].point.y);
      elements.push_back(e);
    }
    cairo_path_destroy(path);
    return elements;
  }

  // Extents of the path built for one pass: x1, y1, x2, y2.
  std::vector<double> Extents(ISVGShape& shape, bool shadowPass, IRECT r = IRECT(0, 0, 100, 100))
  {
    cairo_new_path(mCr);
    shape.AppendPassPath(mCr, shadowPass, r, nullptr);
    double x1, y1, x2, y2;
    cairo_path_extents(mCr, &x1, &y1, &x2, &y2);
    return {x1, y1, x2, y2};
  }

  cairo_t* Cr() { return mCr; }

private:
  cairo_surface_t* mSurface;
  cairo_t* mCr;
};

int Count(const std::vector<Element>& path, cairo_path_data_type_t type)
{
  int n = 0;
  for (const Element& e : path) n += e.type == type;
  return n;
}

void ExpectExtents(const std::vector<double>& actual, double x1, double y1, double x2, double y2, const char* what)
{
  ASSERT_EQ(actual.size(), 4u);
  EXPECT_NEAR(actual[0], x1, kTol) << what;
  EXPECT_NEAR(actual[1], y1, kTol) << what;
  EXPECT_NEAR(actual[2], x2, kTol) << what;
  EXPECT_NEAR(actual[3], y2, kTol) << what;
}

double Degrees(double x, double y, double cx, double cy)
{
  return std::atan2(x - cx, cy - y) * 180 / M_PI;
}
}  // namespace

TEST(ShapePaths, DefaultTicksAre46LinesEvery8Degrees)
{
  PathProbe probe;
  ISVGShape s;
  s.mType = kShapeTicks;
  const auto path = probe.Trace(s, false);
  ASSERT_EQ(Count(path, CAIRO_PATH_MOVE_TO), 46);
  for (int i = 0; i < 46; ++i) {
    const Element& outer = path[2 * i];
    const Element& inner = path[2 * i + 1];
    ASSERT_EQ(outer.type, CAIRO_PATH_MOVE_TO);
    ASSERT_EQ(inner.type, CAIRO_PATH_LINE_TO);
    EXPECT_NEAR(std::hypot(outer.X() - 50, outer.Y() - 50), 50, kTol);  // from the edge
    EXPECT_NEAR(std::hypot(inner.X() - 50, inner.Y() - 50), 1, kTol);   // to one pixel from the centre
    const double expected = std::remainder(8.0 * i, 360.0);
    EXPECT_NEAR(std::remainder(Degrees(outer.X(), outer.Y(), 50, 50) - expected, 360.0), 0, kTol) << i;
  }
}

TEST(ShapePaths, TickRangesAreBounded)
{
  PathProbe probe;
  struct Case
  {
    double start, end, count;
    int ticks;
  };
  const Case cases[] = {
      {30, 30, 45, 1},  // empty range: one tick, no endless loop
      {90, 30, 45, 0},  // end below start: none
      {0, 90, 0, 2},    // count below 1 counts as 1
      {0, 90, 3, 4},
      {0, 100, 2.5, 3},  // 0, 40, 80
      // Summing the steps would pass the end by rounding and lose the last tick.
      {-135, 135, 13, 14},
      {0, 270, 11, 12},
  };
  for (const Case& c : cases) {
    ISVGShape s;
    s.mType = kShapeTicks;
    s.mTicksStart = c.start;
    s.mTicksEnd = c.end;
    s.mTicksCount = c.count;
    const auto path = probe.Trace(s, false);
    EXPECT_EQ(Count(path, CAIRO_PATH_MOVE_TO), c.ticks) << c.start << ".." << c.end;
    if (c.ticks > 1 && c.count == std::floor(c.count))  // the last tick lies at the end angle
    {
      const Element& last = path[path.size() - 2];
      EXPECT_NEAR(std::remainder(Degrees(last.X(), last.Y(), 50, 50) - c.end, 360.0), 0, kTol)
          << c.start << ".." << c.end;
    }
  }

  // Animated: both angles move towards their targets; at t = 1 the range is 0..0.
  ISVGShape s;
  s.mType = kShapeTicks;
  s.mTicksAnimate = true;
  s.mTicksT = 1.0;
  EXPECT_EQ(Count(probe.Trace(s, false), CAIRO_PATH_MOVE_TO), 1);
}

TEST(ShapePaths, StarPointsInBothPasses)
{
  PathProbe probe;
  // Straight star: three lines per point; cairo drops each line to the point it is at (a point's
  // end is the next one's start), leaving a start and two lines per point.
  struct Case
  {
    double points;
    int mainPoints, shadowPoints;
  };
  const Case cases[] = {
      {2, 3, 2}, {3, 3, 3},  {5, 5, 5}, {120, 120, 120}, {1000, 120, 120},  // both passes stop at 3 degrees
      {0, 3, 1}, {-4, 3, 1},                                                // no division by zero, no endless loop
  };
  for (const Case& c : cases) {
    ISVGShape s;
    s.mType = kShapeStar;
    s.mStarRounded = false;
    s.mStarPoints = c.points;
    const auto main = probe.Trace(s, false);
    const auto shadow = probe.Trace(s, true);
    EXPECT_EQ(2 * c.mainPoints + 1, Count(main, CAIRO_PATH_LINE_TO) + Count(main, CAIRO_PATH_MOVE_TO)) << c.points;
    EXPECT_EQ(2 * c.shadowPoints + 1, Count(shadow, CAIRO_PATH_LINE_TO) + Count(shadow, CAIRO_PATH_MOVE_TO))
        << c.points;
  }

  // The first point lies at the bottom centre; rounded points are two curves each.
  ISVGShape s;
  s.mType = kShapeStar;
  s.mStarRounded = false;
  const auto straight = probe.Trace(s, false);
  EXPECT_NEAR(straight[0].X(), 50, kTol);
  EXPECT_NEAR(straight[0].Y(), 100, kTol);
  s.mStarRounded = true;
  EXPECT_EQ(Count(probe.Trace(s, false), CAIRO_PATH_CURVE_TO), 16);
}

TEST(ShapePaths, SquashOncePerMainPassTwiceInTheShadowOfLineTypes)
{
  PathProbe probe;
  // Ellipse: the squash pre-transform narrows it in both passes.
  ISVGShape ellipse;
  ellipse.mType = kShapeEllipse;
  ellipse.mEllipseSquash = 50;
  ExpectExtents(probe.Extents(ellipse, false), 25, 0, 75, 100, "ellipse");
  ExpectExtents(probe.Extents(ellipse, true), 25, 0, 75, 100, "ellipse shadow");
  ellipse.mEllipseSquash = -50;
  ExpectExtents(probe.Extents(ellipse, false), 0, 25, 100, 75, "ellipse lowered");

  // Star: squashed dimensions in the main pass; pre-transform on top in the shadow pass.
  ISVGShape star;
  star.mType = kShapeStar;
  star.mStarRounded = false;
  star.mStarPoints = 4;
  star.mStarSquash = 50;
  const auto main = probe.Extents(star, false);
  const auto shadow = probe.Extents(star, true);
  EXPECT_NEAR(main[2] - main[0], 50, kTol);
  EXPECT_NEAR(shadow[2] - shadow[0], 25, kTol);
  EXPECT_NEAR(main[3] - main[1], 100, kTol);

  // Rounded rectangle: squashed and centred, no pre-transform.
  ISVGShape rect;
  rect.mType = kShapeRoundRect;
  rect.mRectSquash = -20;
  ExpectExtents(probe.Extents(rect, false), 0, 10, 100, 90, "rect");
  ExpectExtents(probe.Extents(rect, true), 0, 10, 100, 90, "rect shadow");
}

TEST(ShapePaths, LineLadders)
{
  PathProbe probe;
  auto ys = [](const std::vector<Element>& path) {
    std::vector<double> out;
    for (const Element& e : path)
      if (e.type == CAIRO_PATH_MOVE_TO) out.push_back(e.Y());
    return out;
  };
  ISVGShape h;
  h.mType = kShapeHLines;
  h.mHLinesOneSided = true;
  h.mHLinesSquash = -50;  // squashed rectangle is 50 high, centred
  EXPECT_EQ(ys(probe.Trace(h, false)), (std::vector<double>{50, 75}));

  h.mHLinesOneSided = false;
  h.mHLinesSquash = 0;
  h.mHLinesSpacing = 50;
  h.mHLinesLength = 40;
  const auto both = probe.Trace(h, false);
  EXPECT_EQ(ys(both), (std::vector<double>{50, 75, 100, 25, 0}));
  EXPECT_NEAR(both[0].X(), 30, kTol);  // half length 40 % of 100 / 2
  EXPECT_NEAR(both[1].X(), 70, kTol);

  // Spacing 10 % of a half height of 10.5: eleven lines, the last on the edge, where summing the
  // rounded spacing would stop one short.
  h.mHLinesOneSided = true;
  h.mHLinesSpacing = 10;
  const auto ladder = ys(probe.Trace(h, false, IRECT(0, 0, 100, 21)));
  ASSERT_EQ(ladder.size(), 11u);
  EXPECT_NEAR(ladder.back(), 21, kTol);

  ISVGShape v;
  v.mType = kShapeVLines;
  v.mVLinesOneSided = true;
  v.mVLinesSpacing = 100;
  const auto vertical = probe.Trace(v, false);
  ASSERT_EQ(Count(vertical, CAIRO_PATH_MOVE_TO), 2);
  EXPECT_NEAR(vertical[0].X(), 50, kTol);
  EXPECT_NEAR(vertical[2].X(), 100, kTol);
  EXPECT_NEAR(vertical[0].Y(), 0, kTol);
  EXPECT_NEAR(vertical[1].Y(), 100, kTol);
  v.mVLinesOneSided = false;
  v.mVLinesSpacing = 10;
  const auto twoSided = probe.Trace(v, false, IRECT(0, 0, 21, 100));
  ASSERT_EQ(Count(twoSided, CAIRO_PATH_MOVE_TO), 21);
  EXPECT_NEAR(twoSided[20].X(), 21, kTol);  // the last line to the right lies on the edge
  EXPECT_NEAR(twoSided.back().X(), 0, kTol);
}

TEST(ShapePaths, ArcTriangleAndLineGeometry)
{
  PathProbe probe;
  ISVGShape arc;
  arc.mType = kShapeArc;
  arc.mArcStart = 0;
  arc.mArcEnd = 90;
  auto path = probe.Trace(arc, false, IRECT(0, 0, 100, 64));  // radius sqrt(100 x 64) / 2 = 40
  ASSERT_GE(path.size(), 3u);
  EXPECT_NEAR(path.front().X(), 50, kTol);  // top
  EXPECT_NEAR(path.front().Y(), 32 - 40, kTol);
  EXPECT_EQ(path[path.size() - 2].type, CAIRO_PATH_CLOSE_PATH);
  const Element& end = path[path.size() - 3];  // right
  EXPECT_NEAR(end.X(), 90, kTol);
  EXPECT_NEAR(end.Y(), 32, kTol);
  arc.mArcClose = 0;
  EXPECT_EQ(Count(probe.Trace(arc, false), CAIRO_PATH_CLOSE_PATH), 0);
  arc.mArcClose = NAN;
  EXPECT_EQ(Count(probe.Trace(arc, false), CAIRO_PATH_CLOSE_PATH), 1);

  // Animated angles: at t = 0.5 from 0..90 towards 90..270 the arc runs 45..180.
  arc.mArcAnimate = true;
  arc.mArcStartTo = 90;
  arc.mArcEndTo = 270;
  arc.mArcT = 0.5;
  path = probe.Trace(arc, false);
  EXPECT_NEAR(Degrees(path.front().X(), path.front().Y(), 50, 50), 45, kTol);

  ISVGShape tri;
  tri.mType = kShapeTriangle;
  tri.mTriWidth = 50;
  tri.mTriHeight = 80;
  path = probe.Trace(tri, false);
  ASSERT_EQ(path.size(), 5u);  // move, 2 lines, close, and cairo's move back to the start
  EXPECT_EQ(path[0].points[0], std::make_pair(25.0, 80.0));
  EXPECT_EQ(path[1].points[0], std::make_pair(50.0, 0.0));
  EXPECT_EQ(path[2].points[0], std::make_pair(75.0, 80.0));

  ISVGShape line;
  line.mType = kShapeLine;
  line.mLineLength = 0;  // at least one pixel
  path = probe.Trace(line, false);
  EXPECT_EQ(path[0].points[0], std::make_pair(50.0, 1.0));
  EXPECT_EQ(path[1].points[0], std::make_pair(50.0, 0.0));
}

TEST(ShapePaths, CornerFlagsRoundOnlyTheirCornersButTheShadowRoundsAll)
{
  PathProbe probe;
  auto hasPoint = [](const std::vector<Element>& path, double x, double y) {
    for (const Element& e : path)
      for (auto p : e.points)
        if (std::fabs(p.first - x) < kTol && std::fabs(p.second - y) < kTol) return true;
    return false;
  };
  ISVGShape s;
  s.mType = kShapeRoundRect;
  s.mRectRadius = 20;  // 20 % of half of sqrt(100 x 100): 10 pixels
  s.mRectCorners[0] = s.mRectCorners[1] = s.mRectCorners[3] = false;
  const auto main = probe.Trace(s, false);
  EXPECT_EQ(Count(main, CAIRO_PATH_CURVE_TO), 1);
  EXPECT_TRUE(hasPoint(main, 0, 0) && hasPoint(main, 100, 0) && hasPoint(main, 100, 100));
  EXPECT_FALSE(hasPoint(main, 0, 100));
  EXPECT_TRUE(hasPoint(main, 0, 90) && hasPoint(main, 10, 100));

  const auto shadow = probe.Trace(s, true);
  EXPECT_EQ(Count(shadow, CAIRO_PATH_CURVE_TO), 4);
  EXPECT_FALSE(hasPoint(shadow, 0, 0) || hasPoint(shadow, 100, 100));

  ISVGShape plain;
  plain.mType = kShapeRoundRect;
  const auto square = probe.Trace(plain, false);
  EXPECT_EQ(Count(square, CAIRO_PATH_CURVE_TO), 0);
  EXPECT_TRUE(hasPoint(square, 0, 0) && hasPoint(square, 100, 0) && hasPoint(square, 100, 100) &&
              hasPoint(square, 0, 100));

  // Absolute radius: pixels times the geometric mean of the scales.
  plain.mAbsoluteUnits = true;
  plain.mRectRadius = 5;
  plain.mScaleX = 4;
  plain.mScaleY = 1;
  EXPECT_TRUE(hasPoint(probe.Trace(plain, false), 0, 10));
}

TEST(ShapePaths, ScaleThenMoveThenRotate)
{
  PathProbe probe;
  ISVGShape s;
  s.mType = kShapeRoundRect;
  s.mScaleOn = true;
  s.mScaleFromX = s.mScaleFromY = 50;
  ExpectExtents(probe.Extents(s, false), 25, 25, 75, 75, "scale");
  s.mTranslateOn = true;
  s.mTranslateFromX = 10;  // a move is not scaled
  s.mTranslateFromY = 0;
  ExpectExtents(probe.Extents(s, false), 35, 25, 85, 75, "scale, move");
  s.mRotateOn = true;
  s.mRotateFrom = 90;  // clockwise about the centre, after the move
  ExpectExtents(probe.Extents(s, false), 25, 35, 75, 85, "scale, move, rotate");
  s.mRotateKeepUpright = true;  // orbits the pivot without turning: same box for a square
  s.mRotatePivotX = 10;
  ExpectExtents(probe.Extents(s, false), 45, 15, 95, 65, "upright about a pivot");

  // Animated scale about a pivot, in absolute units (pixels times scale).
  ISVGShape a;
  a.mType = kShapeRoundRect;
  a.mAbsoluteUnits = true;
  a.mScaleX = a.mScaleY = 2;
  a.mScaleOn = true;
  a.mScaleAnimate = true;
  a.mScaleFromX = a.mScaleFromY = 100;
  a.mScaleToX = a.mScaleToY = 0;
  a.mScaleT = 0.5;
  a.mScalePivotX = -25;  // pixel -50 from the centre: the left edge stays
  ExpectExtents(probe.Extents(a, false), 0, 25, 50, 75, "animated scale about pivot");

  // The shadow is offset after the shape's transform.
  s.mShadowX = 10;
  s.mShadowY = -5;
  const auto main = probe.Extents(s, false);
  ExpectExtents(probe.Extents(s, true), main[0] + 10, main[1] - 5, main[2] + 10, main[3] - 5, "shadow");
  s.mAbsoluteUnits = true;
  s.mScaleX = 2;
  s.mScaleY = 3;
  const auto absMain = probe.Extents(s, false);
  const auto absShadow = probe.Extents(s, true);
  EXPECT_NEAR(absShadow[0] - absMain[0], 20, kTol);
  EXPECT_NEAR(absShadow[1] - absMain[1], -15, kTol);
}

TEST(ShapePaths, SplineMapsTheKnotBoxOntoTheRectangle)
{
  PathProbe probe;
  ISVGShape s;
  s.mType = kShapeSpline;
  s.mSplineKnots.Add(new ISVGSplineKnot{0, 0, 128, 128, 192, 128});
  EXPECT_TRUE(probe.Trace(s, false).empty());  // one knot: no path
  s.mSplineKnots.Add(new ISVGSplineKnot{192, 256, 256, 256, 0, 0});
  auto path = probe.Trace(s, false, IRECT(0, 0, 100, 200));
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[0].points[0], std::make_pair(0.0, 0.0));
  EXPECT_EQ(path[1].points[0], std::make_pair(25.0, 0.0));
  EXPECT_EQ(path[1].points[1], std::make_pair(25.0, 100.0));
  EXPECT_EQ(path[1].points[2], std::make_pair(50.0, 100.0));
  EXPECT_EQ(path[2].points[2], std::make_pair(0.0, 0.0));  // closed back to the first knot
  s.mSplineClosed = false;
  EXPECT_EQ(probe.Trace(s, false).size(), 2u);
  s.mSplineKnots.Empty(true);
}

TEST(ShapePaths, PathElementsScaledAndDashesOnlyWithPositiveLength)
{
  PathProbe probe;
  ISVGShape s;
  s.mType = kShapePath;
  s.mScaleX = 2;
  s.mScaleY = 3;
  ISVGPathElement e;
  e.op = ISVGPathElement::kMoveTo, e.x1 = 1, e.y1 = 1;
  s.mPath.Add(e);
  e.op = 9;  // skipped
  s.mPath.Add(e);
  e.op = ISVGPathElement::kCurveTo, e.x1 = 2, e.y1 = 2, e.x2 = 3, e.y2 = 3, e.x3 = 4, e.y3 = 4;
  s.mPath.Add(e);
  e.op = ISVGPathElement::kClose;
  s.mPath.Add(e);
  const auto path = probe.Trace(s, false);
  ASSERT_EQ(path.size(), 4u);
  EXPECT_EQ(path[0].points[0], std::make_pair(2.0, 3.0));
  EXPECT_EQ(path[1].points[2], std::make_pair(8.0, 12.0));
  EXPECT_EQ(path[2].type, CAIRO_PATH_CLOSE_PATH);
  EXPECT_DOUBLE_EQ(cairo_get_tolerance(probe.Cr()), 0.1);

  s.mDash = true;
  s.mDashLength = 0;
  probe.Trace(s, false);
  EXPECT_EQ(cairo_status(probe.Cr()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_get_dash_count(probe.Cr()), 0);
  s.mDashLength = 4;
  probe.Trace(s, false);
  EXPECT_EQ(cairo_get_dash_count(probe.Cr()), 1);
}

TEST(ShapePaths, TextStartsFromAdvanceInMainPassAndInkWidthInShadow)
{
  PathProbe probe;
  ISVGShape s;
  s.mType = kShapeText;
  s.mFontFamily = "";
  s.mFontSize = 20;
  s.mText.Set("Wj");
  s.mHAlign = 2;
  s.mShadowX = 10;
  s.mShadowY = 0;
  cairo_t* cr = probe.Cr();
  double x, y;

  probe.Trace(s, false);
  cairo_get_current_point(cr, &x, &y);
  EXPECT_NEAR(x, 100, kTol);  // started at w - x_advance, ends at w

  cairo_text_extents_t et;
  cairo_text_extents(cr, "Wj", &et);
  probe.Trace(s, true);
  cairo_get_current_point(cr, &x, &y);
  EXPECT_NEAR(x, 100 - et.width + et.x_advance + 10, kTol);

  // Baselines: top puts the ink height, bottom the rectangle's height.
  s.mVAlign = 2;
  probe.Trace(s, false);
  cairo_get_current_point(cr, &x, &y);
  EXPECT_NEAR(y, 100, kTol);
  s.mVAlign = 0;
  probe.Trace(s, false);
  cairo_get_current_point(cr, &x, &y);
  EXPECT_NEAR(y, et.height, kTol);

  // Centred and middle: the advance (main) or ink width (shadow) is centred on cx, the baseline
  // lies half the height of an "A" below cy.
  cairo_text_extents_t ea;
  cairo_text_extents(cr, "A", &ea);
  s.mHAlign = 1;
  s.mVAlign = 1;
  probe.Trace(s, false);
  cairo_get_current_point(cr, &x, &y);
  EXPECT_NEAR(x, 50 + et.x_advance / 2, kTol);
  EXPECT_NEAR(y, 50 + ea.height / 2, kTol);
  probe.Trace(s, true);
  cairo_get_current_point(cr, &x, &y);
  EXPECT_NEAR(x, 50 - et.width / 2 + et.x_advance + 10, kTol);

  // Other placements start at 0; the size follows the vertical scale.
  s.mHAlign = 3;
  s.mVAlign = 3;
  probe.Trace(s, false);
  cairo_get_current_point(cr, &x, &y);
  EXPECT_NEAR(x, et.x_advance, kTol);
  EXPECT_NEAR(y, 0, kTol);
  s.mScaleX = 3;
  s.mScaleY = 2;
  probe.Trace(s, false);
  cairo_matrix_t font;
  cairo_get_font_matrix(cr, &font);
  EXPECT_DOUBLE_EQ(font.yy, 40);
}

TEST(ShapePaths, TextWithoutFamilyPutsTheContextIntoErrorState)
{
  PathProbe probe;
  ISVGShape s;
  s.mType = kShapeText;
  s.mText.Set("x");
  probe.Trace(s, false);
  EXPECT_NE(cairo_status(probe.Cr()), CAIRO_STATUS_SUCCESS);
}

TEST(ShapePaths, ParsedImageWidthFollowsGeometricMeanOfScales)
{
  PathProbe probe;
  auto* image = static_cast<NSVGimage*>(std::calloc(1, sizeof(NSVGimage)));
  NSVGshape** link = &image->shapes;
  for (int i = 0; i < 3; ++i) {
    auto* shape = static_cast<NSVGshape*>(std::calloc(1, sizeof(NSVGshape)));
    shape->flags = NSVG_FLAGS_VISIBLE;
    shape->fill.type = NSVG_PAINT_COLOR;
    shape->stroke.type = NSVG_PAINT_COLOR;
    shape->strokeWidth = 3;
    shape->miterLimit = 4;
    shape->opacity = 1;
    shape->strokeDashCount = 2;  // all-zero dashes would put cairo into an error state
    shape->paths = static_cast<NSVGpath*>(std::calloc(1, sizeof(NSVGpath)));
    shape->paths->npts = 4;
    shape->paths->pts = static_cast<float*>(std::calloc(8, sizeof(float)));
    shape->paths->pts[6] = 10;
    *link = shape;
    link = &shape->next;
  }
  ISVGShape s;
  s.mType = kShapeParsedImage;
  s.mParsedImage = image;
  s.mScaleX = 4;
  s.mScaleY = 0.25;
  // Paint the image with a gradient: every shape makes and releases its own pattern.
  s.mUseImageColors = false;
  s.mGradientOn = true;
  s.mGradientStops.Add(new ISVGGradientStop{kColorRed, 0});
  EXPECT_TRUE(probe.Trace(s, false).empty());  // the image fills and strokes itself
  EXPECT_DOUBLE_EQ(cairo_get_line_width(probe.Cr()), 3.0);
  EXPECT_DOUBLE_EQ(cairo_get_miter_limit(probe.Cr()), 4.0);
  EXPECT_EQ(cairo_status(probe.Cr()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(s.mPattern, nullptr);
}

TEST(ShapePaths, CountsAndTurnsBoundedToWhatCanBeSeen)
{
  PathProbe probe;
  // Ticks: at most 1024 steps, whatever the count asks for.
  for (double count : {1024.0, 1e5, 1e300}) {
    ISVGShape s;
    s.mType = kShapeTicks;
    s.mTicksCount = count;
    EXPECT_EQ(Count(probe.Trace(s, false), CAIRO_PATH_MOVE_TO), 1025) << count;
  }

  // Line sets: at most 4096 lines on each side of the centre.
  ISVGShape lines;
  lines.mType = kShapeVLines;
  lines.mVLinesSpacing = 0;
  EXPECT_EQ(Count(probe.Trace(lines, false, IRECT(0, 0, 20000, 100)), CAIRO_PATH_MOVE_TO), 2 * 4096 + 1);

  // Arcs: at most one full turn past the start; an end more than a turn below the start keeps its
  // angle within the turn below, so cairo adds one turn as it does for a nearby end.
  auto arc = [&](double start, double end) {
    ISVGShape s;
    s.mType = kShapeArc;
    s.mArcStart = start;
    s.mArcEnd = end;
    s.mArcClose = 0;
    return probe.Trace(s, false);
  };
  struct Case
  {
    double start, end, sameStart, sameEnd;
  };
  const Case cases[] = {
      {-135, -135 + 360 * 5000.0, -135, 225},
      {10, 1e300, 10, 370},
      {30, 30 - 360 * 7000.0 - 90, 30, -60},
      {0, -1e300, 0, 0 - std::fmod(1e300, 360.0)},
      // Starts of many turns are first brought within one turn, keeping the span (cairo trips its
      // own checks on such angles).
      {360 * 1e6 + 45, 360 * 1e6 + 135, 45, 135},
      {-360 * 1e6 - 45, -360 * 1e6 + 45, -45, 45},
      {1e20, 1e20, std::fmod(1e20, 360.0), std::fmod(1e20, 360.0)},
      {1e300, -1e300, std::fmod(1e300, 360.0), std::fmod(1e300, 360.0)},
  };
  for (const Case& c : cases) {
    const auto bounded = arc(c.start, c.end);
    const auto same = arc(c.sameStart, c.sameEnd);
    ASSERT_EQ(bounded.size(), same.size()) << c.start << ".." << c.end;
    for (size_t i = 0; i < same.size(); ++i) {
      EXPECT_NEAR(bounded[i].X(), same[i].X(), kTol) << c.start << ".." << c.end << " #" << i;
      EXPECT_NEAR(bounded[i].Y(), same[i].Y(), kTol) << c.start << ".." << c.end << " #" << i;
    }
  }
}

// Finite ends whose animation overflows give no arc at all.
TEST(ShapePaths, ArcWhoseAnimationOverflowsIsNotTraced)
{
  PathProbe probe;
  ISVGShape s;
  s.mType = kShapeArc;
  s.mArcClose = 0;
  s.mArcStart = 1e308;
  s.mArcStartTo = -1e308;
  s.mArcAnimate = true;
  s.mArcT = 0.5;
  EXPECT_EQ(Count(probe.Trace(s, false), CAIRO_PATH_LINE_TO) + Count(probe.Trace(s, false), CAIRO_PATH_CURVE_TO), 0);
}

TEST(ShapePaths, PathsBeyondCairosCoordinatesAreDropped)
{
  // cairo keeps 24 whole bits of a coordinate; farther points would wrap around into other points
  // (and cost seconds to fill). Such a pass appends nothing and draws nothing.
  PathProbe probe;
  ISVGShape rect;
  rect.mType = kShapeRoundRect;
  rect.mAbsoluteUnits = true;
  rect.mRectRadius = 1e9;
  rect.mScaleX = rect.mScaleY = 280;
  ISVGShape moved;
  moved.mType = kShapeTriangle;
  moved.mTranslateOn = true;
  moved.mTranslateFromX = 1e7;  // percent of the width
  ISVGShape text;
  text.mType = kShapeText;
  text.mFontFamily = "Verdana";
  text.mText.Set("A");
  text.mFontSize = 100000;  // beyond any GUI's height
  for (ISVGShape* s : {&rect, &moved, &text}) {
    EXPECT_TRUE(probe.Trace(*s, false).empty()) << s->mType;
  }
  // Within reach the same shapes are drawn.
  rect.mRectRadius = 10;
  moved.mTranslateFromX = 1000;
  text.mFontSize = 4000;
  for (ISVGShape* s : {&rect, &moved, &text}) EXPECT_FALSE(probe.Trace(*s, false).empty()) << s->mType;
}
