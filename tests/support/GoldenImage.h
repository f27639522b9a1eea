#pragma once
// Compares a picture with a checked-in golden PNG. BRELVO_UPDATE_GOLDEN=1 rewrites the golden file
// first; a mismatch leaves <name>-actual.png in the test's working folder.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace golden_image {

inline uint32_t PixelOf(cairo_surface_t* surface, int x, int y)
{
  return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                            y * cairo_image_surface_get_stride(surface) + x * 4);
}

}  // namespace golden_image

// Expects `actual` to match folder/<name>.png within `tolerance` in every channel the actual
// picture holds (alpha only for a picture with alpha). The caller keeps `actual`.
inline void ExpectMatchesGoldenImage(cairo_surface_t* actual, const std::string& folder, const std::string& name,
                                     int tolerance)
{
  const std::string goldenPath = folder + "/golden/" + name + ".png";
  if (std::getenv("BRELVO_UPDATE_GOLDEN")) cairo_surface_write_to_png(actual, goldenPath.c_str());
  cairo_surface_t* golden = cairo_image_surface_create_from_png(goldenPath.c_str());
  ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << goldenPath;
  const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
  ASSERT_EQ(cairo_image_surface_get_width(golden), w);
  ASSERT_EQ(cairo_image_surface_get_height(golden), h);
  // An RGB24 picture leaves the top byte of its pixels undefined.
  const int channelBits = cairo_image_surface_get_format(actual) == CAIRO_FORMAT_RGB24 ? 24 : 32;
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = golden_image::PixelOf(actual, x, y), g = golden_image::PixelOf(golden, x, y);
      for (int shift = 0; shift < channelBits; shift += 8) {
        const int d = std::abs(int((a >> shift) & 0xff) - int((g >> shift) & 0xff));
        if (d > worst) worst = d, worstX = x, worstY = y;
      }
    }
  EXPECT_LE(worst, tolerance) << name << " differs most at (" << worstX << ", " << worstY << ")";
  if (worst > tolerance) cairo_surface_write_to_png(actual, (name + "-actual.png").c_str());
  cairo_surface_destroy(golden);
}
