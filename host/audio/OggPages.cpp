#include "host/audio/OggPages.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "host/audio/ByteNumbers.h"

namespace {

// A page header: "OggS", its version (0), its flags, the granule position (8 bytes), the stream's
// serial number and the page's (4 bytes each), the check sum (4), the count of segments, then a
// byte for each segment giving its length.
constexpr size_t kHeaderBytes = 27;
constexpr size_t kSerialAt = 14;
constexpr size_t kChecksumAt = 22;
constexpr unsigned char kBeginningOfStream = 0x02;
constexpr unsigned char kEndOfStream = 0x04;
constexpr char kCapture[] = "OggS";
// The longest page: its header with 255 segments of 255 bytes.
constexpr size_t kLongestPage = kHeaderBytes + 255 + 255 * 255;

// CRC-32 (polynomial 0x04c11db7, not reflected, starting from zero) over the page, its check sum
// read as zeros.
uint32_t PageChecksum(const unsigned char* page, size_t count)
{
  static const auto table = [] {
    std::array<uint32_t, 256> values{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t crc = byte << 24;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
      values[byte] = crc;
    }
    return values;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char byte = i >= kChecksumAt && i < kChecksumAt + 4 ? 0 : page[i];
    crc = (crc << 8) ^ table[(crc >> 24) ^ byte];
  }
  return crc;
}

// The bytes of the whole page at bytes (count of them there); 0 where none starts there or it does
// not come whole.
size_t WholePage(const unsigned char* bytes, size_t count)
{
  if (count < kHeaderBytes || std::memcmp(bytes, kCapture, 4) != 0 || bytes[4] != 0) return 0;
  const size_t segments = bytes[26];
  if (count < kHeaderBytes + segments) return 0;
  size_t length = kHeaderBytes + segments;
  for (size_t i = 0; i < segments; ++i) length += bytes[kHeaderBytes + i];
  if (length > count) return 0;
  return PageChecksum(bytes, length) == Number(bytes + kChecksumAt, 4, false) ? length : 0;
}

// Whether the count bytes start as a page does: the capture pattern, or as much of it as there is.
bool StartsPage(const unsigned char* bytes, size_t count)
{
  return std::memcmp(bytes, kCapture, count < 4 ? count : 4) == 0;
}

// Back from the end to the last whole page: pages follow one another with nothing between, so
// what follows it is the start of a page cut short, or bytes that are none. It starts within the
// last two longest pages, or the bytes do not end as Ogg does. Its offset, and its bytes in length;
// count where there is none.
size_t LastWholePage(const unsigned char* bytes, size_t count, size_t* length)
{
  const size_t first = count > 2 * kLongestPage ? count - 2 * kLongestPage : 0;
  for (size_t at = count; at-- > first;) {
    *length = WholePage(bytes + at, count - at);
    if (*length != 0) return at;
  }
  return count;
}

// Whether the count bytes, whose last whole page is at last, hold a link after the first of a
// stream whose first page has the serial number firstSerial.
bool Chained(const unsigned char* bytes, size_t count, size_t last, uint32_t firstSerial)
{
  if (Number(bytes + last + kSerialAt, 4, false) != firstSerial) return true;
  // A link of the same serial number (a file joined to itself) shows where it begins: a link's
  // pages that begin its logical streams come first, so only a next link's follow a page that ends
  // one. Pages are followed from the first whole one, which starts within the longest page, to the
  // first bytes that are none.
  size_t at = 0;
  while (at < count && at < kLongestPage && WholePage(bytes + at, count - at) == 0) ++at;
  bool endedOne = false;
  for (size_t page = 0; at < count && (page = WholePage(bytes + at, count - at)) != 0; at += page) {
    if (endedOne && (bytes[at + 5] & kBeginningOfStream) != 0) return true;
    endedOne = (bytes[at + 5] & kEndOfStream) != 0;
  }
  return false;
}

}  // namespace

OggPages::End OggPages::EndOf(const unsigned char* bytes, size_t count, const uint32_t* firstSerial)
{
  size_t page = 0;
  const size_t at = LastWholePage(bytes, count, &page);
  if (at == count) return End::kWhole;
  if (firstSerial && Chained(bytes, count, at, *firstSerial)) return End::kChained;
  const size_t rest = count - at - page;
  if (rest > 0 && StartsPage(bytes + at + page, rest)) return End::kWithinPage;
  return (bytes[at + 5] & kEndOfStream) != 0 ? End::kWhole : End::kBeforeLast;
}

bool OggPages::Serial(const unsigned char* bytes, size_t count, uint32_t* serial)
{
  if (count < kSerialAt + 4 || std::memcmp(bytes, kCapture, 4) != 0 || bytes[4] != 0) return false;
  *serial = uint32_t(Number(bytes + kSerialAt, 4, false));
  return true;
}
