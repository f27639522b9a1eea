#pragma once
// Shapes rendered once and kept, ready to blend: a shape whose drawing state, size and place in
// the back buffer are the same as at an earlier draw blends the pixels of that draw again instead
// of rendering them afresh. An entry is found by the whole state it was rendered from, so any
// change of text, colour, frame, animation position, scale or size finds no entry. The least
// recently used entries go once the kept pixels and keys exceed the budget.

#include <cairo.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

class ShapeRenderCache
{
public:
  explicit ShapeRenderCache(size_t budgetBytes = 0);
  ~ShapeRenderCache();
  ShapeRenderCache(const ShapeRenderCache&) = delete;
  ShapeRenderCache& operator=(const ShapeRenderCache&) = delete;

  // A scratch buffer for building a key without allocating on every draw.
  std::string& KeyBuffer() { return mKey; }

  // The surface kept under key (still owned by the cache), marked as just used; null for none.
  cairo_surface_t* Find(const std::string& key);
  // Keeps an image surface under key, taking it over; it is destroyed at once when it alone
  // exceeds the budget. Older entries go until everything fits.
  void Insert(const std::string& key, cairo_surface_t* surface);
  // Drops every entry.
  void Clear();
  // A new budget; entries beyond it go at once. A budget of 0 keeps nothing.
  void SetBudget(size_t budgetBytes);

  size_t Budget() const { return mBudget; }
  size_t Bytes() const { return mBytes; }
  int Count() const { return (int)mEntries.size(); }

private:
  struct Entry
  {
    std::string key;
    cairo_surface_t* surface;
    size_t bytes;
  };

  void Evict(size_t budgetBytes);

  std::list<Entry> mEntries;                                                // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> mIndex;  // views into the entries' keys
  std::string mKey;
  size_t mBudget;
  size_t mBytes = 0;
};
