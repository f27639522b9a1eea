// Audio files of the harness, read and written with libsndfile.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/AudioHeader.h"
#include "host/audio/AudioInputBytes.h"
#include "host/output/HostFiles.h"

struct SndFileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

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
  int SampleRate() const { return mInfo.samplerate; }
  // The sample rate to check: the one the audio plays at, as the header holds it where the two
  // agree; the header's when the audio library refused the file (it takes none below 1 Hz or past
  // 2^31 - 1 Hz): it may then be 0, negative, not whole or not a number. False when not known.
  bool HeaderSampleRate(double* rate) const;
  int Channels() const { return mInfo.channels; }
  // The frames the file holds: when its audio data ends before its header says, those there are;
  // -1 for a stream whose header cannot know its length, which shows only when it ends.
  int64_t Frames() const { return mFrames; }
  // The frames its header promises; -1 when the header cannot know them (a header written to a
  // stream before the audio, with the largest size in place of the audio's, or MPEG audio that
  // does not count its frames).
  int64_t PromisedFrames() const { return mPromisedFrames; }
  // A WAV whose 32-bit size of its audio wrapped round past 4 GiB, read to its end: that size as
  // written; -1 otherwise (a stream: known once it ends).
  int64_t WrappedDataBytes() const { return mWrappedBytes; }
  // The bytes after the audio data of a WAV that are neither audio nor chunks, and not read.
  int64_t BytesNotRead() const { return mBytesNotRead; }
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
  // A FLAC file, or a stream that ended, whose last bytes are not a whole frame.
  bool FlacCutShort();
  // Opens the audio library on the file again, at its start; false for a stream.
  bool Reopen();
  // A stream that ended: the frames its bytes give as a file, or false with the reason the library
  // refuses such a file.
  bool CountCutFrames(std::string* reason);
  // A stream that ended within a block of a codec whose last block the library reads otherwise
  // from a file than from a longer stream.
  bool CutWithinBlock(const AudioHeader& header) const;
  // Opens the audio library on the input as it stands; false with the reason.
  bool OpenLibrary(std::string* reason);
  // Where the library refuses the input: a CAF of unknown length opened as raw audio.
  void OpenRaw(const AudioHeader& header);
  // Closes the input after a refusal: false with why as the reason.
  bool Refuse(const std::string& why, std::string* reason);
  // Takes from the header what the library does not say, where the two agree; false for a stream
  // the two read otherwise.
  bool TakeHeader(const AudioHeader& header, bool whole, int64_t length);
  // Whether the audio can run past where the audio library ends it: a header that gives no length,
  // or a WAV whose 32-bit sizes may have wrapped round; the audio in frames of a fixed size.
  void TakeLength(const AudioHeader& header, bool believed);
  // The whole frames from the start of the audio to length bytes.
  int64_t FramesTo(int64_t length) const;
  // A WAV of length bytes that may have wrapped: whether the bytes after its audio data are audio
  // that ran past 4 GiB (to the end, by whole multiples of it), or neither audio nor chunks.
  void JudgeTrailingBytes(int64_t length, const AudioHeader::ByteReader& read);
  // Once the library's audio ended after libraryFrames: whether a second handle reads on, from the
  // byte after its last frame, as raw audio of the same format.
  bool StartReadingOn(int64_t libraryFrames);
  // Whether the header agrees with the library on where the audio starts and on a frame's bytes.
  bool Believed(const AudioHeader& header) const;
  // The frames a file of length bytes with this header promises, the library counting frames.
  int64_t Promised(const AudioHeader& header, int64_t frames, int64_t length) const;
  // Reads from sound into the interleaved block after its first read frames, up to frames: the
  // frames it holds then; failed once the library reports an error, where it stops.
  sf_count_t ReadFrames(SNDFILE* sound, sf_count_t read, int frames, bool* failed);
  // A stream, after a block: once its audio ended (audioEnded) or the stream did, the frames the
  // file of its bytes gives; false with the reason where the stream cannot give them
  // (delivered: the frames it gave).
  bool CheckStreamEnd(bool audioEnded, int64_t delivered, std::string* reason);

  AudioInputBytes mBytes;
  SndFile mSound;
  int64_t mSoundStart = 0;       // where mSound reads the input from: its start, or its raw audio
  SndFile mReadOn;               // reads on where mSound ended
  int64_t mReadOnFrom = -1;      // the frame where mSound ended; -1 while it plays
  bool mLengthUnknown = false;   // the audio runs to the end of the input
  bool mMayHaveWrapped = false;  // a WAV whose audio may run past its 32-bit size
  int64_t mDataBytes = -1;       // the audio data's size as its header gives it
  int64_t mDataEnd = -1;         // where that size ends it, with its pad byte
  int64_t mRiffEnd = -1;         // where the RIFF size ends the file
  int64_t mWrappedBytes = -1, mBytesNotRead = 0;
  bool mCountEstimated = false;  // the library's count of frames is an estimate
  SF_INFO mInfo{};
  bool mHasHeaderSampleRate = false;
  double mHeaderSampleRate = 0.0;
  int64_t mFrames = 0, mPromisedFrames = 0;
  int64_t mStreamAudioEnd = -1;  // a stream: where its header says the audio ends
  int64_t mCutFrames = -1;       // a stream that ended: the frames its bytes give as a file
  bool mFlacCutShort = false;    // a FLAC stream that ended within a frame
  int64_t mDeclaredFrames = -1;  // the frames the header declares, when it does
  int64_t mDataStart = 0;        // where the library stands once it has opened the input
  bool mHeaderComplete = false;  // the header reader read the container
  std::vector<float> mInterleaved;
  int64_t mPosition = 0;
  bool mAtStart = true;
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
