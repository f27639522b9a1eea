#include "host/audio/OpenedAudio.h"

#include <algorithm>
#include <climits>

int64_t EndOf(int64_t at, int64_t bytes)
{
  return bytes < 0 || at > INT64_MAX - bytes ? INT64_MAX : at + bytes;
}

int64_t OpenedAudio::FrameBytes() const
{
  switch (mInfo.format & SF_FORMAT_SUBMASK) {
  case SF_FORMAT_PCM_S8:
  case SF_FORMAT_PCM_U8:
  case SF_FORMAT_ULAW:
  case SF_FORMAT_ALAW: return mInfo.channels;
  case SF_FORMAT_PCM_16: return 2 * int64_t(mInfo.channels);
  case SF_FORMAT_PCM_24: return 3 * int64_t(mInfo.channels);
  case SF_FORMAT_PCM_32:
  case SF_FORMAT_FLOAT: return 4 * int64_t(mInfo.channels);
  case SF_FORMAT_DOUBLE: return 8 * int64_t(mInfo.channels);
  default: return 0;
  }
}

int64_t OpenedAudio::FramesTo(int64_t length) const
{
  return std::max<int64_t>(0, length - mDataStart) / FrameBytes();
}

bool OpenedAudio::Believed(const AudioHeader& header) const
{
  // The header is believed only where it agrees with the library on where the audio starts and on
  // the bytes of a frame. A codec of blocks has read its first block when the library has opened it.
  if (!header.mComplete || header.mDataOffset < 0) return false;
  const int64_t frameBytes = FrameBytes();
  const int64_t read = header.mDataOffset >= 0 && mDataStart < INT64_MAX ? mDataStart - header.mDataOffset : -1;
  const bool sameStart = read == 0 || (frameBytes == 0 && read > 0 && read <= header.mBlockBytes);
  return header.mComplete && sameStart &&
         (frameBytes == 0 || header.mBlockBytes == 0 || header.mBlockBytes == frameBytes);
}

int64_t OpenedAudio::Promised(const AudioHeader& header, int64_t frames, int64_t length) const
{
  // More than the library counts where the audio data runs past the end, or the header's own count
  // is larger.
  const bool pastEnd =
      (header.mDataOffset >= 0 && header.mDataBytes > length - header.mDataOffset) || header.mFrames > frames;
  return mDeclaredFrames > frames && pastEnd ? mDeclaredFrames : frames;
}
