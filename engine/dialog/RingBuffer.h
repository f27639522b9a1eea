#pragma once

// Float FIFO in caller memory: the fields, then the data (capacity floats). Unchecked: the caller
// keeps the count below the capacity and reads only what is there.
struct RingBuffer
{
  static constexpr int kHeaderBytes = 16;

  unsigned mCapacity;
  unsigned mWritePos;
  unsigned mReadPos;

  static int GetMemSize(int n);
  // Capacity n, data zeroed, both positions 0; -1 when the memory is missing or too small.
  static int Init(void* memory, int size, int n);

  void Write(const float* source, int n);
  // Write of source[i] x scale, in one pass.
  void WriteScaled(const float* source, int n, float scale);
  void Read(float* destination, int n);
  int GetCount() const;

private:
  float* Data() { return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(this) + kHeaderBytes); }
};

static_assert(sizeof(RingBuffer) <= RingBuffer::kHeaderBytes, "ring fields fit before the data");
