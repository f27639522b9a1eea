// Numbers as containers write them: count bytes (up to 8), little- or big-endian.
#pragma once

#include <cstdint>

inline uint64_t Number(const unsigned char* bytes, int count, bool bigEndian)
{
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= uint64_t(bytes[bigEndian ? count - 1 - i : i]) << (8 * i);
  return value;
}
