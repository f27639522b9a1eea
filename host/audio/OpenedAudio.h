// What the audio library made of an input once it opened it, with what the harness took from the
// container's header beside it: the library's format, where the audio starts, and the frames the
// input holds and promises.
#pragma once

#include <sndfile.h>

#include <cstdint>

#include "host/audio/AudioHeader.h"

// A stream that would not give the audio the file of its bytes gives.
constexpr const char* kStreamRefused = "its format cannot be read from a pipe; save it to a file first";

// The offset bytes after at; the largest offset where it would pass it.
int64_t EndOf(int64_t at, int64_t bytes);

struct OpenedAudio
{
  // The bytes of one frame of the library's format, 0 for a codec of blocks or packets.
  int64_t FrameBytes() const;
  // The whole frames from the start of the audio to length bytes.
  int64_t FramesTo(int64_t length) const;
  // Whether the header agrees with the library on where the audio starts and on a frame's bytes.
  bool Believed(const AudioHeader& header) const;
  // The frames a file of length bytes with this header promises, the library counting frames.
  int64_t Promised(const AudioHeader& header, int64_t frames, int64_t length) const;

  SF_INFO mInfo{};
  int64_t mSoundStart = 0;       // where the library reads the input from: its start, or its raw audio
  int64_t mRawEnd = INT64_MAX;   // and where its raw audio ends, at the latest
  int64_t mDataStart = 0;        // where the library stands once it has opened the input
  bool mHeaderComplete = false;  // the header reader read the container
  int64_t mFrames = 0, mPromisedFrames = 0;
  int64_t mDeclaredFrames = -1;  // the frames the header declares, when it does
  bool mCountEstimated = false;  // the library's count of frames is an estimate
};
