// Planar float buffers for one block of a number of channels, with the channel pointers a render
// call takes.
#pragma once

#include <cstddef>
#include <vector>

struct BlockBuffers
{
  BlockBuffers(int channels, int frames) : mData(size_t(channels), std::vector<float>(size_t(frames), 0.0f))
  {
    for (auto& channel : mData) mPointers.push_back(channel.data());
  }
  // The pointers name this object's own channels.
  BlockBuffers(const BlockBuffers&) = delete;
  BlockBuffers& operator=(const BlockBuffers&) = delete;

  std::vector<std::vector<float>> mData;
  std::vector<float*> mPointers;
};
