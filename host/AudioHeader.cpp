#include "host/AudioHeader.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A container's walk stops after this many chunks: a header of more is not one a program wrote.
constexpr int kMostChunks = 100000;

// Sizes WAV headers give their audio data when written to a stream before its length was known:
// the largest size, or the largest some programs write.
constexpr uint32_t kUnknownDataBytes[] = {0xFFFFFFFFu, 0x7FFFF000u};

// Wave64's chunk names: GUIDs whose first four bytes spell the name, followed by these twelve.
constexpr unsigned char kWave64Tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr unsigned char kWave64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                           0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};

// The offset bytes after at, or -1 where it would pass any length a file can have.
int64_t After(int64_t at, int64_t bytes)
{
  constexpr int64_t kFarthest = std::numeric_limits<int64_t>::max() / 2;
  return bytes < 0 || at < 0 || bytes > kFarthest - at ? -1 : at + bytes;
}

uint64_t Number(const unsigned char* bytes, int count, bool bigEndian)
{
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= uint64_t(bytes[bigEndian ? count - 1 - i : i]) << (8 * i);
  return value;
}

// An 80-bit IEEE 754 extended number (AIFF's sample rate), big-endian.
double Extended(const unsigned char* bytes)
{
  const int exponent = int(Number(bytes, 2, true) & 0x7FFF);
  const uint64_t mantissa = Number(bytes + 2, 8, true);
  const bool negative = (bytes[0] & 0x80) != 0;
  double value;
  if (exponent == 0x7FFF)
    value = (mantissa << 1) != 0 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
  else
    value = std::ldexp(double(mantissa), exponent - 16383 - 63);
  return negative ? -value : value;
}

double Double(const unsigned char* bytes)
{
  const uint64_t bits = Number(bytes, 8, true);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The chunks of a container one after another, each read by its header.
struct ChunkWalk
{
  const AudioHeader::ByteReader& read;
  int64_t length;
  bool pastData;
  AudioHeader header;

  bool Bytes(int64_t offset, unsigned char* bytes, size_t count) const { return read(offset, bytes, count); }
  void Data(int64_t offset, int64_t bytes)
  {
    header.mDataOffset = offset;
    header.mDataBytes = bytes;
  }
  // Whether to read on at next, the offset after a chunk: not past the end, nor (for a stream)
  // past the start of the audio data.
  bool Continue(int64_t next) const { return next > 0 && next < length && (pastData || header.mDataOffset < 0); }
  void SetRate(double rate)
  {
    header.mHasSampleRate = true;
    header.mSampleRate = rate;
  }
};

// WAV's format chunk: the sample rate, and the blocks of the audio.
void ReadWaveFormat(ChunkWalk* walk, int64_t at, int64_t size, bool bigEndian)
{
  unsigned char format[20] = {};
  if (size < 16 || !walk->Bytes(at, format, size >= 20 ? 20 : 16)) return;
  walk->SetRate(double(Number(format + 4, 4, bigEndian)));
  walk->header.mBlockBytes = int64_t(Number(format + 12, 2, bigEndian));
  const uint64_t tag = Number(format, 2, bigEndian);
  // The compressed formats of blocks of many frames give their frames in each block after the
  // size of their extra bytes.
  const bool blocksOfFrames = tag == 0x0002 || tag == 0x0011 || tag == 0x0031;
  if (blocksOfFrames && size >= 20) walk->header.mBlockFrames = int64_t(Number(format + 18, 2, bigEndian));
  walk->header.mComplete = walk->header.mDataOffset >= 0;
}

void ReadRiff(ChunkWalk* walk, bool bigEndian, bool rf64)
{
  int64_t ds64DataBytes = -1;
  int64_t at = 12;
  for (int count = 0; count < kMostChunks && walk->Continue(at); ++count) {
    unsigned char chunk[8];
    if (!walk->Bytes(at, chunk, 8)) break;
    const uint32_t size = uint32_t(Number(chunk + 4, 4, bigEndian));
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      ReadWaveFormat(walk, at + 8, size, bigEndian);
    } else if (rf64 && std::memcmp(chunk, "ds64", 4) == 0) {
      unsigned char sizes[16];
      if (size >= 16 && walk->Bytes(at + 8, sizes, 16)) ds64DataBytes = int64_t(Number(sizes + 8, 8, false));
    } else if (std::memcmp(chunk, "data", 4) == 0 && walk->header.mDataOffset < 0) {
      const bool fromDs64 = rf64 && size == 0xFFFFFFFFu;
      walk->Data(at + 8, fromDs64 ? ds64DataBytes : int64_t(size));
      for (uint32_t unknown : kUnknownDataBytes)
        if (!rf64 && size == unknown) walk->header.mLengthUnknown = true;
      if (fromDs64 && ds64DataBytes < 0) walk->header.mLengthUnknown = true;
      walk->header.mComplete = walk->header.mBlockBytes > 0;
      if (walk->header.mLengthUnknown || walk->header.mDataBytes < 0) break;
      at = After(at, 8 + walk->header.mDataBytes + (walk->header.mDataBytes & 1));
      continue;
    }
    at += 8 + int64_t(size) + (size & 1);
  }
}

void ReadWave64(ChunkWalk* walk)
{
  int64_t at = 40;
  for (int count = 0; count < kMostChunks && walk->Continue(at); ++count) {
    unsigned char chunk[24];
    if (!walk->Bytes(at, chunk, 24)) break;
    const int64_t size = int64_t(Number(chunk + 16, 8, false));
    if (size < 24) break;
    const bool named = std::memcmp(chunk + 4, kWave64Tail, 12) == 0;
    if (named && std::memcmp(chunk, "fmt ", 4) == 0) {
      ReadWaveFormat(walk, at + 24, size - 24, false);
    } else if (named && std::memcmp(chunk, "data", 4) == 0 && walk->header.mDataOffset < 0) {
      walk->Data(at + 24, size - 24);
      walk->header.mComplete = walk->header.mBlockBytes > 0;
    }
    at = After(at, size / 8 * 8 + (size % 8 != 0 ? 8 : 0));
  }
}

void ReadAiff(ChunkWalk* walk)
{
  int64_t at = 12;
  for (int count = 0; count < kMostChunks && walk->Continue(at); ++count) {
    unsigned char chunk[8];
    if (!walk->Bytes(at, chunk, 8)) break;
    const uint32_t size = uint32_t(Number(chunk + 4, 4, true));
    if (std::memcmp(chunk, "COMM", 4) == 0) {
      unsigned char common[18];
      if (size >= 18 && walk->Bytes(at + 8, common, 18)) {
        walk->header.mFrames = int64_t(Number(common + 2, 4, true));
        walk->SetRate(Extended(common + 8));
        walk->header.mComplete = walk->header.mDataOffset >= 0;
      }
    } else if (std::memcmp(chunk, "SSND", 4) == 0 && walk->header.mDataOffset < 0) {
      unsigned char offset[4];
      if (size < 8 || !walk->Bytes(at + 8, offset, 4)) break;
      const int64_t skip = int64_t(Number(offset, 4, true));
      walk->Data(at + 16 + skip, int64_t(size) - 8 - skip);
      walk->header.mComplete = walk->header.mFrames >= 0;
    }
    at += 8 + int64_t(size) + (size & 1);
  }
}

void ReadCaf(ChunkWalk* walk)
{
  int64_t at = 8;
  int64_t bytesPerPacket = 0, framesPerPacket = 0, validFrames = -1;
  for (int count = 0; count < kMostChunks && walk->Continue(at); ++count) {
    unsigned char chunk[12];
    if (!walk->Bytes(at, chunk, 12)) break;
    const int64_t size = int64_t(Number(chunk + 4, 8, true));
    if (std::memcmp(chunk, "desc", 4) == 0) {
      unsigned char description[32];
      if (size >= 32 && walk->Bytes(at + 12, description, 32)) {
        walk->SetRate(Double(description));
        bytesPerPacket = int64_t(Number(description + 16, 4, true));
        framesPerPacket = int64_t(Number(description + 20, 4, true));
      }
    } else if (std::memcmp(chunk, "pakt", 4) == 0) {
      unsigned char table[16];
      if (size >= 16 && walk->Bytes(at + 12, table, 16)) validFrames = int64_t(Number(table + 8, 8, true));
    } else if (std::memcmp(chunk, "data", 4) == 0 && walk->header.mDataOffset < 0) {
      // The data starts after its edit count; a size of -1 runs to the end of the file.
      walk->Data(at + 16, size < 0 ? -1 : size - 4);
      walk->header.mLengthUnknown = size == -1;
      if (size < 4) break;
    }
    if (size < 0) break;
    at = After(at + 12, size);
  }
  walk->header.mComplete = walk->header.mHasSampleRate && walk->header.mDataOffset >= 0;
  if (validFrames >= 0) {
    walk->header.mFrames = validFrames;
  } else if (bytesPerPacket > 0 && framesPerPacket > 0) {
    walk->header.mBlockBytes = bytesPerPacket;
    walk->header.mBlockFrames = framesPerPacket;
  }
}

}  // namespace

AudioHeader AudioHeader::Read(const ByteReader& read, int64_t length, bool pastData)
{
  ChunkWalk walk{read, length, pastData, AudioHeader()};
  unsigned char start[16];
  if (!read(0, start, sizeof start)) return walk.header;
  const bool wave = std::memcmp(start + 8, "WAVE", 4) == 0;
  const bool aiff = std::memcmp(start + 8, "AIFF", 4) == 0 || std::memcmp(start + 8, "AIFC", 4) == 0;
  walk.header.mContainer = true;
  if (wave && std::memcmp(start, "RIFF", 4) == 0)
    ReadRiff(&walk, false, false);
  else if (wave && std::memcmp(start, "RIFX", 4) == 0)
    ReadRiff(&walk, true, false);
  else if (wave && std::memcmp(start, "RF64", 4) == 0)
    ReadRiff(&walk, false, true);
  else if (std::memcmp(start, kWave64Riff, 16) == 0)
    ReadWave64(&walk);
  else if (aiff && std::memcmp(start, "FORM", 4) == 0)
    ReadAiff(&walk);
  else if (std::memcmp(start, "caff", 4) == 0)
    ReadCaf(&walk);
  else
    walk.header.mContainer = false;
  return walk.header;
}

int64_t AudioHeader::DeclaredFrames() const
{
  if (!mComplete || mLengthUnknown) return -1;
  if (mFrames >= 0) return mFrames;
  if (mDataBytes < 0 || mBlockBytes <= 0) return -1;
  return mDataBytes / mBlockBytes * mBlockFrames;
}
