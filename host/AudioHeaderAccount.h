// What the audio library says of a file's header as it reads it: the sample rate of a header it
// refused. The account is text for people (SFC_GET_LOG_INFO), read here line by line where it gives
// numbers.
#pragma once

#include <sndfile.h>

#include <cstdint>

class AudioHeaderAccount
{
public:
  // The account of the file open as file, or, when null, of the last file the library refused.
  static AudioHeaderAccount Read(SNDFILE* file);

  // The sample rate of a header the library refused, as the header holds its 32 bits; -1 when the
  // account gives none.
  int64_t RefusedSampleRate() const;

private:
  void ReadLine(const char* line);

  long long mSampleRate = 0;  // given only in the summary of a header the library refused
  bool mHasSampleRate = false;
};
