#include "host/audio/FlacFrames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "host/audio/ByteNumbers.h"
#include "host/audio/FlacSubframes.h"

namespace {

// The longest frame header: sync code and codes, a number of 7 bytes, a block size and a rate of 2
// bytes each, and its check sum.
constexpr size_t kLongestHeader = 16;

// The most bytes a frame of channels channels, of block samples of bits bits each, can take: each
// channel's samples written out whole, one bit more for a side channel, with its own header, and
// the frame's header and check sum.
int64_t LongestFrame(int64_t channels, int64_t block, int64_t bits)
{
  return int64_t(kLongestHeader) + 2 + channels * (2 + (block * (bits + 1) + 7) / 8);
}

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

// Whether the count bytes at bytes are the start of a frame header that ends past them.
bool StartsHeader(const unsigned char* bytes, size_t count)
{
  if (count == 0 || bytes[0] != 0xFF || (count >= 2 && !StartsWithSync(bytes, count))) return false;
  return count < 5 || count < HeaderLength(bytes);
}

// The number in a header that starts with a byte that starts one (the frame's, or its first
// sample's).
int64_t CodedNumber(const unsigned char* bytes)
{
  const size_t count = NumberBytes(bytes[0]);
  int64_t number = bytes[0] & (count == 1 ? 0x7F : 0x3F >> (count - 1));
  for (size_t i = 1; i < count; ++i) number = (number << 6) | (bytes[i] & 0x3F);
  return number;
}

// The samples of a channel in the frame whose (whole) header is at bytes.
int BlockSize(const unsigned char* bytes)
{
  const int code = bytes[2] >> 4;
  const unsigned char* after = bytes + 4 + NumberBytes(bytes[4]);
  if (code == 1) return 192;
  if (code <= 5) return 576 << (code - 2);
  if (code == 6) return after[0] + 1;
  if (code == 7) return ((after[0] << 8) | after[1]) + 1;
  return 256 << (code - 8);
}

// The bytes at the end of the count at bytes that are tags, as taggers append them: an APEv2 tag
// (its footer last, its header first where its flags say), an ID3v1 tag of 128 bytes, or both.
size_t TagBytes(const unsigned char* bytes, size_t count)
{
  size_t tags = count >= 128 && std::memcmp(bytes + count - 128, "TAG", 3) == 0 ? 128 : 0;
  if (count - tags >= 32 && std::memcmp(bytes + count - tags - 32, "APETAGEX", 8) == 0) {
    const unsigned char* footer = bytes + count - tags - 32;
    const uint64_t size = Number(footer + 12, 4, false);
    const uint64_t header = (Number(footer + 20, 4, false) & 0x80000000u) ? 32 : 0;
    if (size >= 32 && size + header <= count - tags) tags += size_t(size + header);
  }
  return tags;
}

}  // namespace

FlacFrames::FlacFrames(const unsigned char* first, size_t count)
{
  // "fLaC", then the description's block: its header, the smallest and largest block (2 bytes
  // each), the smallest and largest frame (3 bytes each), then 20 bits of rate, 3 of channels and
  // 5 of sample size, each less one.
  if (count < 22 || first[0] != 'f' || first[1] != 'L' || first[2] != 'a' || first[3] != 'C' || (first[4] & 0x7F) != 0)
    return;
  mBlock = (int64_t(first[10]) << 8) | first[11];
  const int64_t channels = ((first[20] >> 1) & 0x07) + 1;
  mBits = (((first[20] & 1) << 4) | (first[21] >> 4)) + 1;
  mLargestFrame = (int64_t(first[15]) << 16) | (int64_t(first[16]) << 8) | first[17];
  // Not given: the most a frame of the largest block can take.
  if (mLargestFrame == 0) mLargestFrame = LongestFrame(channels, mBlock, mBits);
}

int64_t FlacFrames::FramesThrough(const unsigned char* header) const
{
  // A stream of blocks of one size numbers its frames; one of blocks of any size, its samples.
  const bool numbersSamples = (header[1] & 1) != 0;
  const int64_t number = CodedNumber(header + 4);
  if (!numbersSamples && mBlock == 0) return -1;
  return (numbersSamples ? number : number * mBlock) + BlockSize(header);
}

size_t FlacFrames::WholeFrame(const unsigned char* bytes, size_t count, size_t header) const
{
  // Channels 1 to 8 each on its own; or two, one of them a side channel: the second (left and
  // side, mid and side) or the first (side and right).
  static const int kSizes[8] = {0, 8, 12, 0, 16, 20, 24, 32};
  const int channelCode = bytes[3] >> 4, sizeCode = (bytes[3] >> 1) & 0x07;
  FlacSubframes::Layout layout;
  layout.block = BlockSize(bytes);
  layout.channels = channelCode < 8 ? channelCode + 1 : 2;
  layout.bits = sizeCode == 0 ? mBits : kSizes[sizeCode];
  layout.sideChannel = channelCode == 9 ? 0 : channelCode > 7 ? 1 : -1;
  if (layout.bits == 0) return 0;
  // A frame takes at most its samples written out whole: its subframes are walked no further.
  const size_t most = size_t(LongestFrame(layout.channels, layout.block, layout.bits));
  const size_t length = FlacSubframes::FrameLength(bytes, std::min(count, most), header, layout);
  return length > 0 && Crc16(bytes, length) == 0 ? length : 0;
}

FlacFrames::End FlacFrames::EndOf(const unsigned char* bytes, size_t count) const
{
  // Back from the end, header by header, to the last whole frame; then what follows it.
  End end;
  for (size_t at = count; at-- > 0;) {
    const size_t header = HeaderBytes(bytes + at, count - at);
    const size_t length = header == 0 ? 0 : WholeFrame(bytes + at, count - at, header);
    if (length == 0) continue;
    const unsigned char* rest = bytes + at + length;
    const size_t restCount = count - at - length;
    if (HeaderBytes(rest, restCount) > 0 || StartsHeader(rest, restCount)) {
      end.kind = End::Kind::kCut;
      return end;
    }
    end.kind = End::Kind::kWhole;
    end.frames = FramesThrough(bytes + at);
    end.bytesNotRead = TagBytes(rest, restCount) == restCount ? 0 : int64_t(restCount);
    return end;
  }
  if (mLargestFrame >= 0 && int64_t(count) > mLargestFrame) end.kind = End::Kind::kCut;
  return end;
}
