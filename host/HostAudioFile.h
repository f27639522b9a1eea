// Audio files of the harness, read and written with libsndfile.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/HostFiles.h"

struct SndFileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// When the file's audio data ends before its header says: a sentence saying how much is there;
// otherwise empty.
std::string ShortDataNote(SNDFILE* file);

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
