// The harness's audio input, read with libsndfile.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio/AudioHeader.h"
#include "host/audio/AudioInputBytes.h"
#include "host/audio/AudioReadOn.h"
#include "host/audio/OggPages.h"
#include "host/audio/OpenedAudio.h"
#include "host/audio/SndFile.h"
#include "host/audio/StreamEndCheck.h"

// An audio file read block by block into planar float channels: memory does not grow with the
// file's length. One pass needs no seek, so a pipe is read as well as a file: it gives the audio
// the file would, or is refused when its format cannot be read without going back.
class AudioInputFile
{
public:
  // False with the reason when the file cannot be opened or holds no audio. A stream is read
  // whole first when it ends within its first look, so that it reads as the file of its bytes;
  // live: it is opened once its header is read, as playing it as it comes wants.
  bool Open(const std::string& path, std::string* reason, bool live = false);
  int SampleRate() const { return mAudio.mInfo.samplerate; }
  // The sample rate to check: the one the audio plays at, as the header holds it where the two
  // agree; the header's when the audio library refused the file (it takes none below 1 Hz or past
  // 2^31 - 1 Hz): it may then be 0, negative, not whole or not a number. False when not known.
  bool HeaderSampleRate(double* rate) const;
  int Channels() const { return mAudio.mInfo.channels; }
  // The frames the file holds: when its audio data ends before its header says, those there are;
  // -1 for a stream whose header cannot know its length, which shows only when it ends.
  int64_t Frames() const { return mAudio.mFrames; }
  // The frames its header promises; -1 when the header cannot know them (a header written to a
  // stream before the audio, with the largest size in place of the audio's, or MPEG audio that
  // does not count its frames).
  int64_t PromisedFrames() const { return mAudio.mPromisedFrames; }
  // A WAV whose 32-bit size of its audio wrapped round past 4 GiB, read to its end: that size as
  // written; -1 otherwise (a stream: known once it ends).
  int64_t WrappedDataBytes() const { return mReadOn.WrappedBytes(); }
  // The bytes after the audio data of a WAV that are neither audio nor chunks, or after the last
  // frame of a FLAC that are neither frames nor a tag, and not read; what they are not.
  int64_t BytesNotRead() const { return mReadOn.BytesNotRead() + mEnd.FlacBytesNotRead(); }
  const char* BytesNotReadAreNot() const
  {
    return (mAudio.mInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? "FLAC frames or a tag" : "chunks";
  }
  // How an Ogg input ends: one cut short (within a page, or before the page that ends its stream)
  // is read to where it ends; of chained streams the library reads the first alone. A stream's end
  // is known once it has ended.
  OggPages::End OggEnd() const { return mEnd.OggEnd(); }
  // False for a stream (a pipe): it is read once and cannot go back to its start.
  bool CanRewind() const { return mBytes.Seekable(); }

  // Reads up to frames frames into channels (Channels() arrays of at least frames samples) and
  // returns how many were read: fewer only where the audio ends, which may be before its header
  // says. -1 with the reason when the audio library reports an error.
  int Read(float* const* channels, int frames, std::string* reason);
  // Back to the first frame: a seek (or, in a format the audio library cannot seek in, the file
  // opened again), unless nothing was read since the file was opened or went back, so that a
  // stream (a pipe) plays once.
  bool Rewind(std::string* reason);

private:
  // Why reading failed: the input's own error, a stream the library could not read as it asked, or
  // the library's.
  std::string ReadFailure() const;
  // What reads the audio now: the library, or the handle that reads on past where it ended.
  SNDFILE* Reading() const { return mReadOn.Sound() ? mReadOn.Sound() : mSound.get(); }
  // Opens the audio library on the file again, at its start; false for a stream.
  bool Reopen();
  // Opens the audio library on the input as it stands; false with the reason.
  bool OpenLibrary(std::string* reason);
  // A stream: the length the library is told, by what its header says (whole: a stream read whole,
  // of length bytes).
  void TellStreamLength(const AudioHeader& header, bool whole, int64_t length);
  // Opens the input as the raw samples its header describes, from its audio data to where its size
  // ends it (to the input's end where its length is not known); false where it cannot.
  bool OpenRaw(const AudioHeader& header);
  // Whether the library reads the samples of a WAV otherwise than its format chunk gives them, or
  // refuses ones it gives in WAVE_FORMAT_EXTENSIBLE.
  bool ReadsOtherThanFormatChunk(const AudioHeader& header) const;
  // Closes the input after a refusal: false with why as the reason.
  bool Refuse(const std::string& why, std::string* reason);
  // Takes from the header what the library does not say, where the two agree; false for a stream
  // the two read otherwise.
  bool TakeHeader(const AudioHeader& header, bool whole, int64_t length);
  // Reads from sound into the interleaved block after its first read frames, up to frames: the
  // frames it holds then; failed once the library reports an error, where it stops.
  sf_count_t ReadFrames(SNDFILE* sound, sf_count_t read, int frames, bool* failed);

  AudioInputBytes mBytes;
  SndFile mSound;
  OpenedAudio mAudio;
  AudioReadOn mReadOn{mBytes, mAudio};
  StreamEndCheck mEnd{mBytes, mAudio, mReadOn};
  bool mHasHeaderSampleRate = false;
  double mHeaderSampleRate = 0.0;
  std::vector<float> mInterleaved;
  int64_t mPosition = 0;
  bool mAtStart = true;
};
