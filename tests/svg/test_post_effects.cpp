// Post-effect kernels on small hand-made surfaces.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "graphics/PostEffects.h"

namespace {
using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

uint32_t Pack(int a, int r, int g, int b)
{
  return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

// A w x h ARGB32 surface filled with one native pixel value.
SurfacePtr MakeSurface(int w, int h, uint32_t pixel)
{
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
  cairo_surface_flush(surface.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface.get()) +
                                   y * cairo_image_surface_get_stride(surface.get()) + x * 4) = pixel;
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

uint32_t& At(cairo_surface_t* surface, int x, int y)
{
  return *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                      y * cairo_image_surface_get_stride(surface) + x * 4);
}

// 4 x 3 opaque grey step: columns 0 and 1 at 30, columns 2 and 3 at 90.
SurfacePtr MakeStep()
{
  SurfacePtr s = MakeSurface(4, 3, Pack(255, 30, 30, 30));
  for (int y = 0; y < 3; ++y)
    for (int x = 2; x < 4; ++x) At(s.get(), x, y) = Pack(255, 90, 90, 90);
  cairo_surface_mark_dirty(s.get());
  return s;
}

int Alpha(uint32_t p)
{
  return (int)(p >> 24);
}
int Red(uint32_t p)
{
  return (int)((p >> 16) & 0xff);
}
int Green(uint32_t p)
{
  return (int)((p >> 8) & 0xff);
}
}  // namespace

TEST(Unpremultiply, RoundsAndClearsTransparentPixels)
{
  struct Case
  {
    uint32_t in;
    uint32_t out;
  };
  const Case cases[] = {
      {Pack(128, 64, 0, 128), Pack(128, 128, 0, 255)},  // (64 x 255 + 64) / 128 = 128
      {Pack(3, 1, 2, 3), Pack(3, 85, 170, 255)},        // (1 x 255 + 1) / 3 = 85, truncated
      {Pack(255, 10, 20, 30), Pack(255, 10, 20, 30)},
      {Pack(0, 5, 6, 7), 0},  // no division by zero; the pixel becomes 0
  };
  for (const Case& c : cases) {
    SurfacePtr s = MakeSurface(2, 1, c.in);
    UnpremultiplySurface(s.get());
    EXPECT_EQ(At(s.get(), 1, 0), c.out) << std::hex << c.in;
  }
}

TEST(Blur, KernelSumsShowInEdgeFadeOfAFlatSurface)
{
  // On a flat opaque row the first pixel keeps the weights from its centre rightwards:
  // sum(k[n/2 ..]) / sum(k), the same for every channel. Sums from the kernels
  // 77 80 77 (234), 70 77 80 77 (304), 46 59 70 77 80 77 70 59 46 (584), 23+ taps (764).
  struct Case
  {
    int size;
    int edgeWeights;
    int sum;
  };
  const Case cases[] = {
      {0, 80 + 77, 234}, {1, 80 + 77, 234}, {2, 80 + 77, 234},
      {3, 80 + 77, 234}, {4, 80 + 77, 304}, {9, 80 + 77 + 70 + 59 + 46, 584},
  };
  for (const Case& c : cases) {
    SurfacePtr s = MakeSurface(40, 1, Pack(255, 255, 255, 255));
    BlurSurface(s.get(), 40, c.size);
    // Horizontal pass at x = 0, then the vertical pass on a 1-pixel column fades it once more.
    const int horizontal = 255 * c.edgeWeights / c.sum;
    const int vertical = horizontal * 80 / c.sum;
    EXPECT_EQ(Alpha(At(s.get(), 0, 0)), vertical) << "size " << c.size;
    EXPECT_EQ(Red(At(s.get(), 0, 0)), vertical) << "size " << c.size;
  }
}

TEST(Blur, OpaqueFlatSurfaceKeepsInteriorAndFadesEdgesTo171)
{
  SurfacePtr s = MakeSurface(9, 9, Pack(255, 255, 255, 255));
  BlurSurface(s.get(), 9, 3);
  EXPECT_EQ(At(s.get(), 4, 4), Pack(255, 255, 255, 255));
  // An edge (not corner) pixel is faded by one pass only: 255 x 157 / 234 = 171.
  EXPECT_EQ(At(s.get(), 0, 4), Pack(171, 171, 171, 171));
  EXPECT_EQ(At(s.get(), 4, 8), Pack(171, 171, 171, 171));
  // A corner is reached by both passes: 171 x 157 / 234 = 114.
  EXPECT_EQ(At(s.get(), 8, 8), Pack(114, 114, 114, 114));
}

TEST(Blur, LongKernelsStopGrowingAndChannelsStaySeparate)
{
  // One opaque red pixel in a transparent row; 23 and 101 taps spread it the same way.
  SurfacePtr a = MakeSurface(41, 1, 0);
  SurfacePtr b = MakeSurface(41, 1, 0);
  At(a.get(), 20, 0) = Pack(255, 255, 0, 0);
  At(b.get(), 20, 0) = Pack(255, 255, 0, 0);
  cairo_surface_mark_dirty(a.get());
  cairo_surface_mark_dirty(b.get());
  BlurSurface(a.get(), 41, 23);
  BlurSurface(b.get(), 41, 101);
  for (int x = 0; x < 41; ++x) EXPECT_EQ(At(a.get(), x, 0), At(b.get(), x, 0)) << x;
  // Peak: 255 x 80 / 764 = 26 after the row pass, 26 x 80 / 764 = 2 after the column pass.
  EXPECT_EQ(Alpha(At(a.get(), 20, 0)), 2);
  EXPECT_EQ(Green(At(a.get(), 20, 0)), 0);
  EXPECT_EQ(Red(At(a.get(), 20, 0)), Alpha(At(a.get(), 20, 0)));
}

TEST(Blur, BandLimitsThePassesToTheEdges)
{
  SurfacePtr s = MakeSurface(10, 10, Pack(255, 255, 255, 255));
  BlurSurface(s.get(), 2, 3);
  EXPECT_EQ(At(s.get(), 0, 5), Pack(171, 171, 171, 171));
  // Column 5, row 0: the horizontal pass skips it, the vertical one fades it.
  EXPECT_EQ(At(s.get(), 5, 0), Pack(171, 171, 171, 171));
  EXPECT_EQ(At(s.get(), 5, 5), Pack(255, 255, 255, 255));
}

TEST(EmbossAndEdge, FlatAreaUnchangedBorderTransparent)
{
  const uint32_t flat = Pack(200, 100, 50, 25);
  for (auto effect : {&EmbossSurface, &EdgeSurface}) {
    SurfacePtr s = MakeSurface(5, 4, flat);
    effect(s.get(), 10.0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool border = x == 0 || y == 0 || x == 4 || y == 3;
        EXPECT_EQ(At(s.get(), x, y), border ? 0u : flat) << x << "," << y;
      }
  }
}

TEST(EmbossAndEdge, NarrowSurfacesBecomeTransparent)
{
  for (auto effect : {&EmbossSurface, &EdgeSurface})
    for (auto [w, h] : {std::pair{2, 6}, std::pair{6, 2}}) {
      SurfacePtr s = MakeSurface(w, h, Pack(255, 9, 9, 9));
      effect(s.get(), 5.0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(At(s.get(), x, y), 0u);
    }
}

TEST(Emboss, StepLightensOneSideDarkensWithNegativeStrengthAndClamps)
{
  // At x = 2 of the step: L, TL, BL dark; T, B, R, TR, BR light.
  // E = 2 x 90 + 90 + 90 - 2 x 30 - 30 - 90 = 180.
  struct Case
  {
    double strength;
    int expect;
  };
  // Strengths too large for a whole shift clamp like any large one; not-a-number shifts nothing.
  const Case cases[] = {{1.0, 90 + 18}, {-1.0, 90 - 18}, {-0.55, 90 - 9}, {100.0, 255},
                        {-100.0, 0},    {1e300, 255},    {-1e300, 0},     {NAN, 90}};
  for (const Case& c : cases) {
    SurfacePtr s = MakeStep();
    EmbossSurface(s.get(), c.strength);
    EXPECT_EQ(At(s.get(), 2, 1), Pack(255, c.expect, c.expect, c.expect)) << c.strength;
  }
}

TEST(Edge, SobelMagnitudeOnAVerticalStep)
{
  // Same step: gx = 90 + 180 + 90 - 30 - 60 - 30 = 240, gy = 0; d = (int)(240 x 0.5 / 10) = 12.
  SurfacePtr s = MakeStep();
  EdgeSurface(s.get(), 0.5);
  EXPECT_EQ(At(s.get(), 1, 1), Pack(255, 42, 42, 42));
  EXPECT_EQ(At(s.get(), 2, 1), Pack(255, 102, 102, 102));
}

TEST(PostEffects, SurfaceInErrorStateIsLeftAlone)
{
  SurfacePtr broken(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 5), &cairo_surface_destroy);
  ASSERT_NE(cairo_surface_status(broken.get()), CAIRO_STATUS_SUCCESS);
  UnpremultiplySurface(broken.get());
  BlurSurface(broken.get(), 5, 3);
  EmbossSurface(broken.get(), 1.0);
  EdgeSurface(broken.get(), 1.0);
  SurfacePtr empty(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0), &cairo_surface_destroy);
  BlurSurface(empty.get(), 0, 3);
  EmbossSurface(empty.get(), 1.0);
}
