#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// The speech detector and its parts allocate nothing: each lives in memory its caller provides.
// These helpers start a part's lifetime in that memory and find it again on later calls.

// Value-initialises a T in memory (its arrays start zeroed); null when the memory is missing,
// too small or not aligned for T.
template <class T>
T* CreateInCallerMemory(void* memory, int size)
{
  if (memory == nullptr || size < static_cast<int>(sizeof(T))) return nullptr;
  if (reinterpret_cast<std::uintptr_t>(memory) % alignof(T) != 0) return nullptr;
  return new (memory) T();
}

template <class T>
T* InCallerMemory(void* memory)
{
  return std::launder(static_cast<T*>(memory));
}

// The entry points every part shares: its size, and Init, which starts it zeroed in its memory
// (0, or -1 when the memory is missing, too small or misaligned).
template <class Part>
struct CallerMemoryPart
{
  static int GetMemSize() { return static_cast<int>(sizeof(Part)); }
  static int Init(void* memory, int size) { return CreateInCallerMemory<Part>(memory, size) ? 0 : -1; }
};

// Byte sizes of the parts inside one block are padded so that every part starts on 16 bytes.
constexpr int PadTo16(int bytes)
{
  return (bytes + 15) & ~15;
}

// An owned, zeroed, 16-byte aligned block for the parts that live in caller memory.
class AlignedBlock
{
public:
  AlignedBlock() = default;
  AlignedBlock(const AlignedBlock&) = delete;
  AlignedBlock& operator=(const AlignedBlock&) = delete;
  ~AlignedBlock() { Release(); }

  // Replaces the block by a zeroed one of size bytes; false (and no block) when the memory
  // cannot be had or size is not positive.
  bool Allocate(int size)
  {
    Release();
    if (size <= 0) return false;
    const size_t bytes = static_cast<size_t>(PadTo16(size));
    mData = ::operator new (bytes, std::align_val_t{16}, std::nothrow);
    if (mData == nullptr) return false;
    std::memset(mData, 0, bytes);
    mSize = size;
    return true;
  }
  void Release()
  {
    if (mData != nullptr) ::operator delete (mData, std::align_val_t{16});
    mData = nullptr;
    mSize = 0;
  }
  void* Data() const { return mData; }
  int Size() const { return mSize; }

private:
  void* mData = nullptr;
  int mSize = 0;
};
