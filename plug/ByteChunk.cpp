/*
 * Stores serialised bytes in a heap buffer that never shrinks its capacity here, because every
 * resize passes resizeDown false.
 */
#include "plug/ByteChunk.h"

#include <cstring>

int ByteChunk::PutBytes(const void* data, int size)
{
  const int oldSize = Size();
  // The sum is checked in 64 bits before any int arithmetic.
  if (size < 0 || (long long)oldSize + size > 0x7fffffffLL) return -1;
  if (size == 0) return oldSize;
  if (!data || !mBytes.Resize(oldSize + size, false)) return -1;
  std::memcpy(GetData() + oldSize, data, (size_t)size);
  return Size();
}

int ByteChunk::GetBytes(void* data, int size, int startPos) const
{
  if (startPos < 0 || size < 0 || (long long)startPos + size > Size()) return -1;
  if (size) std::memcpy(data, GetData() + startPos, (size_t)size);
  return startPos + size;
}

int ByteChunk::Resize(int newSize)
{
  const int oldSize = Size();
  if (newSize < 0) newSize = 0;
  // When growing fails, the size and contents stay and the old size comes back; grown bytes are
  // zeroed, and shrinking only changes the size.
  if (newSize > oldSize && !mBytes.Resize(newSize, false)) return oldSize;
  if (newSize > oldSize)
    std::memset(GetData() + oldSize, 0, (size_t)(newSize - oldSize));
  else
    mBytes.Resize(newSize, false);
  return Size();
}

bool ByteChunk::IsEqual(const ByteChunk& other) const
{
  return Size() == other.Size() && (Size() == 0 || std::memcmp(GetData(), other.GetData(), (size_t)Size()) == 0);
}
