// FLAC's audio frames, read from their own bytes: whether a stream's last bytes end a whole frame.
// The audio library tells a FLAC file whose last frame is cut short (it loses sync at the file's
// end) but not a stream whose length it was not told, which simply stops.
#pragma once

#include <cstddef>
#include <cstdint>

struct FlacFrames
{
  // Whether the count bytes (the last of a stream) end within a frame: after a whole frame, bytes
  // that are not whole frames, nor the start of a frame header (where the library stops as at the
  // end). A frame is whole where its header's check sum and its own, over its bytes, hold. Where
  // they hold no whole frame, they end within one if they are more than largestFrame bytes (-1:
  // not known), else it is not known and false.
  static bool EndCutShort(const unsigned char* bytes, size_t count, int64_t largestFrame);
  // The most bytes a frame can take by the stream's first bytes (its description: the largest
  // frame it gives, or its largest block of samples written out whole); -1 where they do not say.
  static int64_t LargestFrame(const unsigned char* first, size_t count);
};
