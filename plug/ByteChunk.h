#pragma once
// Growable byte buffer holding one serialised state. Writers append at the end; readers take
// a start position and return the position after what they read, or -1 when the data ran out.

#include <cstdint>

#include "platform/wdl/WDL_HeapBuf.h"

class ByteChunk
{
public:
  explicit ByteChunk(int granularity = 4096) : mBytes(granularity) {}

  // Appends size bytes; returns the new size, or -1 (nothing appended) for a negative size
  // or when memory ran out.
  int PutBytes(const void* data, int size);
  // Copies size bytes from startPos; returns startPos + size, or -1 when they are not all there.
  int GetBytes(void* data, int size, int startPos) const;

  template <class T>
  int Put(const T* value)
  {
    return PutBytes(value, (int)sizeof(T));
  }
  template <class T>
  int Get(T* value, int startPos) const
  {
    return GetBytes(value, (int)sizeof(T), startPos);
  }

  int PutChunk(const ByteChunk* other) { return PutBytes(other->GetData(), other->Size()); }

  void Clear() { mBytes.Resize(0, false); }
  int Size() const { return mBytes.GetSize(); }
  // Sets the size; new bytes are zero. Returns the size reached.
  int Resize(int newSize);
  uint8_t* GetData() const { return static_cast<uint8_t*>(mBytes.Get()); }
  bool IsEqual(const ByteChunk& other) const;

private:
  WDL_HeapBuf mBytes;
};
