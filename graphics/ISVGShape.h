#pragma once
// One vector shape of a skin picture: a plain record of every shape type's parameters, its
// paint, shadow, post effects and animated transforms, and the cairo renderer that draws it into
// the GUI's back buffer. A rendering is kept in the GUI's shape cache and blended again while
// the shape, its size and its place stay the same.

#include <cairo.h>

#include <array>
#include <string>

#include "graphics/IGraphicsStructs.h"
#include "platform/nanosvg/nanosvg.h"
#include "platform/wdl/WDL_HeapBuf.h"
#include "platform/wdl/WDL_PtrList.h"
#include "platform/wdl/WDL_String.h"

class IGraphics;

enum EShapeType {
  kShapeNone = 0,
  kShapeRoundRect = 1,
  kShapeEllipse = 2,
  kShapeArc = 3,
  kShapeStar = 4,
  kShapeTriangle = 5,
  kShapeLine = 6,
  kShapeTicks = 7,
  kShapeHLines = 8,
  kShapeVLines = 9,
  kShapeSpline = 10,
  kShapeText = 11,
  kShapeIText = 12,
  kShapePath = 13,
  kShapeParsedImage = 14
};

struct ISVGGradientStop
{
  IColor color;
  double position = 0.0;  // 0..1 along the gradient
};

// A spline knot and its incoming and outgoing Bezier handles in a 256 x 256 box.
struct ISVGSplineKnot
{
  double inX = 0, inY = 0, x = 0, y = 0, outX = 0, outY = 0;
};

// One path element in pixels at scale 1 from the rectangle's top left corner.
struct ISVGPathElement
{
  enum EOp { kMoveTo = 0, kLineTo = 1, kCurveTo = 2, kClose = 3 };
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
  int op = kMoveTo;
};

class ISVGShape
{
public:
  ISVGShape();
  ~ISVGShape();
  ISVGShape(const ISVGShape&) = delete;
  ISVGShape& operator=(const ISVGShape&) = delete;

  // Resets the text block alone to its defaults.
  void InitTextBlock();

  // Renders the shape into the back buffer of graphics within r (or the grown surface of an
  // absolute shadow, see GetSurfaceRECT), only as far as it meets the part being redrawn. A shape
  // holding a number that is not finite draws nothing. Returns true.
  bool Draw(IGraphics* graphics, IRECT r, IChannelBlend* blend);

  // The area a draw within r covers: r, grown towards an absolute shadow's offset so that the
  // shadow and its blur fit; never smaller than r. Controls redraw this area.
  IRECT GetSurfaceRECT(const IRECT& r) const;

  // Appends what a rendering of the part surfaceRect of the surface for r depends on to key:
  // the sizes, the blend weight and every field of the record, byte for byte. False for the
  // types whose drawing is not kept (bitmap text, parsed images). A field added to the record
  // that changes the drawing must be added here too.
  bool AppendDrawKey(std::string& key, const IRECT& r, const IRECT& surfaceRect, float weight) const;

  // Builds one pass's path into cr for the rectangle r (coordinates relative to r's top left
  // corner), setting the pass's matrix around it and restoring the matrix after. Returns false
  // when the pass has nothing left to fill or stroke (the parsed image paints itself).
  bool AppendPassPath(cairo_t* cr, bool shadowPass, const IRECT& r, IChannelBlend* blend);

  // Appends the shape's scale, move and rotation to m.
  void ApplyTransform(cairo_matrix_t* m, bool absolute, double cx, double cy, double w, double h);
  // Makes the main paint (solid colour or linear gradient over w x h) the source of cr.
  void SetSource(cairo_t* cr, IChannelBlend* blend, double w, double h);
  // Blur, emboss and edge on the surface when the effects are on.
  void ApplyEffects(cairo_surface_t* surface, IRECT surfaceRect);
  void DrawParsedImage(cairo_t* cr, NSVGimage* image, IChannelBlend* blend, double w, double h, double ox, double oy);
  // Converts the surface to the bitmap kit's pixel order and blends it into the back buffer.
  void Composite(IGraphics* graphics, cairo_surface_t* surface, IRECT* surfaceRect, IChannelBlend* blend,
                 bool keepPremultiplied);

  // Geometry of the rounded rectangle, ellipse and arc.
  double mRectSquash;
  double mRectRadius;
  bool mRectCorners[4];  // top-left, top-right, bottom-left, bottom-right
  double mEllipseSquash;
  double mArcT;
  double mArcStart;
  double mArcEnd;
  double mArcSquash;
  double mArcClose;
  bool mArcAnimate;
  double mArcStartTo;
  double mArcEndTo;

  // Triangle, line, ticks, star, line sets, spline.
  double mTriWidth;
  double mTriHeight;
  double mLineLength;
  double mTicksStart;
  double mTicksEnd;
  double mTicksT;
  double mTicksSquash;
  double mTicksInner;
  double mTicksOuter;
  double mTicksCount;
  bool mTicksAnimate;
  double mTicksStartTo;
  double mTicksEndTo;
  double mStarSquash;
  double mStarInner;
  double mStarPoints;
  bool mStarRounded;
  double mHLinesSquash;
  double mHLinesLength;
  double mHLinesSpacing;
  bool mHLinesOneSided;
  double mVLinesSquash;
  double mVLinesLength;
  double mVLinesSpacing;
  bool mVLinesOneSided;
  bool mSplineClosed;
  WDL_PtrList<ISVGSplineKnot> mSplineKnots;  // owned

  // Text block.
  WDL_String mText;
  const char* mFontFamily;  // not owned
  int mFontSize;
  int mFontBold;
  int mFontItalic;  // 1 italic, 2 oblique, else upright
  int mTextStyle;
  int mVAlign;  // 0 top, 1 middle, 2 bottom
  int mHAlign;  // 0 left, 1 centre, 2 right
  int mTextQuality;
  IText mIText;

  // Path and parsed image.
  WDL_TypedBuf<ISVGPathElement> mPath;
  NSVGimage* mParsedImage;  // owned
  bool mUseImageColors;

  // Style and post effects.
  double mScaleX, mScaleY;
  bool mVisible;
  bool mFilled;
  double mLineWidth;
  bool mDash;
  double mDashLength;
  int mLineCap;
  int mLineJoin;
  double mBlur;
  double mEmboss;
  double mEdge;
  bool mEffectsOn;
  bool mAbsoluteUnits;

  // Paint.
  bool mColorAnimate;
  double mColorT;
  IColor mColorTo;
  IColor mColor;
  cairo_pattern_t* mPattern;  // lives only during a draw
  bool mGradientOn;
  bool mGradientHorizontal;
  WDL_PtrList<ISVGGradientStop> mGradientStops;  // owned

  // Drop shadow.
  bool mShadowOn;
  double mShadowX, mShadowY;
  double mShadowOpacity;
  double mShadowBlur;
  IColor mShadowColor;
  bool mShadowBlurOn;

  // Animated scale, move and rotation.
  bool mScaleOn;
  double mScalePivotX, mScalePivotY;
  double mScaleFromX, mScaleFromY;
  double mScaleToX, mScaleToY;
  bool mScaleAnimate;
  double mScaleT;
  bool mTranslateOn;
  double mTranslateFromX;
  double mTranslateToX;
  double mTranslateFromY;
  double mTranslateToY;
  bool mTranslateAnimate;
  double mTranslateT;
  bool mRotateOn;
  bool mRotateKeepUpright;
  double mRotatePivotX, mRotatePivotY;
  double mRotateFrom;
  double mRotateTo;
  bool mRotateAnimate;
  double mRotateT;
  int mType;

private:
  // Every number of the record but the arc's close flag.
  using NumberList = std::array<double, 59>;
  NumberList Numbers() const;

  struct Geometry;
  class PathPen;
  Geometry MakeGeometry(const IRECT& r) const;
  void TraceShape(cairo_t* cr, PathPen& pen, bool shadowPass, const Geometry& g);
  void TraceText(cairo_t* cr, PathPen& pen, bool shadowPass, const Geometry& g);
  void TraceRoundRect(PathPen& pen, bool shadowPass, const Geometry& g) const;
  void TraceArc(PathPen& pen, const Geometry& g) const;
  double StarStep(bool shadowPass) const;
  void TraceStar(PathPen& pen, bool shadowPass, const Geometry& g) const;
  void TraceTriangle(PathPen& pen, const Geometry& g) const;
  void TraceTicks(PathPen& pen, const Geometry& g) const;
  void TraceLineSet(PathPen& pen, const Geometry& g, bool horizontal) const;
  void TraceSpline(PathPen& pen, const Geometry& g) const;
  void TracePath(cairo_t* cr, PathPen& pen) const;
  void FillOrStroke(cairo_t* cr, const Geometry& g);
  void DrawPass(cairo_t* cr, cairo_surface_t* surface, bool shadowPass, const IRECT& r, IChannelBlend* blend);
  void DrawBitmapText(IGraphics* graphics, IRECT r, IChannelBlend* blend);
  // Renders the part surfaceRect of the surface for r and converts it for the back buffer;
  // null when cairo could not make the surface.
  cairo_surface_t* Render(const IRECT& r, const IRECT& surfaceRect, IChannelBlend* blend);
  // Converts a rendered surface to the bitmap kit's pixel order, straight or premultiplied.
  static bool ConvertForBackBuffer(cairo_surface_t* surface, bool keepPremultiplied);
  // Blends a converted surface into the back buffer at surfaceRect.
  static void BlendConverted(IGraphics* graphics, cairo_surface_t* surface, IRECT* surfaceRect);
  void ReleasePattern();
  bool NumbersAreFinite() const;
};
