// FLAC's audio frames, read from their own bytes: how the last bytes of a FLAC end. The audio
// library tells a FLAC file whose last frame is cut short by losing sync at its end, which it does
// as well at a tag after the last frame; and of a stream it was not told the length of, which
// simply stops, it tells neither.
#pragma once

#include <cstddef>
#include <cstdint>

class FlacFrames
{
public:
  struct End
  {
    enum class Kind { kWhole, kCut, kNotKnown };
    Kind kind = Kind::kNotKnown;
    // Whole: the samples of a channel to the end of the last frame (-1: not known), and the bytes
    // after it that are neither frames nor a tag (ID3v1, APEv2 or both), which nothing reads.
    int64_t frames = -1;
    int64_t bytesNotRead = 0;
  };

  // A FLAC by its first bytes (count of them): its description gives the size of a block, of a
  // sample and the most bytes a frame can take.
  FlacFrames(const unsigned char* first, size_t count);
  // How the count bytes (the last of a stream) end: a whole frame, after which a tag or bytes that
  // are not read may follow; or a frame after it, its header whole or not, cut short. Where they
  // hold no whole frame, they end within one if they are more than a frame can take, else it is
  // not known.
  End EndOf(const unsigned char* bytes, size_t count) const;

private:
  // The samples of a channel to the end of the frame whose header is at bytes; -1 where not known.
  int64_t FramesThrough(const unsigned char* header) const;
  // The bytes of the frame at bytes (count of them there) whose header takes header bytes, where
  // they hold it whole and its check sum holds; else 0.
  size_t WholeFrame(const unsigned char* bytes, size_t count, size_t header) const;

  int64_t mLargestFrame = -1;  // -1: not known
  int64_t mBlock = 0;          // the largest block of samples, 0: not known
  int mBits = 0;               // the sample size, 0: not known
};
