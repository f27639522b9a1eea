// The cache of rendered shapes: entries found by their whole key, the least recently used going
// first once the budget is reached, nothing kept beyond it.
#include <gtest/gtest.h>

#include <string>

#include "graphics/ShapeRenderCache.h"

namespace {
// A surface of w x 1 pixels: 4 w bytes of pixels.
cairo_surface_t* Surface(int w)
{
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, 1);
}

constexpr size_t kEntry = 1000 * 4 + 256 + 1;  // a 1000-pixel surface under a one-letter key
}  // namespace

TEST(ShapeRenderCache, KeepsTheMostRecentlyUsedWithinTheBudget)
{
  ShapeRenderCache cache(3 * kEntry);
  cache.Insert("a", Surface(1000));
  cache.Insert("b", Surface(1000));
  cache.Insert("c", Surface(1000));
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.Bytes(), 3 * kEntry);
  ASSERT_NE(cache.Find("a"), nullptr);  // now the most recent
  cache.Insert("d", Surface(1000));     // "b" goes
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_NE(cache.Find("a"), nullptr);
  EXPECT_NE(cache.Find("c"), nullptr);
  EXPECT_NE(cache.Find("d"), nullptr);
  EXPECT_LE(cache.Bytes(), cache.Budget());

  // A key is the whole byte string: a prefix or a longer key is another entry.
  EXPECT_EQ(cache.Find(std::string("a\0", 2)), nullptr);
  EXPECT_EQ(cache.Find(""), nullptr);

  // Shrinking the budget drops the oldest at once; a surface larger than the budget is not kept.
  cache.SetBudget(kEntry);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_NE(cache.Find("d"), nullptr);
  cache.Insert("e", Surface(2000));
  EXPECT_EQ(cache.Find("e"), nullptr);
  EXPECT_NE(cache.Find("d"), nullptr);

  // A key already kept keeps its first surface; the second is destroyed.
  cairo_surface_t* first = cache.Find("d");
  cache.Insert("d", Surface(1000));
  EXPECT_EQ(cache.Find("d"), first);
  EXPECT_EQ(cache.Count(), 1);

  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.Bytes(), 0u);
  cache.SetBudget(0);
  cache.Insert("f", Surface(1));
  EXPECT_EQ(cache.Count(), 0);
}
