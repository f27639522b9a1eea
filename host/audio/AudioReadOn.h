// Reading on past where the audio library ends an input's audio: a header that gives no length, or
// a WAV or AIFF whose 32-bit sizes wrapped round past 4 GiB. A second handle reads on from the byte
// after the library's last frame, as raw audio of the same format, to the end of the input (an
// AIFF's: to where its frame count ends the audio).
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "host/audio/AudioHeader.h"
#include "host/audio/AudioInputBytes.h"
#include "host/audio/OpenedAudio.h"
#include "host/audio/SndFile.h"

class AudioReadOn
{
public:
  AudioReadOn(AudioInputBytes& bytes, const OpenedAudio& audio) : mBytes(bytes), mAudio(audio) {}

  // Forgets what was read on and judged, as the input is opened afresh.
  void Reset();
  // Whether the audio can run past where the audio library ends it: a header that gives no length,
  // or a WAV or AIFF whose 32-bit sizes may have wrapped round; the audio in frames of a fixed size.
  void TakeLength(const AudioHeader& header, bool believed);
  // A WAV of length bytes that may have wrapped: whether the bytes after its audio data are audio
  // that ran past 4 GiB (to the end, by whole multiples of it), or neither audio nor chunks; an
  // AIFF's whether they run on to where its frame count ends the audio.
  void JudgeTrailingBytes(int64_t length, const AudioHeader::ByteReader& read);
  // Once the library's audio (sound) ended after libraryFrames: whether the second handle reads on.
  // Tried once, until Rewind.
  bool Start(SNDFILE* sound, int64_t libraryFrames);
  // Back to the first frame, which the library reads.
  void Rewind();
  // The frames of a block of frames at position to ask for: where reading on may follow, no more than
  // the library holds, as it reads the bytes of all the frames asked for and a stream cannot give
  // those past its last again to read on.
  int FramesToAsk(int64_t position, int frames) const;

  // Whether reading on was tried since the input was opened or went back.
  bool Tried() const { return mFrom >= 0; }
  // The second handle; none while the library plays.
  SNDFILE* Sound() const { return mSound.get(); }
  // The audio runs past where the library ends it, to the end of the input.
  bool RunsOn() const { return mLengthUnknown || mWrappedBytes >= 0; }
  // A WAV or AIFF whose 32-bit size of its audio wrapped round: that size as written; -1 otherwise.
  int64_t WrappedBytes() const { return mWrappedBytes; }
  // The whole frames from the start of the audio to length bytes, or to where an AIFF's frame count
  // ends them.
  int64_t FramesTo(int64_t length) const { return mAudio.FramesTo(std::min(length, mCountedEnd)); }
  // The frame where audio read on ends: where an AIFF's frame count ends it, before any chunks
  // after it; the largest number where it runs to the end of the input.
  int64_t EndFrame() const { return mCountedEnd == INT64_MAX ? INT64_MAX : FramesTo(mCountedEnd); }
  // The bytes after the audio data of a WAV that are neither audio nor chunks, and not read.
  int64_t BytesNotRead() const { return mBytesNotRead; }

private:
  // A stream, from the byte from on: whether its audio runs on there (frameBytes: a frame's bytes).
  bool StreamRunsOn(int64_t from, int64_t frameBytes);

  AudioInputBytes& mBytes;
  const OpenedAudio& mAudio;
  SndFile mSound;
  int64_t mFrom = -1;            // the frame where the library ended; -1 while it plays
  bool mLengthUnknown = false;   // the audio runs to the end of the input
  bool mMayHaveWrapped = false;  // a WAV or AIFF whose audio may run past its 32-bit size
  int64_t mDataBytes = -1;       // the audio data's size as its header gives it
  int64_t mDataEnd = -1;         // where that size ends it, with its pad byte
  int64_t mRiffEnd = -1;         // where the RIFF size ends the file
  // Where an AIFF's frame count ends the audio read on past its wrapped size; the largest offset
  // for audio read on to the end of the input.
  int64_t mCountedEnd = INT64_MAX;
  int64_t mWrappedBytes = -1, mBytesNotRead = 0;
};
