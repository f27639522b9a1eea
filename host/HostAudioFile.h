// Audio files of the harness, read and written with libsndfile.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/HostFiles.h"

struct SndFileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// An audio file read block by block into planar float channels: memory does not grow with the
// file's length.
class AudioInputFile
{
public:
  // False with the reason when the file cannot be opened or holds no audio.
  bool Open(const std::string& path, std::string* reason);
  int SampleRate() const { return mInfo.samplerate; }
  // The sample rate the file's header gives (its 32 bits), also when the audio library refused the
  // file for it (it takes none below 1 Hz or past 2^31 - 1 Hz); -1 when it is not known.
  int64_t HeaderSampleRate() const { return mHeaderSampleRate; }
  int Channels() const { return mInfo.channels; }
  // The frames the file holds; when its audio data ends before its header says, those there are.
  int64_t Frames() const { return int64_t(mInfo.frames); }
  // Empty, or what is missing when the file's audio data ends before its header says.
  const std::string& ShortData() const { return mShortData; }

  // Reads up to frames frames into channels (Channels() arrays of at least frames samples) and
  // returns how many were read: fewer only at the end of the file. -1 with the reason when the file
  // gives less than it holds (a read error, or the file cut short while it is read).
  int Read(float* const* channels, int frames, std::string* reason);
  // Back to the first frame.
  bool Rewind(std::string* reason);

private:
  SndFile mSound;
  SF_INFO mInfo{};
  std::string mShortData;
  int64_t mHeaderSampleRate = -1;
  std::vector<float> mInterleaved;
  int64_t mPosition = 0;
};

// A 32-bit float WAV file written beside its target and put in its place only once every frame is
// written and reads back. Files past 4 GiB are written as RF64; smaller ones stay plain WAV.
class AudioOutputFile
{
public:
  // target: the resolved path of the file to make or replace (FileIdentity::mPath).
  bool Open(const std::string& target, int sampleRate, int channels, std::string* reason);
  bool Write(const float* interleaved, int64_t frames, std::string* reason);
  // Closes the file, checks that it reads back whole, and renames it over the target.
  bool Finish(std::string* reason);

private:
  ReplacingFile mFile;
  SndFile mSound;
  int mSampleRate = 0, mChannels = 0;
  int64_t mFrames = 0;
};
