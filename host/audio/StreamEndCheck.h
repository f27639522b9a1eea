// The checks at a stream's end: a stream (a pipe) gives the audio the file of its bytes gives.
// Once its audio or the stream ends, it is read to its end and held against that file: it gives
// the frames that file gives, or is refused as that file would be, or for giving other audio.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio/AudioHeader.h"
#include "host/audio/AudioInputBytes.h"
#include "host/audio/AudioReadOn.h"
#include "host/audio/FlacFrames.h"
#include "host/audio/OggPages.h"
#include "host/audio/OpenedAudio.h"

class StreamEndCheck
{
public:
  // A FLAC input whose last bytes are not a whole frame: the library loses sync there in a file,
  // and stops without a word in a stream it was not told the length of.
  static constexpr const char* kFlacCut = "it ends within a FLAC frame: it was cut short";

  StreamEndCheck(AudioInputBytes& bytes, OpenedAudio& audio, AudioReadOn& readOn)
      : mBytes(bytes), mAudio(audio), mReadOn(readOn)
  {}

  // Forgets the last check, as the input is opened afresh.
  void Reset();
  // A stream: where its header says its audio ends.
  void ExpectAudioEnd(int64_t end) { mStreamAudioEnd = end; }
  // After a block: once its audio ended (audioEnded) or the stream did, the frames the file of its
  // bytes gives; false with the reason where the stream cannot give them (position: the frames it
  // gave before the block; delivered: with the block).
  bool Check(bool audioEnded, int64_t position, int64_t delivered, std::string* reason);
  // A stream that ended: the frames its bytes give as a file, or false with the reason the library
  // refuses such a file (position: the frames it gave).
  bool CountCutFrames(int64_t position, std::string* reason);
  // A stream that ended: the frames the file of its bytes gives (INT64_MAX where it gives what the
  // library reads of it); -1 before.
  int64_t CutFrames() const { return mCutFrames; }
  // A FLAC whose audio ended (failed: the library reported an error) after delivered frames, its
  // stream read to its end: false with the reason where its last frame is cut short. Where its
  // frames end whole there, an error at the bytes after them is none, and those that are not a tag
  // are not read.
  bool JudgeFlacEnd(int64_t delivered, bool* failed, std::string* reason);
  // The bytes after the last frame of a FLAC that are neither frames nor a tag, and not read.
  int64_t FlacBytesNotRead() const { return mFlacBytesNotRead; }
  // An Ogg file, or a stream that ended: how its last bytes end its pages, or that they hold a link
  // after the first.
  void JudgeOggEnd();
  OggPages::End OggEnd() const { return mOggEnd; }

private:
  // The file of the stream's bytes opened and counted by the library.
  bool CountFileFrames(int64_t position, std::string* reason);
  // What the header of that file promises and holds, of frames counted by the library.
  bool TakeFileHeader(int64_t frames, std::string* reason);
  // The bytes after the audio data of the file of the stream's bytes, as its file's are judged:
  // whether its audio runs on past where the library ends it (the frames it gives then counted to
  // its end), or the bytes that are neither audio nor chunks.
  bool JudgeTrailingBytes();
  // A stream that ended before its header says its audio does: the frames that header promises,
  // the library counting frames.
  void PromiseWhereCut(int64_t frames);
  // A stream that ended within a block of a codec whose last block the library reads otherwise
  // from a file than from a longer stream.
  bool CutWithinBlock(const AudioHeader& header) const;
  // A FLAC file, or a stream that ended: how its last bytes end. Judged once per open (a stream's
  // once it has ended), over the same last bytes each time.
  FlacFrames::End FlacEnd();
  // A FLAC whose last bytes end a whole frame after frames frames, a tag or other bytes after it.
  bool FlacFramesEndAt(int64_t frames, const FlacFrames::End& end) const;

  AudioInputBytes& mBytes;
  OpenedAudio& mAudio;
  AudioReadOn& mReadOn;
  int64_t mStreamAudioEnd = -1;  // a stream: where its header says the audio ends
  int64_t mCutFrames = -1;       // a stream that ended: the frames its bytes give as a file
  int64_t mFlacBytesNotRead = 0;
  bool mFlacEndJudged = false;
  FlacFrames::End mFlacEnd;
  OggPages::End mOggEnd = OggPages::End::kWhole;
};
