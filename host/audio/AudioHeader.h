// What an audio file's container declares of its audio, read from its own bytes (never from what
// the audio library says of it): where the audio data starts and the size the header gives it, the
// frames that size holds, and the sample rate as the header holds it. WAV (RIFF, RIFX, RF64),
// Wave64, AIFF/AIFC, Sun AU and CAF; of MPEG audio, whether it counts its frames; other containers
// give nothing here. Where the audio library reads a container by rules of its own (which format
// chunk counts, where RF64's size comes from, which sizes run to the end of the file), the walk
// follows them.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <functional>

struct AudioHeader
{
  // Reads count bytes at offset into bytes: false where the input cannot give them all.
  using ByteReader = std::function<bool(int64_t offset, void* bytes, size_t count)>;

  // Walks the container's chunks from its first byte, within length bytes. pastData: the chunks
  // after the audio data are read too (a file); a stream stops at the audio data.
  static AudioHeader Read(const ByteReader& read, int64_t length, bool pastData);

  // The frames the header promises: its own frame count, or the frames its audio data holds when
  // it is as long as the header says (frames of frameBytes bytes, where the header does not give
  // its blocks); the larger where it gives both; -1 when the header cannot know (lengthUnknown) or
  // was not read.
  int64_t DeclaredFrames(int64_t frameBytes) const;

  bool mComplete = false;       // its format and the start of its audio data were found
  int64_t mDataOffset = -1;     // where the audio data starts
  int64_t mDataBytes = -1;      // the audio data's size as the header gives it
  bool mLengthUnknown = false;  // a size written before the audio's length was known
  int64_t mRiffEnd = -1;        // WAV (not RF64): where its RIFF size, of 32 bits, ends the file
  int64_t mFrames = -1;         // a frame count the header gives of its own (AIFF, CAF)
  int64_t mBlockBytes = 0;      // the audio's blocks: bytes, and frames in each
  int64_t mBlockFrames = 1;
  // IMA ADPCM: the most audio data whose frames the audio library can count (in 31 bits, the
  // samples of a block times the blocks); -1 where it has no such bound.
  int64_t mMostDataBytes = -1;
  // CAF's description or WAV's format chunk (WAV, RF64, Wave64) of samples of a fixed size (PCM,
  // float, A-law, u-law): the audio library's raw format of them (its subformat and byte order) and
  // their channels; 0 otherwise.
  int mRawFormat = 0;
  int mChannels = 0;
  // That raw format is a WAV format chunk's; WAVE_FORMAT_EXTENSIBLE's, whose sub-formats the audio
  // library reads only in part.
  bool mFormatChunk = false;
  bool mExtensible = false;
  // CAF with its description read: where the chunks the audio library reads whole into memory
  // (information, packet table) end, of those it reads before the audio data, and after it on a
  // stream it walks on: the farthest, or the largest offset where that would pass any a file can
  // have or a stream's walk cannot be followed; -1 where there are none.
  int64_t mHeldEnd = -1;
  bool mCountEstimated = false;  // MPEG audio with no count of its frames: the library estimates one
  // HTK's header (a waveform of 2-byte samples), which the library recognises only by the length of
  // the file its sample count gives.
  bool mKnownByLength = false;
  bool mHasSampleRate = false;
  double mSampleRate = 0.0;  // as the header holds it: it may be 0, negative, fractional or not a number
};
