#pragma once
// Growable list of pointers. The list never owns its items unless a call asks it to
// delete them (wantDelete); out-of-range reads give null instead of undefined behaviour.

#include <cstdlib>
#include <cstring>

template <class T>
class WDL_PtrList
{
public:
  WDL_PtrList() = default;
  ~WDL_PtrList() { std::free(mItems); }
  WDL_PtrList(const WDL_PtrList&) = delete;
  WDL_PtrList& operator=(const WDL_PtrList&) = delete;

  int GetSize() const { return mSize; }
  T* Get(int index) const { return (index >= 0 && index < mSize) ? mItems[index] : nullptr; }
  T** GetList() const { return mItems; }

  // Appends an item; returns it, or null when memory ran out (the list is unchanged then).
  T* Add(T* item) { return Insert(mSize, item); }

  // Inserts at index (clamped to 0..size); returns the item or null on allocation failure.
  T* Insert(int index, T* item)
  {
    if (!Reserve(mSize + 1)) return nullptr;
    if (index < 0) index = 0;
    if (index > mSize) index = mSize;
    std::memmove(mItems + index + 1, mItems + index, sizeof(T*) * (size_t)(mSize - index));
    mItems[index] = item;
    ++mSize;
    return item;
  }

  // Replaces the item at index; false for an index outside the list.
  bool Set(int index, T* item)
  {
    if (index < 0 || index >= mSize) return false;
    mItems[index] = item;
    return true;
  }

  // Index of the first occurrence of item, -1 when absent.
  int Find(const T* item) const
  {
    for (int i = 0; i < mSize; ++i)
      if (mItems[i] == item) return i;
    return -1;
  }

  // Removes the entry at index, deleting the item when asked; nothing for an index outside the list.
  void Delete(int index, bool wantDelete = false)
  {
    if (index < 0 || index >= mSize) return;
    T* item = mItems[index];
    std::memmove(mItems + index, mItems + index + 1, sizeof(T*) * (size_t)(mSize - index - 1));
    --mSize;
    if (wantDelete) delete item;
  }

  void DeletePtr(const T* item, bool wantDelete = false) { Delete(Find(item), wantDelete); }

  // Removes every entry, from last to first, deleting the items when asked.
  void Empty(bool wantDelete = false)
  {
    while (mSize > 0) Delete(mSize - 1, wantDelete);
  }

private:
  bool Reserve(int count)
  {
    if (count <= mCapacity) return true;
    int capacity = mCapacity < 8 ? 8 : mCapacity * 2;
    if (capacity < count) capacity = count;
    void* grown = std::realloc(mItems, sizeof(T*) * (size_t)capacity);
    if (!grown) return false;
    mItems = static_cast<T**>(grown);
    mCapacity = capacity;
    return true;
  }

  T** mItems = nullptr;
  int mSize = 0;
  int mCapacity = 0;
};
