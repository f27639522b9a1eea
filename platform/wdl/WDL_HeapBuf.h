#pragma once
// Growable heap byte buffer and its typed view. Capacity grows in steps of the granularity,
// so repeated small growth reallocates rarely. A failed allocation keeps the old contents
// and reports null; nothing throws.

#include <cstdlib>
#include <cstring>

class WDL_HeapBuf
{
public:
  explicit WDL_HeapBuf(int granularity = 4096) : mGranularity(granularity > 0 ? granularity : 1) {}
  ~WDL_HeapBuf() { std::free(mBuf); }

  WDL_HeapBuf(const WDL_HeapBuf& other) : mGranularity(other.mGranularity) { CopyFrom(other); }
  WDL_HeapBuf& operator=(const WDL_HeapBuf& other)
  {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  void* Get() const { return mSize ? mBuf : nullptr; }
  int GetSize() const { return mSize; }
  void SetGranul(int granularity) { mGranularity = granularity > 0 ? granularity : 1; }

  // Sets the size in bytes; returns the data or null when the size is not positive or memory
  // ran out (the old size and contents stay then). With resizeDown false the capacity never shrinks.
  void* Resize(int newSize, bool resizeDown = true)
  {
    if (newSize < 0) newSize = 0;
    if (newSize > mCapacity || (resizeDown && newSize < mCapacity / 2 && mCapacity > mGranularity)) {
      long long rounded = ((long long)newSize + mGranularity - 1) / mGranularity * mGranularity;
      if (rounded <= 0) rounded = mGranularity;
      if (rounded > 0x7fffffffLL) return nullptr;
      void* grown = std::realloc(mBuf, (size_t)rounded);
      if (!grown) return nullptr;
      mBuf = grown;
      mCapacity = (int)rounded;
    }
    mSize = newSize;
    return Get();
  }

private:
  void CopyFrom(const WDL_HeapBuf& other)
  {
    if (Resize(other.mSize) && other.mSize) std::memcpy(mBuf, other.mBuf, (size_t)other.mSize);
  }

  void* mBuf = nullptr;
  int mSize = 0;
  int mCapacity = 0;
  int mGranularity;
};

// Typed view of a heap buffer: sizes count elements of T (trivially copyable types only).
template <class T>
class WDL_TypedBuf
{
public:
  explicit WDL_TypedBuf(int granularityBytes = 4096) : mHeap(granularityBytes) {}

  T* Get() const { return static_cast<T*>(mHeap.Get()); }
  int GetSize() const { return mHeap.GetSize() / (int)sizeof(T); }

  // Sets the number of elements; returns the data or null (see WDL_HeapBuf::Resize).
  T* Resize(int count, bool resizeDown = true)
  {
    if (count < 0) count = 0;
    if ((long long)count * (long long)sizeof(T) > 0x7fffffffLL) return nullptr;
    return static_cast<T*>(mHeap.Resize(count * (int)sizeof(T), resizeDown));
  }

  // Appends one element; returns its place or null when memory ran out.
  T* Add(const T& value)
  {
    const int count = GetSize();
    if (!Resize(count + 1, false)) return nullptr;
    T* place = Get() + count;
    *place = value;
    return place;
  }

private:
  WDL_HeapBuf mHeap;
};
