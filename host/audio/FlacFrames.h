// FLAC's audio frames, read from their own bytes: whether a stream's last bytes end a whole frame.
// The audio library tells a FLAC file whose last frame is cut short (it loses sync at the file's
// end) but not a stream whose length it was not told, which simply stops.
#pragma once

#include <cstddef>

struct FlacFrames
{
  // Whether the count bytes (the last of a stream) end within a frame: after a whole frame, bytes
  // that are not whole frames, nor the start of a frame header (where the library stops as at the
  // end). A frame is whole where its header's check sum and its own, over its bytes, hold. False
  // where the bytes hold no whole frame, as then it is not known.
  static bool EndCutShort(const unsigned char* bytes, size_t count);
};
