/*
 * Keeps rendered surfaces in a list ordered by last use, with a hash index from each key to its
 * list node. Find moves a hit to the front, Insert adds at the front, and Evict drops from the
 * back until the byte count fits. Each entry costs its pixel rows, its key and a fixed overhead,
 * summed in mBytes.
 */
#include "graphics/ShapeRenderCache.h"

namespace {
// What an entry costs beyond its pixels and key: list node, index slot, surface header.
constexpr size_t kEntryOverhead = 256;

// Counts whole rows, padding included: a 100 x 100 ARGB surface with stride 400 costs 40000 bytes.
size_t SurfaceBytes(cairo_surface_t* surface)
{
  return (size_t)cairo_image_surface_get_stride(surface) * (size_t)cairo_image_surface_get_height(surface);
}
}  // namespace

ShapeRenderCache::ShapeRenderCache(size_t budgetBytes) : mBudget(budgetBytes) {}

ShapeRenderCache::~ShapeRenderCache()
{
  Clear();
}

cairo_surface_t* ShapeRenderCache::Find(const std::string& key)
{
  const auto found = mIndex.find(std::string_view(key));
  if (found == mIndex.end()) return nullptr;
  // splice relinks the node without copying it, so the index's view of its key stays valid.
  mEntries.splice(mEntries.begin(), mEntries, found->second);
  return found->second->surface;
}

void ShapeRenderCache::Insert(const std::string& key, cairo_surface_t* surface)
{
  if (!surface) return;
  const size_t bytes = SurfaceBytes(surface) + key.size() + kEntryOverhead;
  if (bytes > mBudget || mIndex.count(std::string_view(key)) != 0) {
    cairo_surface_destroy(surface);
    return;
  }
  // The new entry fits alone (bytes <= mBudget), so this cannot underflow; eviction stops once
  // mBytes + bytes fits the budget.
  Evict(mBudget - bytes);
  mEntries.push_front(Entry{key, surface, bytes});
  mIndex.emplace(std::string_view(mEntries.front().key), mEntries.begin());
  mBytes += bytes;
}

void ShapeRenderCache::Clear()
{
  Evict(0);
}

void ShapeRenderCache::SetBudget(size_t budgetBytes)
{
  mBudget = budgetBytes;
  Evict(mBudget);
}

void ShapeRenderCache::Evict(size_t budgetBytes)
{
  while (!mEntries.empty() && mBytes > budgetBytes) {
    Entry& oldest = mEntries.back();
    // The index entry goes before pop_back frees the key its view points into.
    mIndex.erase(std::string_view(oldest.key));
    cairo_surface_destroy(oldest.surface);
    mBytes -= oldest.bytes;
    mEntries.pop_back();
  }
}
