#pragma once
// In-memory records of a parsed vector image, as the shape renderer draws them. Nothing here
// parses a file: whoever builds an image allocates every record and point array with malloc,
// and nsvgDelete frees the whole image.

#ifdef __cplusplus
extern "C" {
#endif

enum NSVGpaintType {
  NSVG_PAINT_NONE = 0,
  NSVG_PAINT_COLOR = 1,
  NSVG_PAINT_LINEAR_GRADIENT = 2,
  NSVG_PAINT_RADIAL_GRADIENT = 3
};

enum NSVGlineJoin { NSVG_JOIN_MITER = 0, NSVG_JOIN_ROUND = 1, NSVG_JOIN_BEVEL = 2 };

enum NSVGlineCap { NSVG_CAP_BUTT = 0, NSVG_CAP_ROUND = 1, NSVG_CAP_SQUARE = 2 };

enum NSVGfillRule { NSVG_FILLRULE_NONZERO = 0, NSVG_FILLRULE_EVENODD = 1 };

enum NSVGflags { NSVG_FLAGS_VISIBLE = 0x01 };

// A fill or stroke paint: its kind and, for a colour, the colour packed as
// red in the low byte, then green, then blue (the top byte is not read).
typedef struct NSVGpaint
{
  char type;
  unsigned int color;
} NSVGpaint;

// One path: a start point followed by three points per cubic segment, as x, y float pairs.
typedef struct NSVGpath
{
  float* pts;
  int npts;
  char closed;
  struct NSVGpath* next;
} NSVGpath;

typedef struct NSVGshape
{
  NSVGpaint fill;
  NSVGpaint stroke;
  float opacity;
  float strokeWidth;
  float strokeDashOffset;
  float strokeDashArray[8];
  char strokeDashCount;
  char strokeLineJoin;
  char strokeLineCap;
  float miterLimit;
  char fillRule;
  unsigned char flags;
  NSVGpath* paths;
  struct NSVGshape* next;
} NSVGshape;

typedef struct NSVGimage
{
  float width;
  float height;
  NSVGshape* shapes;
} NSVGimage;

// Frees the image, its shapes, their paths and point arrays. A null image is allowed.
void nsvgDelete(NSVGimage* image);

#ifdef __cplusplus
}
#endif
