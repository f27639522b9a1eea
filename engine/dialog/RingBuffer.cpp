/*
 * Keeps a float FIFO in caller memory. Write and WriteScaled copy in at the write position, and
 * Read copies out at the read position. Each splits its copy in two where it passes the end of the
 * data and wraps the position modulo the capacity. GetCount derives the stored count from the two
 * positions alone, so the caller must keep the count below the capacity.
 */
#include "engine/dialog/RingBuffer.h"

#include <algorithm>
#include <cstring>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/FloatVector.h"

int RingBuffer::GetMemSize(int n)
{
  // The 16-byte header for the fields comes first, then 4 bytes per float; 100 floats take 416
  // bytes.
  return kHeaderBytes + 4 * n;
}

int RingBuffer::Init(void* memory, int size, int n)
{
  if (n <= 0 || size < GetMemSize(n)) return -1;
  RingBuffer* ring = CreateInCallerMemory<RingBuffer>(memory, size);
  if (ring == nullptr) return -1;
  ring->mCapacity = static_cast<unsigned>(n);
  std::memset(ring->Data(), 0, sizeof(float) * static_cast<unsigned>(n));
  return 0;
}

void RingBuffer::Write(const float* source, int n)
{
  const unsigned count = static_cast<unsigned>(n);
  // This is the part up to the end of the data. With capacity 8, position 6 and 5 samples, 2 go to
  // 6..7 and 3 to 0..2, and the position becomes 11 % 8 = 3.
  const unsigned first = std::min(count, mCapacity - mWritePos);
  std::memcpy(Data() + mWritePos, source, sizeof(float) * first);
  std::memcpy(Data(), source + first, sizeof(float) * (count - first));
  mWritePos = (mWritePos + count) % mCapacity;
}

namespace {

void Scale(const float* source, float* destination, unsigned n, float scale)
{
  const Float4 scale4 = {scale, scale, scale, scale};
  unsigned i = 0;
  // Eight floats per pass as two vectors, then the rest one by one.
  for (; i + 8 <= n; i += 8) {
    StoreFloat4(destination + i, LoadFloat4(source + i) * scale4);
    StoreFloat4(destination + i + 4, LoadFloat4(source + i + 4) * scale4);
  }
  for (; i < n; ++i) destination[i] = source[i] * scale;
}

}  // namespace

void RingBuffer::WriteScaled(const float* source, int n, float scale)
{
  const unsigned count = static_cast<unsigned>(n);
  const unsigned first = std::min(count, mCapacity - mWritePos);
  Scale(source, Data() + mWritePos, first, scale);
  Scale(source + first, Data(), count - first, scale);
  mWritePos = (mWritePos + count) % mCapacity;
}

void RingBuffer::Read(float* destination, int n)
{
  const unsigned count = static_cast<unsigned>(n);
  const unsigned first = std::min(count, mCapacity - mReadPos);
  std::memcpy(destination, Data() + mReadPos, sizeof(float) * first);
  std::memcpy(destination + first, Data(), sizeof(float) * (count - first));
  mReadPos = (mReadPos + count) % mCapacity;
}

int RingBuffer::GetCount() const
{
  const int count = static_cast<int>(mWritePos) - static_cast<int>(mReadPos);
  // Equal positions give 0, so a full ring would read as empty.
  return count < 0 ? count + static_cast<int>(mCapacity) : count;
}
