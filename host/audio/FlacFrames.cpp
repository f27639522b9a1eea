#include "host/audio/FlacFrames.h"

#include <array>
#include <cstdint>

namespace {

// The longest frame header: sync code and codes, a number of 7 bytes, a block size and a rate of 2
// bytes each, and its check sum.
constexpr size_t kLongestHeader = 16;

// The check sums of a frame: CRC-8 (polynomial x^8 + x^2 + x + 1) over its header, CRC-16
// (polynomial x^16 + x^15 + x^2 + 1) over the whole frame, each starting from zero.
uint8_t Crc8(const unsigned char* bytes, size_t count)
{
  uint8_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

uint16_t Crc16(const unsigned char* bytes, size_t count)
{
  // A byte at a time, by a table of what each top byte adds.
  static const auto table = [] {
    std::array<uint16_t, 256> values{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      uint16_t crc = uint16_t(byte << 8);
      for (int bit = 0; bit < 8; ++bit) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
      values[byte] = crc;
    }
    return values;
  }();
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = uint16_t((crc << 8) ^ table[(crc >> 8) ^ bytes[i]]);
  return crc;
}

// The bytes of the number in a header (the frame's or its first sample's, coded as UTF-8 codes a
// character, in up to 7 bytes) by its first byte; 0 for a byte that starts none.
size_t NumberBytes(unsigned char first)
{
  if (first < 0x80) return 1;
  if (first < 0xC0 || first == 0xFF) return 0;
  size_t bytes = 1;
  while (bytes < 7 && (first & (0x80 >> bytes)) != 0) ++bytes;
  return bytes;
}

// The bytes of a frame header, its check sum included, by what its first five say; 0 where its
// number starts with a byte that starts none. The block size and rate follow the number where
// their codes say.
size_t HeaderLength(const unsigned char* bytes)
{
  const size_t number = NumberBytes(bytes[4]);
  if (number == 0) return 0;
  const int blockCode = bytes[2] >> 4, rateCode = bytes[2] & 0x0F;
  const size_t blockBytes = blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
  const size_t rateBytes = rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
  return 4 + number + blockBytes + rateBytes + 1;
}

bool StartsWithSync(const unsigned char* bytes, size_t count)
{
  return count >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xFE) == 0xF8;
}

// The bytes of the frame header at bytes (count of them there), its check sum included; 0 where
// none starts there.
size_t HeaderBytes(const unsigned char* bytes, size_t count)
{
  // The sync code and a reserved bit of 0, the block size (code 0 reserved), the rate (code 15
  // invalid), the channels (codes 11 to 15 reserved), the sample size (code 3 reserved) and a
  // reserved bit of 0.
  if (count < 6 || !StartsWithSync(bytes, count)) return 0;
  const int blockCode = bytes[2] >> 4, rateCode = bytes[2] & 0x0F;
  const int channelCode = bytes[3] >> 4, sizeCode = (bytes[3] >> 1) & 0x07;
  if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (bytes[3] & 1) != 0) return 0;
  const size_t length = HeaderLength(bytes);
  if (length == 0 || length > count) return 0;
  for (size_t i = 5; i < 4 + NumberBytes(bytes[4]); ++i)
    if ((bytes[i] & 0xC0) != 0x80) return 0;
  return Crc8(bytes, length - 1) == bytes[length - 1] ? length : 0;
}

// Whether the count bytes at bytes are the start of a frame header that ends past them: the
// library, reading it, meets the end and stops there as at the end of the audio.
bool StartsHeader(const unsigned char* bytes, size_t count)
{
  if (count == 0 || bytes[0] != 0xFF || (count >= 2 && !StartsWithSync(bytes, count))) return false;
  return count < 5 || count < HeaderLength(bytes);
}

enum class Ending { kWholeFrame, kCutFrame, kNotKnown };

// How the count bytes end. Back from the end, header by header: the bytes from one to the end make
// a whole frame (its check sum, its last two bytes included, comes to zero), or those up to the
// header after it do, and the bytes after that are not one. Where they hold no whole frame (fewer
// bytes than one), it is not known.
Ending EndOf(const unsigned char* bytes, size_t count)
{
  size_t next = count;
  for (size_t at = count; at-- > 0;) {
    const size_t header = HeaderBytes(bytes + at, count - at);
    if (header == 0 || count - at < header + 2) continue;
    if (Crc16(bytes + at, count - at) == 0) return Ending::kWholeFrame;
    if (next < count && Crc16(bytes + at, next - at) == 0) return Ending::kCutFrame;
    next = at;
  }
  return Ending::kNotKnown;
}

}  // namespace

bool FlacFrames::EndCutShort(const unsigned char* bytes, size_t count, int64_t largestFrame)
{
  // After the last whole frame, the library stops quietly where the next frame's header is cut
  // short, and loses sync at any other byte.
  bool cut = false, known = false;
  for (size_t rest = 0; rest <= kLongestHeader && rest < count; ++rest) {
    if (rest > 0 && !StartsHeader(bytes + count - rest, rest)) continue;
    const Ending ending = EndOf(bytes, count - rest);
    if (ending == Ending::kWholeFrame) return false;
    cut = cut || ending == Ending::kCutFrame;
    known = known || ending != Ending::kNotKnown;
  }
  return cut || (!known && largestFrame >= 0 && int64_t(count) > largestFrame);
}

int64_t FlacFrames::LargestFrame(const unsigned char* first, size_t count)
{
  // "fLaC", then the description's block: its header, the smallest and largest block (2 bytes
  // each), the smallest and largest frame (3 bytes each), then 20 bits of rate, 3 of channels and
  // 5 of sample size, each less one.
  if (count < 22 || first[0] != 'f' || first[1] != 'L' || first[2] != 'a' || first[3] != 'C' || (first[4] & 0x7F) != 0)
    return -1;
  const int64_t largestFrame = (int64_t(first[15]) << 16) | (int64_t(first[16]) << 8) | first[17];
  if (largestFrame > 0) return largestFrame;
  const int64_t block = (int64_t(first[10]) << 8) | first[11];
  const int64_t channels = ((first[20] >> 1) & 0x07) + 1, bits = (((first[20] & 1) << 4) | (first[21] >> 4)) + 1;
  // Each channel's samples written out whole, one bit more for a side channel, with its own
  // header, and the frame's header and check sum.
  return int64_t(kLongestHeader) + 2 + channels * (2 + (block * (bits + 1) + 7) / 8);
}
