// The length of a FLAC frame, found by walking its subframes without decoding them: where a frame
// ends is known only from its contents, as nothing marks it.
#pragma once

#include <cstddef>

struct FlacSubframes
{
  // What a frame's header says of its subframes.
  struct Layout
  {
    int block = 0;         // samples of each channel
    int channels = 0;      // subframes
    int bits = 0;          // sample size
    int sideChannel = -1;  // the channel of one more bit (a side channel), -1 where none
  };
  // The bytes of the frame whose subframes start at offset start of bytes (count of them there),
  // its check sum included; 0 where they end within it or it breaks the format's rules.
  static size_t FrameLength(const unsigned char* bytes, size_t count, size_t start, const Layout& layout);
};
