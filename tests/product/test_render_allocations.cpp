// The audio callback allocates nothing: every mode, weighting, channel configuration, true-peak
// and sync setting, at block sizes from one frame to several thousand, with the allocation
// functions of the whole process counted while it renders.

#include "tests/product/BrelvoTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Counted on the thread that renders, only while it renders.
thread_local bool tCounting = false;
// Reset to zero before each rendered block and read after it; only the rendering thread adds to
// it, and only while its tCounting is set.
std::atomic<long> gAllocations{0};

// Asks malloc for at least one byte, so a zero-size new still gets its own non-null pointer;
// failure throws bad_alloc, as plain new must.
void* Allocate(std::size_t size)
{
  if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
  void* memory = std::malloc(size ? size : 1);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
  if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(alignment);
  // Rounds the size up to a multiple of the alignment, as aligned_alloc requires: 10 bytes at
  // alignment 16 become 16, and 40 become 48.
  void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (!memory) throw std::bad_alloc();
  return memory;
}

}  // namespace

// Replacing the global forms routes every allocation in the process through the counter, including
// ones made inside libraries the plug-in calls.
void* operator new(std::size_t size)
{
  return Allocate(size);
}
void* operator new[](std::size_t size)
{
  return Allocate(size);
}
// The nothrow forms count the same way but return null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
  return AllocateAligned(size, alignment);
}
// Turns the throwing helper's bad_alloc into the null result a nothrow form must give.
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  try {
    return AllocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  try {
    return AllocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Every new form above gets its memory from malloc or aligned_alloc, so every delete form frees
// with std::free and ignores the size and alignment it is passed.
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
  std::free(memory);
}
void operator delete(void* memory) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
  std::free(memory);
}

namespace {

// Values passed to SetFromHost: type picks the mode, config the channel configuration of that
// mode, and truePeak and sync are 0 or 1.
struct Setting
{
  int type;
  int config;
  int weighting;
  int truePeak;
  int sync;
};

TEST(RenderAllocations, NoneInAnyModeOrBlockSize)
{
  ScopedDataHome home;
  TestBrelvo plug;
  // Six inputs and six outputs, matching the six buffers below.
  plug.Connect(6, 6);
  // A running host transport lets the settings with sync on render along their sync path.
  plug.mHostTransport = true;
  plug.mTransportRunning = true;

  std::vector<Setting> settings;
  // Five configurations times seven RMS weightings plus one EBU and one DIAL entry give 45
  // settings; the three below, with true peak off and sync on, make 48.
  for (int config = 0; config < 5; ++config) {
    for (int weighting = 0; weighting < 7; ++weighting) settings.push_back({kTypeRMS, config, weighting, 1, 0});
    settings.push_back({kTypeEBU, config, 0, 1, 0});
    settings.push_back({kTypeDIAL, config, 0, 1, 0});
  }
  settings.push_back({kTypeRMS, 4, 2, 0, 1});
  settings.push_back({kTypeEBU, 4, 0, 0, 1});
  settings.push_back({kTypeDIAL, 1, 0, 0, 1});

  // Buffers are allocated once, at the largest block size and outside counting, so each block
  // reuses them.
  const int kLargest = 4096;
  std::vector<std::vector<double>> in = Buffers(6, kLargest, 0.0), out = Buffers(6, kLargest, 0.0);
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < kLargest; ++i) in[k][i] = 0.3 * std::sin(0.01 * (k + 1) * i);

  for (const Setting& s : settings) {
    // The trace text is built here, before counting starts, so its allocations are not counted.
    SCOPED_TRACE("type " + std::to_string(s.type) + ", config " + std::to_string(s.config) + ", weighting " +
                 std::to_string(s.weighting) + ", sync " + std::to_string(s.sync));
    plug.SetFromHost(kType, s.type);
    plug.SetFromHost(s.type == kTypeRMS   ? kRMSChannelConfig
                     : s.type == kTypeEBU ? kEBUChannelConfig
                                          : kDialChannelConfig,
                     s.config);
    // Set for every type; only the RMS entries vary it.
    plug.SetFromHost(kRMSWeighting, s.weighting);
    plug.SetFromHost(kEnableTruePeak, s.truePeak);
    plug.SetFromHost(kSync, s.sync);
    // One frame, 63, 64 and 65 around a 64-frame boundary, and up to the full buffer.
    for (int frames : {1, 63, 64, 65, 512, kLargest}) {
      gAllocations = 0;
      // Counting starts only after the parameter changes, so allocations they make are not
      // counted.
      tCounting = true;
      plug.Render(in, out, frames);
      tCounting = false;
      // The failure message is streamed after counting has stopped, so its allocations do not
      // count.
      EXPECT_EQ(gAllocations.load(), 0) << frames << " frames";
    }
  }
}

}  // namespace
