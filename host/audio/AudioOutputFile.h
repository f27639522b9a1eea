// The harness's audio output file, written with libsndfile.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio/SndFile.h"
#include "host/output/HostFiles.h"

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
