// What the audio library says of a file's header as it reads it: the audio's length where the file
// holds less than the header promises or the header cannot know it, and the sample rate of a header
// it refused. The account is text for people (SFC_GET_LOG_INFO), read here line by line where it
// gives numbers.
#pragma once

#include <sndfile.h>

#include <cstdint>

class AudioHeaderAccount
{
public:
  // The account of the file open as file, or, when null, of the last file the library refused.
  static AudioHeaderAccount Read(SNDFILE* file);

  // The frames the header promises, where the library counts frames in the file: -1 when the header
  // cannot know them (written to a stream before the audio's length was known).
  int64_t PromisedFrames(int64_t frames) const;
  // A stream whose header cannot know its length: nothing tells it before the audio ends.
  bool LengthUnknown() const { return DataSizeUnknown() && mPresentBytes < 0; }
  // The sample rate of a header the library refused, as the header holds its 32 bits; -1 when the
  // account gives none.
  int64_t RefusedSampleRate() const;

private:
  void ReadLine(const char* line);
  bool DataSizeUnknown() const;

  long long mDataBytes = -1;                    // the WAV data chunk's size as its header gives it
  long long mPresentBytes = -1;                 // what the file holds of that chunk, when the library found less
  long long mBlockBytes = 0, mBlockFrames = 1;  // the WAV audio's blocks: bytes, and frames in each
  long long mCountedFrames = -1;                // an AIFF or RF64 header's frame count the file falls short of
  long long mSampleRate = 0;                    // given only in the summary of a header the library refused
  bool mHasSampleRate = false;
};
