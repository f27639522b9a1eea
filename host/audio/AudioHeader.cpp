#include "host/audio/AudioHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/audio/ByteNumbers.h"

namespace {

// A container's walk stops after this many chunks: a header of more is not one a program wrote.
constexpr int kMostChunks = 100000;

// Sizes WAV headers give their audio data when written to a stream before its length was known:
// the largest size, or the largest some programs write.
constexpr uint32_t kUnknownDataBytes[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x7FFFF000u};
// A size some writers give in its place rounded down to whole blocks of the audio.
constexpr uint32_t kUnknownWholeBlocks = 0x7FFFF000u;
// The audio data size AIFF and AIFC writers give a stream of unknown length: this, or the most
// whole frames it holds.
constexpr int64_t kUnknownAiffDataBytes = 0x7F000000;
// A 64-bit size past this is one no file can hold: a writer's stand-in for an unknown length.
constexpr int64_t kMostFileBytes = int64_t(1) << 62;

// HTK's sample size (2 bytes) and kind (a waveform), big-endian, after its sample count and period.
constexpr unsigned char kHtkWaveform[4] = {0x00, 0x02, 0x00, 0x00};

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

// The most audio data of blocks of blockBytes bytes whose samples, counted in 31 bits as samples
// in each block times the blocks, the audio library can count; -1 where it can count any.
int64_t MostDataBytes(int64_t blockSamples, int64_t blockBytes)
{
  if (blockSamples <= 0 || blockBytes <= 0) return -1;
  return std::numeric_limits<int32_t>::max() / blockSamples * blockBytes;
}

// The audio library's raw format of samples of a fixed size that a WAV format tag gives at bits
// a sample (their bytes as the library takes them: whole bytes that hold the bits); 0 for others.
int WaveRawFormat(uint64_t tag, uint64_t bits, bool bigEndian)
{
  const int order = bigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
  switch (tag) {
  case 0x0001: {
    constexpr int kIntegers[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32};
    return bits >= 1 && bits <= 32 ? kIntegers[(bits + 7) / 8 - 1] | order : 0;
  }
  case 0x0003: return bits == 32 ? SF_FORMAT_FLOAT | order : bits == 64 ? SF_FORMAT_DOUBLE | order : 0;
  case 0x0006: return bits == 8 ? SF_FORMAT_ALAW : 0;
  case 0x0007: return bits == 8 ? SF_FORMAT_ULAW : 0;
  default: return 0;
  }
}

// WAVE_FORMAT_EXTENSIBLE's sub-format: a GUID whose first two bytes are the format tag it stands
// for, followed by these fourteen.
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// WAV's format chunk: the sample rate, the blocks of the audio, and the raw format of samples of a
// fixed size (WAVE_FORMAT_EXTENSIBLE's by its sub-format).
void ReadWaveFormat(ChunkWalk* walk, int64_t at, int64_t size, bool bigEndian)
{
  unsigned char format[40] = {};
  if (size < 16 || !walk->Bytes(at, format, size_t(std::min<int64_t>(size, 40)))) return;
  walk->SetRate(double(Number(format + 4, 4, bigEndian)));
  walk->header.mBlockBytes = int64_t(Number(format + 12, 2, bigEndian));
  const uint64_t tag = Number(format, 2, bigEndian);
  const bool extensible = tag == 0xFFFE && size >= 40 && std::memcmp(format + 26, kSubFormatTail, 14) == 0;
  walk->header.mFormatChunk = true;
  walk->header.mExtensible = extensible;
  walk->header.mChannels = int(Number(format + 2, 2, bigEndian));
  walk->header.mRawFormat =
      WaveRawFormat(extensible ? Number(format + 24, 2, bigEndian) : tag, Number(format + 14, 2, bigEndian), bigEndian);
  // The compressed formats of blocks of many frames give their frames in each block after the
  // size of their extra bytes.
  const bool blocksOfFrames = tag == 0x0002 || tag == 0x0011 || tag == 0x0031;
  walk->header.mBlockFrames = blocksOfFrames && size >= 20 ? int64_t(Number(format + 18, 2, bigEndian)) : 1;
  if (tag == 0x0011) walk->header.mMostDataBytes = MostDataBytes(walk->header.mBlockFrames, walk->header.mBlockBytes);
  walk->header.mComplete = walk->header.mDataOffset >= 0;
}

// The audio data chunk of WAV and RF64, as the audio library takes its size: RF64's from ds64
// whenever there is one; a file never closed (RIFF size 8, data size 0) runs to its end. A size
// left in place of an unknown length is kept as written, as the library keeps it.
void ReadRiffData(ChunkWalk* walk, int64_t at, uint32_t size, int64_t riffBytes, int64_t ds64DataBytes, bool rf64)
{
  const bool fromDs64 = rf64 && ds64DataBytes >= 0;
  const int64_t bytes = fromDs64 ? ds64DataBytes : int64_t(size);
  const bool neverClosed = size == 0 && riffBytes == 8;
  // RF64's stand-in size with no size in ds64, or none written there (all zeros).
  const bool rf64Unknown = rf64 && size == 0xFFFFFFFFu && (!fromDs64 || (ds64DataBytes == 0 && riffBytes == 0));
  bool unknown = neverClosed || bytes > kMostFileBytes || rf64Unknown;
  const int64_t blockBytes = walk->header.mBlockBytes;
  const bool wholeBlocks = blockBytes > 0 && int64_t(size) == kUnknownWholeBlocks / blockBytes * blockBytes;
  for (uint32_t placeholder : kUnknownDataBytes)
    if (!rf64 && (size == placeholder || wholeBlocks)) unknown = true;
  walk->Data(at + 8, neverClosed ? -1 : bytes);
  walk->header.mLengthUnknown = unknown;
  walk->header.mComplete = walk->header.mBlockBytes > 0;
}

void ReadRiff(ChunkWalk* walk, bool bigEndian, bool rf64)
{
  unsigned char riff[4];
  int64_t riffBytes = walk->Bytes(4, riff, 4) ? int64_t(Number(riff, 4, bigEndian)) : -1;
  if (!rf64 && riffBytes >= 0) walk->header.mRiffEnd = riffBytes + 8;
  int64_t ds64DataBytes = -1;
  bool haveFormat = false;
  int64_t at = 12;
  for (int count = 0; count < kMostChunks && walk->Continue(at); ++count) {
    unsigned char chunk[8];
    if (!walk->Bytes(at, chunk, 8)) break;
    const uint32_t size = uint32_t(Number(chunk + 4, 4, bigEndian));
    // WAV takes its first format chunk, RF64 each one in turn.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && (rf64 || !haveFormat)) {
      ReadWaveFormat(walk, at + 8, size, bigEndian);
      haveFormat = true;
    } else if (rf64 && std::memcmp(chunk, "ds64", 4) == 0 && ds64DataBytes < 0) {
      unsigned char sizes[16];
      if (size >= 16 && walk->Bytes(at + 8, sizes, 16)) {
        riffBytes = int64_t(std::min<uint64_t>(Number(sizes, 8, false), INT64_MAX));
        ds64DataBytes = int64_t(std::min<uint64_t>(Number(sizes + 8, 8, false), INT64_MAX));
      }
    } else if (std::memcmp(chunk, "data", 4) == 0 && walk->header.mDataOffset < 0) {
      ReadRiffData(walk, at, size, riffBytes, ds64DataBytes, rf64);
      if (walk->header.mLengthUnknown) break;
      at = After(After(at, 8), walk->header.mDataBytes + (walk->header.mDataBytes & 1));
      continue;
    }
    at = After(at, 8 + int64_t(size) + (size & 1));
  }
}

void ReadWave64(ChunkWalk* walk)
{
  int64_t at = 40;
  for (int count = 0; count < kMostChunks && walk->Continue(at); ++count) {
    unsigned char chunk[24];
    if (!walk->Bytes(at, chunk, 24)) break;
    const uint64_t size = Number(chunk + 16, 8, false);
    const bool named = std::memcmp(chunk + 4, kWave64Tail, 12) == 0;
    const bool data = named && std::memcmp(chunk, "data", 4) == 0 && walk->header.mDataOffset < 0;
    // A data size below its chunk's header, or one no file could hold, is a stand-in for a
    // length not known when it was written.
    if (data && (size < 24 || size > uint64_t(kMostFileBytes))) {
      walk->Data(at + 24, -1);
      walk->header.mLengthUnknown = true;
      walk->header.mComplete = walk->header.mBlockBytes > 0;
      break;
    }
    if (size < 24 || size > uint64_t(kMostFileBytes)) break;
    if (named && std::memcmp(chunk, "fmt ", 4) == 0) {
      ReadWaveFormat(walk, at + 24, int64_t(size) - 24, false);
    } else if (data) {
      walk->Data(at + 24, int64_t(size) - 24);
      walk->header.mComplete = walk->header.mBlockBytes > 0;
    }
    at = After(at, int64_t((size + 7) / 8 * 8));
  }
}

void ReadAiff(ChunkWalk* walk)
{
  int64_t at = 12;
  int64_t frameBytes = 0;
  for (int count = 0; count < kMostChunks && walk->Continue(at); ++count) {
    unsigned char chunk[8];
    if (!walk->Bytes(at, chunk, 8)) break;
    const uint32_t size = uint32_t(Number(chunk + 4, 4, true));
    if (std::memcmp(chunk, "COMM", 4) == 0) {
      unsigned char common[22];
      if (size >= 18 && walk->Bytes(at + 8, common, size >= 22 ? 22 : 18)) {
        const int64_t channels = int64_t(Number(common, 2, true));
        frameBytes = channels * ((int64_t(Number(common + 6, 2, true)) + 7) / 8);
        // AIFC's IMA ADPCM: blocks of 34 bytes a channel, 64 frames; the library counts the
        // samples of a block of all channels.
        if (size >= 22 && std::memcmp(common + 18, "ima4", 4) == 0) {
          walk->header.mBlockBytes = 34 * channels;
          walk->header.mBlockFrames = 64;
          walk->header.mMostDataBytes = MostDataBytes(64 * channels, 34 * channels);
        }
        walk->header.mFrames = int64_t(Number(common + 2, 4, true));
        walk->SetRate(Extended(common + 8));
        walk->header.mComplete = walk->header.mDataOffset >= 0;
      }
    } else if (std::memcmp(chunk, "SSND", 4) == 0 && walk->header.mDataOffset < 0) {
      unsigned char offset[4];
      if (!walk->Bytes(at + 8, offset, 4)) break;
      const int64_t skip = int64_t(Number(offset, 4, true));
      // A size too small for the chunk's own fields runs to the end of the file, as does the size
      // writers give a stream.
      const int64_t bytes = int64_t(size) - 8 - skip;
      const int64_t shortOfUnknown = kUnknownAiffDataBytes - (int64_t(size) - 8);
      walk->header.mLengthUnknown =
          size < 8 || shortOfUnknown == 0 || (shortOfUnknown > 0 && shortOfUnknown < frameBytes);
      walk->Data(at + 16 + skip, bytes < 0 ? -1 : bytes);
      walk->header.mComplete = walk->header.mFrames >= 0;
      if (walk->header.mLengthUnknown) break;
    }
    at = After(at, 8 + int64_t(size) + (size & 1));
  }
}

// Sun AU: a fixed header giving where the audio starts and its size (all ones when not known).
void ReadAu(ChunkWalk* walk, bool bigEndian)
{
  unsigned char fields[20];
  if (!walk->Bytes(4, fields, 20)) return;
  const uint64_t size = Number(fields + 4, 4, bigEndian);
  walk->header.mLengthUnknown = size == 0xFFFFFFFFu;
  walk->Data(int64_t(Number(fields, 4, bigEndian)), walk->header.mLengthUnknown ? -1 : int64_t(size));
  walk->SetRate(double(Number(fields + 12, 4, bigEndian)));
  walk->header.mComplete = true;
}

// The audio library's raw format of a CAF description's samples, where they are of a fixed size
// (one frame a packet, its bytes those of its channels' samples); 0 otherwise.
int CafRawFormat(const unsigned char* description)
{
  const uint64_t flags = Number(description + 12, 4, true);
  const int64_t bytesPerPacket = int64_t(Number(description + 16, 4, true));
  const int64_t channels = int64_t(Number(description + 24, 4, true));
  const int64_t bits = int64_t(Number(description + 28, 4, true));
  if (Number(description + 20, 4, true) != 1 || channels < 1 || channels > 1024 ||
      bytesPerPacket != channels * bits / 8)
    return 0;
  const int order = (flags & 2) != 0 ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG;
  if (std::memcmp(description + 8, "alaw", 4) == 0 && bits == 8) return SF_FORMAT_ALAW;
  if (std::memcmp(description + 8, "ulaw", 4) == 0 && bits == 8) return SF_FORMAT_ULAW;
  if (std::memcmp(description + 8, "lpcm", 4) != 0) return 0;
  if ((flags & 1) != 0) return bits == 32 ? SF_FORMAT_FLOAT | order : bits == 64 ? SF_FORMAT_DOUBLE | order : 0;
  switch (bits) {
  case 8: return SF_FORMAT_PCM_S8;
  case 16: return SF_FORMAT_PCM_16 | order;
  case 24: return SF_FORMAT_PCM_24 | order;
  case 32: return SF_FORMAT_PCM_32 | order;
  default: return 0;
  }
}

// The audio library reads a CAF's header into a buffer of at most 100 KiB that grows by doubling:
// an information chunk's strings that end within its first half are always read; past it, they
// may not be, and the library walks on within them.
constexpr int64_t kLibraryHeaderBytes = 51200;

// Where the audio library reads the chunk after CAF's description: past its 32 bytes by the rest of
// its size taken as a signed 32-bit number (back where that is negative), but not before the file.
int64_t AfterCafDescription(int64_t size)
{
  constexpr int64_t kDescriptionEnd = 8 + 12 + 32;
  const int64_t next = kDescriptionEnd + int64_t(int32_t(uint32_t(uint64_t(size - 32) & 0xFFFFFFFFu)));
  return next >= 0 ? next : kDescriptionEnd;
}

// Where a CAF chunk the audio library reads into memory whole ends; -1 where that is not known.
void HoldWhole(ChunkWalk* walk, int64_t end)
{
  walk->header.mHeldEnd = std::max(walk->header.mHeldEnd, end < 0 ? std::numeric_limits<int64_t>::max() : end);
}

// Follows the audio library's walk of the chunks: it reads them where a size before leads, even
// within a chunk. A stream's walk stops at the audio data as the library's does when told where
// that data ends; one of less than its edit count tells no end, and the library walks on. Where a
// stream's walk cannot follow it (past the bytes kept), what it holds is not known.
void ReadCaf(ChunkWalk* walk)
{
  int64_t at = 8;
  int64_t bytesPerPacket = 0, framesPerPacket = 0, validFrames = -1;
  bool walksOn = false;
  const bool stream = !walk->pastData;
  for (int count = 0; count < kMostChunks && (walk->Continue(at) || (walksOn && at > 0)); ++count) {
    unsigned char chunk[12];
    if (!walk->Bytes(at, chunk, 12)) {
      if (stream && walk->header.mHasSampleRate) HoldWhole(walk, -1);
      break;
    }
    const int64_t size = int64_t(Number(chunk + 4, 8, true));
    const bool read = walk->header.mHasSampleRate && (stream || walk->header.mDataOffset < 0);
    int64_t next = After(at + 12, size);
    // The description is the first chunk; any other is not read.
    if (count == 0 && std::memcmp(chunk, "desc", 4) == 0) {
      unsigned char description[32];
      if (size >= 32 && walk->Bytes(at + 12, description, 32)) {
        walk->SetRate(Double(description));
        bytesPerPacket = int64_t(Number(description + 16, 4, true));
        framesPerPacket = int64_t(Number(description + 20, 4, true));
        walk->header.mRawFormat = CafRawFormat(description);
        walk->header.mChannels = int(Number(description + 24, 4, true));
        next = AfterCafDescription(size);
      }
    } else if (std::memcmp(chunk, "pakt", 4) == 0) {
      unsigned char table[16];
      if (size >= 16 && walk->Bytes(at + 12, table, 16)) validFrames = int64_t(Number(table + 8, 8, true));
      if (read && size >= 0) HoldWhole(walk, next);
    } else if (std::memcmp(chunk, "info", 4) == 0 && read && size >= 0) {
      // Of 4 bytes (its count alone), the library reads nothing of it: it reads the next chunk's
      // name where that count stands.
      HoldWhole(walk, stream && next > kLibraryHeaderBytes ? -1 : next);
      if (size == 4) next = at + 12;
    } else if (std::memcmp(chunk, "data", 4) == 0 && walk->header.mDataOffset < 0) {
      // The data starts after its edit count; a size of -1 runs to the end of the file.
      walk->header.mLengthUnknown = size == -1 || size > kMostFileBytes;
      walk->Data(at + 16, walk->header.mLengthUnknown || size < 4 ? -1 : size - 4);
      walksOn = stream && size >= 0 && size < 4;
      if ((walk->header.mLengthUnknown || size < 4) && !walksOn) break;
    }
    if (size < 0) break;
    at = next;
  }
  walk->header.mComplete = walk->header.mHasSampleRate && walk->header.mDataOffset >= 0;
  if (validFrames >= 0) {
    walk->header.mFrames = validFrames;
  } else if (bytesPerPacket > 0 && framesPerPacket > 0) {
    walk->header.mBlockBytes = bytesPerPacket;
    walk->header.mBlockFrames = framesPerPacket;
  }
}

// MPEG audio: its first frame, after any ID3v2 tag, holds a count of its frames (a Xing, Info or
// VBRI tag) only where its writer could go back to write one; without it any count is an estimate
// from the stream's length and its first frames.
void ReadMpeg(ChunkWalk* walk, const unsigned char* start)
{
  int64_t at = 0;
  if (std::memcmp(start, "ID3", 3) == 0) {
    int64_t size = 0;
    for (int i = 6; i < 10; ++i) size = (size << 7) | (start[i] & 0x7F);
    at = 10 + size + ((start[5] & 0x10) != 0 ? 10 : 0);
  }
  unsigned char frame[64];
  if (!walk->Bytes(at, frame, sizeof frame) || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return;
  bool tagged = false;
  for (const char* tag : {"Xing", "Info", "VBRI"})
    for (size_t i = 4; i + 4 <= sizeof frame; ++i) tagged = tagged || std::memcmp(frame + i, tag, 4) == 0;
  walk->header.mCountEstimated = !tagged;
}

}  // namespace

AudioHeader AudioHeader::Read(const ByteReader& read, int64_t length, bool pastData)
{
  ChunkWalk walk{read, length, pastData, AudioHeader()};
  unsigned char start[16];
  if (!read(0, start, sizeof start)) return walk.header;
  const bool wave = std::memcmp(start + 8, "WAVE", 4) == 0;
  const bool aiff = std::memcmp(start + 8, "AIFF", 4) == 0 || std::memcmp(start + 8, "AIFC", 4) == 0;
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
  else if (std::memcmp(start, ".snd", 4) == 0 || std::memcmp(start, "dns.", 4) == 0)
    ReadAu(&walk, start[0] == '.');
  else if (std::memcmp(start, "caff", 4) == 0)
    ReadCaf(&walk);
  else if (std::memcmp(start, "ID3", 3) == 0 || (start[0] == 0xFF && (start[1] & 0xE0) == 0xE0))
    ReadMpeg(&walk, start);
  else if (std::memcmp(start + 8, kHtkWaveform, 4) == 0)
    walk.header.mKnownByLength = true;
  return walk.header;
}

int64_t AudioHeader::DeclaredFrames(int64_t frameBytes) const
{
  if (!mComplete || mLengthUnknown) return -1;
  const int64_t blockBytes = mBlockBytes > 0 ? mBlockBytes : frameBytes;
  const int64_t blockFrames = mBlockBytes > 0 ? mBlockFrames : 1;
  const int64_t blocks = mDataBytes >= 0 && blockBytes > 0 ? mDataBytes / blockBytes : -1;
  const bool fits = blocks >= 0 && blockFrames > 0 && blocks <= std::numeric_limits<int64_t>::max() / blockFrames;
  const int64_t fromData = fits ? blocks * blockFrames : -1;
  return std::max(mFrames, fromData);
}
