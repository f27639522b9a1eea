#include "host/audio/StreamEndCheck.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "host/audio/SndFile.h"

namespace {

// Whether the harness's header reader reads the container of the library's format.
bool HeaderReaderReads(int format)
{
  switch (format & SF_FORMAT_TYPEMASK) {
  case SF_FORMAT_WAV:
  case SF_FORMAT_WAVEX:
  case SF_FORMAT_RF64:
  case SF_FORMAT_W64:
  case SF_FORMAT_AIFF:
  case SF_FORMAT_AU:
  case SF_FORMAT_CAF: return true;
  default: return false;
  }
}

// The file of a stream's bytes, those it keeps, the rest zeros: the audio library counts its
// frames as it counts those of the stream's bytes saved to a file.
struct CutFile
{
  const AudioInputBytes* bytes;
  sf_count_t length, position;
};

SF_VIRTUAL_IO* CutFileCalls()
{
  static SF_VIRTUAL_IO calls = {
      [](void* data) { return static_cast<CutFile*>(data)->length; },
      [](sf_count_t offset, int whence, void* data) {
        CutFile* file = static_cast<CutFile*>(data);
        const sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->length : 0;
        // Past the end is a place as it is in a file: reads there give nothing.
        if ((offset > 0 && base > SF_COUNT_MAX - offset) || base + offset < 0) return sf_count_t(-1);
        return file->position = base + offset;
      },
      [](void* bytes, sf_count_t count, void* data) {
        CutFile* file = static_cast<CutFile*>(data);
        const sf_count_t given = file->bytes->ReadImage(file->position, static_cast<char*>(bytes), count);
        file->position += given;
        return given;
      },
      [](const void*, sf_count_t, void*) { return sf_count_t(0); },
      [](void* data) { return static_cast<CutFile*>(data)->position; },
  };
  return &calls;
}

// Reads the file to its end, or to where the library fails to read it: the frames it gives (an
// error is seen after the call that reports it, as the next one clears it).
int64_t ReadToEnd(SNDFILE* sound, int channels, bool* failed)
{
  std::vector<float> block(size_t(channels) * 4096);
  int64_t frames = 0;
  sf_count_t got;
  while (!*failed && (got = sf_readf_float(sound, block.data(), 4096)) > 0) {
    frames += got;
    *failed = sf_error(sound) != SF_ERR_NO_ERROR;
  }
  *failed = *failed || sf_error(sound) != SF_ERR_NO_ERROR;
  return frames;
}

}  // namespace

void StreamEndCheck::Reset()
{
  mCutFrames = -1;
  mFlacBytesNotRead = 0;
  mFlacEndJudged = false;
  mOggEnd = OggPages::End::kWhole;
  mStreamAudioEnd = -1;
}

bool StreamEndCheck::Check(bool audioEnded, int64_t position, int64_t delivered, std::string* reason)
{
  // A stream that ended before its header said, or whose audio ended, is checked against the
  // same bytes as a file: read to its end first, it gives the frames that file gives or is refused.
  const bool cut = mBytes.StreamEnded() && mBytes.StreamBytes() < mStreamAudioEnd;
  if (mCutFrames < 0 && (audioEnded || cut || mBytes.KeptWhole())) {
    mBytes.Drain();
    if (mBytes.Error()) {
      *reason = std::strerror(mBytes.Error());
      return false;
    }
    if (!CountCutFrames(position, reason)) return false;
  }
  // A stream that gave more frames than the file of its bytes holds, before its end showed how
  // many that file holds, gave other audio than that file (a header the library read otherwise
  // told no length).
  if (mCutFrames >= 0 && mCutFrames != INT64_MAX && position > mCutFrames) {
    *reason = kStreamRefused;
    return false;
  }
  if (audioEnded && mCutFrames >= 0 && mCutFrames != INT64_MAX && delivered < mCutFrames) {
    *reason = kStreamRefused;
    return false;
  }
  return true;
}

bool StreamEndCheck::CountCutFrames(int64_t position, std::string* reason)
{
  // The library counts a stream's frames from what its header says, and past the stream's end it
  // may still decode blocks of a codec: the stream gives the frames its bytes give as a file, or is
  // refused where the library refuses that file. All kept, that file is read to its end.
  // Read as raw audio, it gives the whole frames to its end, and what follows them is judged as the
  // file's is.
  if (mAudio.mSoundStart > 0) {
    mCutFrames = mAudio.FramesTo(std::min(mBytes.StreamBytes(), mAudio.mRawEnd));
    JudgeTrailingBytes();
    if (mAudio.mFrames >= 0) mAudio.mFrames = mCutFrames;
    PromiseWhereCut(mCutFrames);
    return true;
  }
  const int container = mAudio.mInfo.format & SF_FORMAT_TYPEMASK;
  JudgeOggEnd();
  // An Ogg stream not kept whole has no file to stand for it: its pages, zeros in their place, are
  // what the library reads when it opens it. It gives what its pages give.
  if (!mBytes.KeptWhole() && container == SF_FORMAT_OGG) {
    mCutFrames = INT64_MAX;
    return true;
  }
  // A FLAC stream gives what its frames give, as its file does: the library checks each frame as
  // it reads it, and how its last bytes end is judged where its audio ends, as a file's is.
  if (container == SF_FORMAT_FLAC && (!mBytes.KeptWhole() || FlacEnd().kind == FlacFrames::End::Kind::kCut)) {
    mCutFrames = INT64_MAX;
    return true;
  }
  return CountFileFrames(position, reason);
}

bool StreamEndCheck::CountFileFrames(int64_t position, std::string* reason)
{
  CutFile cut = {&mBytes, sf_count_t(mBytes.StreamBytes()), 0};
  SF_INFO info{};
  SndFile counted(sf_open_virtual(CutFileCalls(), SFM_READ, &info, &cut));
  // Not kept whole, the file is known only where its header is (a container the header reader
  // reads): a format whose open reads its audio tells nothing from zeros in its place. A container
  // the reader reads but did not find whole the library reads otherwise: its file is not known.
  const bool readerReads = HeaderReaderReads(mAudio.mInfo.format);
  if (!counted && !mBytes.KeptWhole() && !mAudio.mHeaderComplete && !readerReads) {
    mCutFrames = INT64_MAX;
    return true;
  }
  // The library may refuse that file for its length alone (a CAF data chunk longer than the
  // whole file), which a stream shows only at its end: one that has given audio by then gave what
  // the file does not, and is refused as a stream.
  if (!counted) {
    *reason = mBytes.KeptWhole() && position == 0 ? sf_strerror(nullptr) : kStreamRefused;
    return false;
  }
  // That file reads its audio in the format the stream's was read in, from where the stream's was
  // read, or the stream gave other audio than the file does (a format chunk after the audio, which
  // the library takes in an RF64; a second data chunk, which it takes or not by what follows the
  // first). Where neither a header (or a container the header reader reads, whose open reads no
  // audio) nor all the bytes are known, there is no start to compare.
  const bool known = mAudio.mHeaderComplete || mBytes.KeptWhole() || readerReads;
  const bool sameStart = !known || cut.position == mAudio.mDataStart;
  const bool sameFormat = info.format == mAudio.mInfo.format && info.channels == mAudio.mInfo.channels &&
                          info.samplerate == mAudio.mInfo.samplerate;
  if (!sameFormat || !sameStart) {
    *reason = kStreamRefused;
    return false;
  }
  const int64_t frames = int64_t(info.frames);
  bool failed = false;
  const int64_t read = mBytes.KeptWhole() ? ReadToEnd(counted.get(), info.channels, &failed) : frames;
  if (failed && !FlacFramesEndAt(read, FlacEnd())) {
    *reason = sf_strerror(counted.get());
    return false;
  }
  // A length the library counts as the most there can be shows only at the end of the audio.
  mCutFrames = read == SF_COUNT_MAX ? INT64_MAX : read;
  return TakeFileHeader(frames, reason);
}

bool StreamEndCheck::TakeFileHeader(int64_t frames, std::string* reason)
{
  const bool readOn = JudgeTrailingBytes();
  // It holds what that file says it holds, and promises what that file's header does, read with
  // the chunks after its audio (a table of packets there); cut short, what the file cut short would.
  bool unkept = false;
  const AudioHeader header = AudioHeader::Read(
      [this, &unkept](int64_t offset, void* bytes, size_t count) {
        return mBytes.ReadImage(offset, static_cast<char*>(bytes), int64_t(count), &unkept) == int64_t(count);
      },
      mBytes.StreamBytes(), true);
  // Chunks after the audio that lie past a chunk longer than the stream keeps are not known: the
  // file of its bytes may read them (a second data chunk, a PEAK chunk the library checks).
  if (unkept && !readOn) {
    *reason = kStreamRefused;
    return false;
  }
  if (mAudio.mDeclaredFrames >= 0)
    mAudio.mDeclaredFrames = mAudio.Believed(header) ? header.DeclaredFrames(mAudio.FrameBytes()) : -1;
  if (frames != SF_COUNT_MAX && mAudio.mFrames >= 0) {
    mAudio.mPromisedFrames = mAudio.mCountEstimated ? -1 : mAudio.Promised(header, frames, mBytes.StreamBytes());
    mAudio.mFrames = readOn || mAudio.mCountEstimated ? mCutFrames : frames;
  }
  PromiseWhereCut(frames);
  if (CutWithinBlock(header)) {
    *reason = kStreamRefused;
    return false;
  }
  return true;
}

bool StreamEndCheck::JudgeTrailingBytes()
{
  // Audio that runs on past where the library ends it runs to the end of the file; bytes after the
  // audio data that are neither audio nor chunks are not read.
  mReadOn.JudgeTrailingBytes(mBytes.StreamBytes(), [this](int64_t offset, void* bytes, size_t count) {
    return mBytes.ReadImage(offset, static_cast<char*>(bytes), int64_t(count)) == int64_t(count);
  });
  const bool readOn = mReadOn.RunsOn();
  if (readOn && mCutFrames != INT64_MAX) mCutFrames = std::max(mCutFrames, mReadOn.FramesTo(mBytes.StreamBytes()));
  return readOn;
}

void StreamEndCheck::PromiseWhereCut(int64_t frames)
{
  // Cut short of where its header says the audio ends, it promises what that header declares, as
  // the file of its bytes does, whatever the library counted while it opened the stream.
  if (mBytes.StreamBytes() < mStreamAudioEnd) mAudio.mPromisedFrames = std::max(frames, mAudio.mDeclaredFrames);
}

bool StreamEndCheck::CutWithinBlock(const AudioHeader& header) const
{
  // The library reads the last block of AIFC's IMA ADPCM of more than one channel from a file that
  // ends within it by rules of its own (silence, or the block decoded, by how many bytes of it and
  // how many channels there are); told a longer stream, it decodes that block.
  const SF_INFO& info = mAudio.mInfo;
  const bool aifcIma =
      (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM;
  if (!aifcIma || info.channels < 2 || mBytes.StreamLength() <= mBytes.StreamBytes() || header.mDataOffset < 0)
    return false;
  const int64_t data = mBytes.StreamBytes() - header.mDataOffset;
  return data > 0 && data % (34 * int64_t(info.channels)) != 0;
}

FlacFrames::End StreamEndCheck::FlacEnd()
{
  if (mFlacEndJudged) return mFlacEnd;
  const std::vector<unsigned char> last = mBytes.LastBytes();
  unsigned char first[22];
  const bool described = mBytes.ReadAt(0, first, sizeof first);
  const FlacFrames::End end = FlacFrames(first, described ? sizeof first : 0).EndOf(last.data(), last.size());
  // No last bytes (a stream that has not ended) is no answer to keep.
  if (!last.empty()) {
    mFlacEnd = end;
    mFlacEndJudged = true;
  }
  return end;
}

bool StreamEndCheck::FlacFramesEndAt(int64_t frames, const FlacFrames::End& end) const
{
  // The library loses sync at bytes after the last frame, once it has given every frame.
  return (mAudio.mInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && end.kind == FlacFrames::End::Kind::kWhole &&
         (end.frames < 0 || end.frames == frames);
}

bool StreamEndCheck::JudgeFlacEnd(int64_t delivered, bool* failed, std::string* reason)
{
  // The library ends a stream whose header gives its length at the frames it gives, before the
  // bytes after them.
  if (!mBytes.Seekable() && !*failed) mBytes.Drain();
  const FlacFrames::End end = FlacEnd();
  if (end.kind == FlacFrames::End::Kind::kCut) {
    *reason = kFlacCut;
    return false;
  }
  if (FlacFramesEndAt(delivered, end)) {
    *failed = false;
    mFlacBytesNotRead = end.bytesNotRead;
  }
  return true;
}

void StreamEndCheck::JudgeOggEnd()
{
  mOggEnd = OggPages::End::kWhole;
  if ((mAudio.mInfo.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG) return;
  const std::vector<unsigned char> last = mBytes.LastBytes();
  unsigned char first[18];
  uint32_t serial = 0;
  const bool serialKnown = mBytes.ReadAt(0, first, sizeof first) && OggPages::Serial(first, sizeof first, &serial);
  mOggEnd = OggPages::EndOf(last.data(), last.size(), serialKnown ? &serial : nullptr);
}
