#include "host/audio/AudioReadOn.h"

#include <algorithm>

namespace {

// WAV's and AIFF's sizes are of 32 bits: audio past them wraps round by whole multiples of this.
constexpr int64_t kWrapBytes = int64_t(1) << 32;

// Whether four bytes name a chunk: printable characters, as chunk names are.
bool ChunkName(const unsigned char* name)
{
  return std::all_of(name, name + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

void AudioReadOn::Reset()
{
  Rewind();
  mWrappedBytes = -1;
  mBytesNotRead = 0;
}

void AudioReadOn::Rewind()
{
  mSound.reset();
  mFrom = -1;
}

void AudioReadOn::TakeLength(const AudioHeader& header, bool believed)
{
  const int64_t frameBytes = mAudio.FrameBytes();
  const bool sized = believed && frameBytes > 0 && !header.mLengthUnknown && header.mDataBytes >= 0;
  mLengthUnknown = believed && frameBytes > 0 && header.mLengthUnknown;
  // An AIFF's 32-bit sizes wrap round past 4 GiB, its frame count of 32 bits does not: where the
  // bytes that count gives agree with the size modulo 4 GiB, the audio may run on to there.
  const bool aiff = (mAudio.mInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && header.mFrames >= 0;
  const int64_t countedBytes = aiff ? header.mFrames * frameBytes : -1;
  const bool countWrapped =
      sized && countedBytes > header.mDataBytes && (countedBytes - header.mDataBytes) % kWrapBytes == 0;
  mCountedEnd = countWrapped ? EndOf(header.mDataOffset, countedBytes) : INT64_MAX;
  mMayHaveWrapped = sized && (header.mRiffEnd >= 0 || countWrapped);
  mDataBytes = header.mDataBytes;
  mDataEnd = EndOf(EndOf(header.mDataOffset, header.mDataBytes), header.mDataBytes & 1);
  mRiffEnd = header.mRiffEnd;
}

void AudioReadOn::JudgeTrailingBytes(int64_t length, const AudioHeader::ByteReader& read)
{
  mWrappedBytes = -1;
  mBytesNotRead = 0;
  const int64_t trailing = length - mDataEnd;
  if (!mMayHaveWrapped || trailing <= 0) return;
  // An AIFF ran on where the input runs on to the end its frame count gives; chunks may follow.
  if (mCountedEnd != INT64_MAX) {
    if (length >= mCountedEnd) mWrappedBytes = mDataBytes;
    return;
  }
  // Audio that ran on: whole multiples of 4 GiB to the end, the RIFF size agreeing with it, whatever
  // its first bytes look like (a stream that took them for a chunk gives fewer frames, and is refused).
  if (trailing % kWrapBytes == 0 && (length - mRiffEnd) % kWrapBytes == 0) {
    mWrappedBytes = mDataBytes;
    return;
  }
  unsigned char name[4];
  if (trailing < 8 || !read(mDataEnd, name, 4) || !ChunkName(name)) mBytesNotRead = trailing;
}

int AudioReadOn::FramesToAsk(int64_t position, int frames) const
{
  if (mSound || !(mLengthUnknown || mMayHaveWrapped)) return frames;
  return int(std::clamp<int64_t>(int64_t(mAudio.mInfo.frames) - position, 0, frames));
}

bool AudioReadOn::Start(SNDFILE* sound, int64_t libraryFrames)
{
  if (mFrom >= 0) return mSound != nullptr;
  mFrom = libraryFrames;
  const int64_t frameBytes = mAudio.FrameBytes();
  const int64_t from = mAudio.mDataStart + libraryFrames * frameBytes;
  if (mBytes.Seekable()) {
    if (!RunsOn() || mBytes.FileLength() - from < frameBytes) return false;
    mBytes.ReadOnFrom(from);
  } else if (!StreamRunsOn(from, frameBytes)) {
    return false;
  }
  // The same samples, channels and rate, in the byte order the library read them in.
  int endswap = sf_command(sound, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0);
  const int otherOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
  SF_INFO raw{};
  raw.samplerate = mAudio.mInfo.samplerate;
  raw.channels = mAudio.mInfo.channels;
  raw.format = SF_FORMAT_RAW | (mAudio.mInfo.format & SF_FORMAT_SUBMASK) | (endswap ? otherOrder : SF_ENDIAN_CPU);
  mSound.reset(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &raw, &mBytes));
  return mSound != nullptr;
}

bool AudioReadOn::StreamRunsOn(int64_t from, int64_t frameBytes)
{
  if (!(mLengthUnknown || mMayHaveWrapped)) return false;
  // Kept from here, what the stream reads ahead is given again.
  mBytes.ReadOnFrom(from);
  // Read on to a frame count an AIFF's wrapped size agrees with, the stream is judged at its end.
  if (mLengthUnknown || mCountedEnd != INT64_MAX) {
    mBytes.ReadAhead(from + frameBytes);
    return mBytes.StreamBytes() >= from + frameBytes;
  }
  // A stream may have wrapped where its audio data is followed by bytes that are not a chunk
  // and run on past what it keeps: it is read on, and judged at its end.
  unsigned char name[4];
  mBytes.ReadAhead(EndOf(mDataEnd, 8));
  if (mBytes.StreamBytes() < EndOf(mDataEnd, 8) || mBytes.ReadImage(mDataEnd, reinterpret_cast<char*>(name), 4) < 4 ||
      ChunkName(name) || (mRiffEnd - mDataEnd) % kWrapBytes != 0)
    return false;
  mBytes.ReadAhead(EndOf(from, AudioInputBytes::Bounds().kept / 2));
  return !mBytes.StreamEnded();
}
