#include "host/audio/HostAudioFile.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "host/audio/AudioHeader.h"
#include "host/audio/FlacFrames.h"

namespace {

constexpr const char* kStreamRefused = "its format cannot be read from a pipe; save it to a file first";
// A FLAC input whose last bytes are not a whole frame: the library loses sync there in a file,
// and stops without a word in a stream it was not told the length of.
constexpr const char* kFlacCut = "it ends within a FLAC frame: it was cut short";

// The bytes of one frame of the audio library's format, 0 for a codec of blocks or packets.
int64_t FrameBytes(const SF_INFO& info)
{
  switch (info.format & SF_FORMAT_SUBMASK) {
  case SF_FORMAT_PCM_S8:
  case SF_FORMAT_PCM_U8:
  case SF_FORMAT_ULAW:
  case SF_FORMAT_ALAW: return info.channels;
  case SF_FORMAT_PCM_16: return 2 * int64_t(info.channels);
  case SF_FORMAT_PCM_24: return 3 * int64_t(info.channels);
  case SF_FORMAT_PCM_32:
  case SF_FORMAT_FLOAT: return 4 * int64_t(info.channels);
  case SF_FORMAT_DOUBLE: return 8 * int64_t(info.channels);
  default: return 0;
  }
}

// A WAV's sizes are of 32 bits: audio past them wraps round by whole multiples of this.
constexpr int64_t kWrapBytes = int64_t(1) << 32;

// Whether four bytes name a chunk: printable characters, as chunk names are.
bool ChunkName(const unsigned char* name)
{
  return std::all_of(name, name + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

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

// The offset bytes after at; the largest offset where it would pass it.
int64_t EndOf(int64_t at, int64_t bytes)
{
  return bytes < 0 || at > INT64_MAX - bytes ? INT64_MAX : at + bytes;
}

}  // namespace

bool AudioInputFile::Open(const std::string& path, std::string* reason, bool live)
{
  mSound.reset();
  if (!mBytes.Open(path, reason)) return false;
  if (!mBytes.Seekable() && !live) mBytes.Prefetch();
  if (OpenLibrary(reason)) return true;
  // Live, a stream the library could not open from its first bytes is opened as render and measure
  // open it, once its first look has come, where all it read is kept.
  if (live && mBytes.Restart()) {
    mBytes.Prefetch();
    if (OpenLibrary(reason)) return true;
  }
  return Refuse(*reason, reason);
}

bool AudioInputFile::OpenLibrary(std::string* reason)
{
  mSound.reset();
  mInfo = SF_INFO{};
  mPosition = 0;
  mAtStart = true;
  mCutFrames = -1;
  mFlacCutShort = false;
  mStreamAudioEnd = -1;
  mReadOn.reset();
  mReadOnFrom = -1;
  mWrappedBytes = -1;
  mBytesNotRead = 0;
  const bool file = mBytes.Seekable();
  // A stream that ends within its first look is read as the file of its bytes: the library is told
  // its length, as it is a file's, and may go anywhere in it.
  const bool whole = file || mBytes.KeptWhole();
  const int64_t length = file ? mBytes.FileLength() : whole ? mBytes.StreamBytes() : INT64_MAX;
  const AudioHeader header = AudioHeader::Read(
      [this](int64_t offset, void* bytes, size_t count) { return mBytes.ReadAt(offset, bytes, count); }, length, whole);
  mHasHeaderSampleRate = header.mHasSampleRate;
  mHeaderSampleRate = header.mSampleRate;
  // A longer stream ends, for the audio library, where its header says the audio data does: it
  // looks for nothing after it, which it could reach only by reading past the audio.
  if (!whole && header.mComplete && header.mDataBytes >= 0) {
    if (!header.mLengthUnknown) mStreamAudioEnd = EndOf(header.mDataOffset, header.mDataBytes);
    mBytes.SetStreamLength(EndOf(header.mDataOffset, header.mDataBytes));
  } else if (!file && whole) {
    mBytes.SetStreamLength(length);
  }
  // Nor, for a codec whose frames the library counts in 31 bits from the length it is told (IMA
  // ADPCM), past the length whose frames it can count: told more, it refuses the stream. A stream
  // whose audio runs on past that length is refused at its end, as it gives fewer frames than its
  // file.
  if (!whole && header.mComplete && header.mMostDataBytes >= 0) {
    const int64_t countable = EndOf(header.mDataOffset, header.mMostDataBytes);
    if (countable < mBytes.StreamLength()) mBytes.SetStreamLength(countable);
  }
  // The library reads a CAF's information chunk before its audio into memory whole, of the size its
  // header gives. One that runs past the end of the file leaves no audio after it, and the library
  // refuses that file as malformed: it is refused so before the library allocates it. A longer
  // stream's that runs past the bytes a stream keeps is refused with the advice to save it first.
  if (header.mInfoEnd > (whole ? length : AudioInputBytes::Bounds().kept)) {
    *reason = whole ? sf_error_number(SF_ERR_MALFORMED_FILE) : kStreamRefused;
    return false;
  }
  mSoundStart = 0;
  mSound.reset(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &mInfo, &mBytes));
  // A stream the library could not read as it asked (back, or at its end) is refused for its format,
  // as is one it does not recognise whose header it would recognise by a length it was not told.
  const bool refusedStream =
      mBytes.Unservable() || (!mSound && (mBytes.LookedAtEnd() || (!whole && header.mKnownByLength)));
  if (!mSound && !refusedStream) OpenRaw(header);
  if (!mSound || refusedStream) {
    *reason = refusedStream ? kStreamRefused : sf_strerror(nullptr);
    return false;
  }
  if (!TakeHeader(header, whole, length)) {
    *reason = kStreamRefused;
    return false;
  }
  // A short stream, read whole already, is read as the file of its bytes: refused as that file
  // would be, with its frames. Its length is known, as a file's is.
  if (!file && whole && mFrames < 0 && mInfo.frames != SF_COUNT_MAX) mFrames = 0;
  return file || !whole || CountCutFrames(reason);
}

void AudioInputFile::OpenRaw(const AudioHeader& header)
{
  // A CAF whose length its writer left unknown, which the library refuses, holds samples of a
  // fixed size from its data chunk to its end: read as raw audio as the header describes it.
  const double rate = header.mSampleRate;
  if (!header.mLengthUnknown || header.mRawFormat == 0 || !(rate >= 1.0 && rate < double(INT32_MAX))) return;
  mInfo = SF_INFO{};
  mInfo.samplerate = int(std::lround(rate));
  mInfo.channels = header.mChannels;
  mInfo.format = SF_FORMAT_RAW | header.mRawFormat;
  mBytes.ReadOnFrom(header.mDataOffset);
  mSound.reset(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &mInfo, &mBytes));
  mSoundStart = header.mDataOffset;
}

bool AudioInputFile::Refuse(const std::string& why, std::string* reason)
{
  *reason = why;
  mSound.reset();
  mBytes.Close();
  return false;
}

bool AudioInputFile::Believed(const AudioHeader& header) const
{
  // The header is believed only where it agrees with the library on where the audio starts and on
  // the bytes of a frame. A codec of blocks has read its first block when the library has opened it.
  if (!header.mComplete || header.mDataOffset < 0) return false;
  const int64_t frameBytes = FrameBytes(mInfo);
  const int64_t read = header.mDataOffset >= 0 && mDataStart < INT64_MAX ? mDataStart - header.mDataOffset : -1;
  const bool sameStart = read == 0 || (frameBytes == 0 && read > 0 && read <= header.mBlockBytes);
  return header.mComplete && sameStart &&
         (frameBytes == 0 || header.mBlockBytes == 0 || header.mBlockBytes == frameBytes);
}

int64_t AudioInputFile::Promised(const AudioHeader& header, int64_t frames, int64_t length) const
{
  // More than the library counts where the audio data runs past the end, or the header's own count
  // is larger.
  const bool pastEnd =
      (header.mDataOffset >= 0 && header.mDataBytes > length - header.mDataOffset) || header.mFrames > frames;
  return mDeclaredFrames > frames && pastEnd ? mDeclaredFrames : frames;
}

bool AudioInputFile::TakeHeader(const AudioHeader& header, bool whole, int64_t length)
{
  // The rate checked is the one the audio plays at, named as the header holds it where the two
  // agree (a fraction of a hertz apart at most).
  const bool sameRate = header.mHasSampleRate && std::fabs(header.mSampleRate - mInfo.samplerate) < 1.0;
  mHasHeaderSampleRate = true;
  if (!sameRate) mHeaderSampleRate = mInfo.samplerate;
  // A longer stream whose header the library reads otherwise is read by other rules than the file
  // of its bytes would be.
  mHeaderComplete = header.mComplete;
  mDataStart = mBytes.Position();
  const bool believed = Believed(header);
  if (!whole && header.mComplete && !believed) return false;
  const int64_t frames = int64_t(mInfo.frames);
  mDeclaredFrames = believed ? header.DeclaredFrames(FrameBytes(mInfo)) : -1;
  TakeLength(header, believed);
  // MPEG audio that does not count its frames: the library's count is an estimate from its length.
  mCountEstimated = header.mCountEstimated && (mInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  const bool file = mBytes.Seekable();
  if (file)
    JudgeTrailingBytes(
        length, [this](int64_t offset, void* bytes, size_t count) { return mBytes.ReadAt(offset, bytes, count); });
  // Told no length, the library may count a stream's frames from the largest length there is (a
  // format whose header gives none): they are not known.
  const bool countedFromNoLength =
      !file && mBytes.StreamLength() == INT64_MAX && frames > INT64_MAX / 4 / std::max<int64_t>(1, FrameBytes(mInfo));
  if ((believed && header.mLengthUnknown) || frames == SF_COUNT_MAX || countedFromNoLength) {
    // A file's length gives the audio's; a stream's shows only when it ends, as does the length of
    // audio the library counts as the most there can be.
    mFrames = file && frames != SF_COUNT_MAX ? (mLengthUnknown ? FramesTo(length) : frames) : -1;
    mPromisedFrames = -1;
  } else {
    mFrames = mCountEstimated ? -1 : mWrappedBytes >= 0 ? FramesTo(length) : frames;
    mPromisedFrames = mCountEstimated ? -1 : Promised(header, frames, length);
  }
  return true;
}

void AudioInputFile::TakeLength(const AudioHeader& header, bool believed)
{
  const bool frames = FrameBytes(mInfo) > 0;
  mLengthUnknown = believed && frames && header.mLengthUnknown;
  mMayHaveWrapped = believed && frames && !header.mLengthUnknown && header.mRiffEnd >= 0 && header.mDataBytes >= 0;
  mDataBytes = header.mDataBytes;
  mDataEnd = EndOf(EndOf(header.mDataOffset, header.mDataBytes), header.mDataBytes & 1);
  mRiffEnd = header.mRiffEnd;
}

int64_t AudioInputFile::FramesTo(int64_t length) const
{
  return std::max<int64_t>(0, length - mDataStart) / FrameBytes(mInfo);
}

void AudioInputFile::JudgeTrailingBytes(int64_t length, const AudioHeader::ByteReader& read)
{
  mWrappedBytes = -1;
  mBytesNotRead = 0;
  const int64_t trailing = length - mDataEnd;
  if (!mMayHaveWrapped || trailing <= 0) return;
  // Audio that ran on: whole multiples of 4 GiB to the end, the RIFF size agreeing with it, whatever
  // its first bytes look like (a stream that took them for a chunk gives fewer frames, and is refused).
  if (trailing % kWrapBytes == 0 && (length - mRiffEnd) % kWrapBytes == 0) {
    mWrappedBytes = mDataBytes;
    return;
  }
  unsigned char name[4];
  if (trailing < 8 || !read(mDataEnd, name, 4) || !ChunkName(name)) mBytesNotRead = trailing;
}

bool AudioInputFile::StartReadingOn(int64_t libraryFrames)
{
  if (mReadOnFrom >= 0) return mReadOn != nullptr;
  mReadOnFrom = libraryFrames;
  const int64_t frameBytes = FrameBytes(mInfo);
  const int64_t from = mDataStart + libraryFrames * frameBytes;
  if (mBytes.Seekable()) {
    if (!(mLengthUnknown || mWrappedBytes >= 0) || mBytes.FileLength() - from < frameBytes) return false;
    mBytes.ReadOnFrom(from);
  } else {
    if (!(mLengthUnknown || mMayHaveWrapped)) return false;
    // Kept from here, what the stream reads ahead is given again.
    mBytes.ReadOnFrom(from);
    if (mLengthUnknown) {
      mBytes.ReadAhead(from + frameBytes);
      if (mBytes.StreamBytes() < from + frameBytes) return false;
    } else {
      // A stream may have wrapped where its audio data is followed by bytes that are not a chunk
      // and run on past what it keeps: it is read on, and judged at its end.
      unsigned char name[4];
      mBytes.ReadAhead(EndOf(mDataEnd, 8));
      if (mBytes.StreamBytes() < EndOf(mDataEnd, 8) ||
          mBytes.ReadImage(mDataEnd, reinterpret_cast<char*>(name), 4) < 4 || ChunkName(name) ||
          (mRiffEnd - mDataEnd) % kWrapBytes != 0)
        return false;
      mBytes.ReadAhead(EndOf(from, AudioInputBytes::Bounds().kept / 2));
      if (mBytes.StreamEnded()) return false;
    }
  }
  // The same samples, channels and rate, in the byte order the library read them in.
  int endswap = sf_command(mSound.get(), SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0);
  const int otherOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
  SF_INFO raw{};
  raw.samplerate = mInfo.samplerate;
  raw.channels = mInfo.channels;
  raw.format = SF_FORMAT_RAW | (mInfo.format & SF_FORMAT_SUBMASK) | (endswap ? otherOrder : SF_ENDIAN_CPU);
  mReadOn.reset(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &raw, &mBytes));
  return mReadOn != nullptr;
}

bool AudioInputFile::HeaderSampleRate(double* rate) const
{
  *rate = mHeaderSampleRate;
  return mHasHeaderSampleRate;
}

int AudioInputFile::Read(float* const* channels, int frames, std::string* reason)
{
  if (frames <= 0) return 0;
  const int count = Channels();
  const size_t samples = size_t(frames) * size_t(count);
  if (mInterleaved.size() < samples) mInterleaved.resize(samples);
  mAtStart = false;
  // The library may give fewer frames than asked before the audio ends (a damaged packet of a
  // codec): it is asked again until the block is full or the audio has ended. An error it reports
  // (a codec that lost sync) stops the reading there, as the next call would clear it: the answer
  // does not depend on how the frames were asked for.
  bool failed = false;
  sf_count_t read = ReadFrames(mReadOn ? mReadOn.get() : mSound.get(), 0, frames, &failed);
  // Where the library ends the audio before the input ends, the harness reads on.
  const bool inputFailed = mBytes.Unservable() || mBytes.Error();
  if (read < frames && !failed && !inputFailed && mReadOnFrom < 0 && StartReadingOn(mPosition + read))
    read = ReadFrames(mReadOn.get(), read, frames, &failed);
  const std::string failure = std::string("reading after frame ") + std::to_string(mPosition + read) + " failed: ";
  if (failed || (read < frames && (mBytes.Unservable() || mBytes.Error()))) {
    *reason = failure + (failed && FlacCutShort() ? std::string(kFlacCut) : ReadFailure());
    return -1;
  }
  if (!mBytes.Seekable() && !CheckStreamEnd(read < frames, mPosition + read, reason)) {
    *reason = failure + *reason;
    return -1;
  }
  if (mCutFrames >= 0) read = std::max<sf_count_t>(0, std::min<sf_count_t>(read, mCutFrames - mPosition));
  const float* sample = mInterleaved.data();
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < count; ++c) channels[c][i] = *sample++;
  mPosition += read;
  return int(read);
}

sf_count_t AudioInputFile::ReadFrames(SNDFILE* sound, sf_count_t read, int frames, bool* failed)
{
  const size_t count = size_t(Channels());
  while (read < frames && !*failed) {
    const sf_count_t got = sf_readf_float(sound, mInterleaved.data() + size_t(read) * count, sf_count_t(frames) - read);
    *failed = sf_error(sound) != SF_ERR_NO_ERROR;
    if (got <= 0) break;
    read += got;
  }
  return read;
}

bool AudioInputFile::CheckStreamEnd(bool audioEnded, int64_t delivered, std::string* reason)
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
    if (!CountCutFrames(reason)) return false;
  }
  if (audioEnded && mFlacCutShort) {
    *reason = kFlacCut;
    return false;
  }
  // A stream that gave more frames than the file of its bytes holds, before its end showed how
  // many that file holds, gave other audio than that file (a header the library read otherwise
  // told no length).
  if (mCutFrames >= 0 && mCutFrames != INT64_MAX && mPosition > mCutFrames) {
    *reason = kStreamRefused;
    return false;
  }
  if (audioEnded && mCutFrames >= 0 && mCutFrames != INT64_MAX && delivered < mCutFrames) {
    *reason = kStreamRefused;
    return false;
  }
  return true;
}

namespace {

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

// Reads the file to its end: the frames it gives, or -1 where the library fails to read it (an
// error is seen after the call that reports it, as the next one clears it).
int64_t ReadToEnd(SNDFILE* sound, int channels)
{
  std::vector<float> block(size_t(channels) * 4096);
  int64_t frames = 0;
  sf_count_t got;
  while ((got = sf_readf_float(sound, block.data(), 4096)) > 0 && sf_error(sound) == SF_ERR_NO_ERROR) frames += got;
  return sf_error(sound) != SF_ERR_NO_ERROR ? -1 : frames;
}

}  // namespace

bool AudioInputFile::CountCutFrames(std::string* reason)
{
  // The library counts a stream's frames from what its header says, and past the stream's end it
  // may still decode blocks of a codec: the stream gives the frames its bytes give as a file, or is
  // refused where the library refuses that file. All kept, that file is read to its end.
  // Read as raw audio, it gives the whole frames to its end.
  if (mSoundStart > 0) {
    mCutFrames = FramesTo(mBytes.StreamBytes());
    if (mFrames >= 0) mFrames = mCutFrames;
    return true;
  }
  // An Ogg stream not kept whole has no file to stand for it: its pages, zeros in their place, are
  // what the library reads when it opens it. It gives what its pages give.
  if (!mBytes.KeptWhole() && (mInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) {
    mCutFrames = INT64_MAX;
    return true;
  }
  // A FLAC stream gives what its frames give, as its file does: the library checks each frame as
  // it reads it, but not, told no length, whether the last one is whole. One whose last frame is
  // cut short is refused where its audio ends, as its file is.
  if ((mInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
    mFlacCutShort = FlacCutShort();
    if (!mBytes.KeptWhole() || mFlacCutShort) {
      mCutFrames = INT64_MAX;
      return true;
    }
  }
  CutFile cut = {&mBytes, sf_count_t(mBytes.StreamBytes()), 0};
  SF_INFO info{};
  SndFile counted(sf_open_virtual(CutFileCalls(), SFM_READ, &info, &cut));
  // Not kept whole, the file is known only where its header is (a container the header reader
  // reads): a format whose open reads its audio tells nothing from zeros in its place. A container
  // the reader reads but did not find whole the library reads otherwise: its file is not known.
  if (!counted && !mBytes.KeptWhole() && !mHeaderComplete && !HeaderReaderReads(mInfo.format)) {
    mCutFrames = INT64_MAX;
    return true;
  }
  // The library may refuse that file for its length alone (a CAF data chunk longer than the
  // whole file), which a stream shows only at its end: one that has given audio by then gave what
  // the file does not, and is refused as a stream.
  if (!counted) {
    *reason = mBytes.KeptWhole() && mPosition == 0 ? sf_strerror(nullptr) : kStreamRefused;
    return false;
  }
  // That file reads its audio from where the stream's was read, or the stream gave other audio than
  // the file does (a second data chunk, which the library takes or not by what follows the first).
  // Where neither a header (or a container the header reader reads, whose open reads no audio) nor
  // all the bytes are known, there is no start to compare.
  const bool known = mHeaderComplete || mBytes.KeptWhole() || HeaderReaderReads(mInfo.format);
  const bool sameStart = !known || cut.position == mDataStart;
  if (info.channels != mInfo.channels || info.samplerate != mInfo.samplerate || !sameStart) {
    *reason = kStreamRefused;
    return false;
  }
  const int64_t frames = int64_t(info.frames);
  const int64_t read = mBytes.KeptWhole() ? ReadToEnd(counted.get(), info.channels) : frames;
  if (read < 0) {
    *reason = sf_strerror(counted.get());
    return false;
  }
  // A length the library counts as the most there can be shows only at the end of the audio.
  mCutFrames = read == SF_COUNT_MAX ? INT64_MAX : read;
  // Audio that runs on past where the library ends it runs to the end of the file.
  JudgeTrailingBytes(mBytes.StreamBytes(), [this](int64_t offset, void* bytes, size_t count) {
    return mBytes.ReadImage(offset, static_cast<char*>(bytes), int64_t(count)) == int64_t(count);
  });
  const bool readOn = mLengthUnknown || mWrappedBytes >= 0;
  if (readOn && mCutFrames != INT64_MAX) mCutFrames = std::max(mCutFrames, FramesTo(mBytes.StreamBytes()));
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
  if (mDeclaredFrames >= 0) mDeclaredFrames = Believed(header) ? header.DeclaredFrames(FrameBytes(mInfo)) : -1;
  if (frames != SF_COUNT_MAX && mFrames >= 0) {
    mPromisedFrames = mCountEstimated ? -1 : Promised(header, frames, mBytes.StreamBytes());
    mFrames = readOn || mCountEstimated ? mCutFrames : frames;
  }
  if (mBytes.StreamBytes() < mStreamAudioEnd) mPromisedFrames = std::max(frames, mDeclaredFrames);
  if (CutWithinBlock(header)) {
    *reason = kStreamRefused;
    return false;
  }
  return true;
}

bool AudioInputFile::CutWithinBlock(const AudioHeader& header) const
{
  // The library reads the last block of AIFC's IMA ADPCM of more than one channel from a file that
  // ends within it by rules of its own (silence, or the block decoded, by how many bytes of it and
  // how many channels there are); told a longer stream, it decodes that block.
  const bool aifcIma = (mInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF &&
                       (mInfo.format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM;
  if (!aifcIma || mInfo.channels < 2 || mBytes.StreamLength() <= mBytes.StreamBytes() || header.mDataOffset < 0)
    return false;
  const int64_t data = mBytes.StreamBytes() - header.mDataOffset;
  return data > 0 && data % (34 * int64_t(mInfo.channels)) != 0;
}

bool AudioInputFile::FlacCutShort()
{
  if ((mInfo.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC) return false;
  const std::vector<unsigned char> last = mBytes.LastBytes();
  unsigned char first[22];
  const int64_t largestFrame =
      mBytes.ReadAt(0, first, sizeof first) ? FlacFrames::LargestFrame(first, sizeof first) : -1;
  return FlacFrames::EndCutShort(last.data(), last.size(), largestFrame);
}

std::string AudioInputFile::ReadFailure() const
{
  if (mBytes.Unservable()) return kStreamRefused;
  if (mBytes.Error()) return std::strerror(mBytes.Error());
  return sf_strerror(mReadOn ? mReadOn.get() : mSound.get());
}

bool AudioInputFile::Reopen()
{
  // A format the audio library cannot seek in (GSM 6.10) starts over as a file opened again.
  if (!mBytes.Seekable()) return false;
  // The file is the one opened first: what it says of itself stays as it was read then.
  SF_INFO info{};
  mBytes.MoveTo(0);
  SndFile again(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &info, &mBytes));
  if (!again || info.channels != mInfo.channels || info.samplerate != mInfo.samplerate) return false;
  mSound = std::move(again);
  return true;
}

bool AudioInputFile::Rewind(std::string* reason)
{
  if (mAtStart) return true;
  mReadOn.reset();
  mReadOnFrom = -1;
  mBytes.ReadOnFrom(mSoundStart);
  if (sf_seek(mSound.get(), 0, SEEK_SET) != 0 && !Reopen()) {
    *reason = std::string("cannot go back to its start: ") + sf_strerror(mSound.get());
    return false;
  }
  mPosition = 0;
  mAtStart = true;
  return true;
}

bool AudioOutputFile::Open(const std::string& target, int sampleRate, int channels, std::string* reason)
{
  if (!mFile.Open(target, reason)) return false;
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
  mSound.reset(sf_open_fd(mFile.Descriptor(), SFM_WRITE, &info, SF_FALSE));
  if (!mSound) {
    *reason = sf_strerror(nullptr);
    mFile.Discard();
    return false;
  }
  // Plain WAV unless the data grows past what its 32-bit sizes hold.
  sf_command(mSound.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  mSampleRate = sampleRate;
  mChannels = channels;
  mFrames = 0;
  return true;
}

bool AudioOutputFile::Write(const float* interleaved, int64_t frames, std::string* reason)
{
  const sf_count_t written = sf_writef_float(mSound.get(), interleaved, sf_count_t(frames));
  if (written > 0) mFrames += written;
  if (written == sf_count_t(frames)) return true;
  *reason = sf_strerror(mSound.get());
  return false;
}

bool AudioOutputFile::Finish(std::string* reason)
{
  if (!mSound) {
    *reason = "no file is open";
    return false;
  }
  const int closed = sf_close(mSound.release());
  if (closed != 0) {
    *reason = sf_error_number(closed);
    mFile.Discard();
    return false;
  }
  // Read back through the descriptor still open: no path is looked up again, so neither its length
  // nor a folder renamed meanwhile stands in the way.
  SF_INFO info{};
  SndFile check(lseek(mFile.Descriptor(), 0, SEEK_SET) == 0 ? sf_open_fd(mFile.Descriptor(), SFM_READ, &info, SF_FALSE)
                                                            : nullptr);
  const bool whole = check && info.frames == mFrames && info.channels == mChannels && info.samplerate == mSampleRate;
  if (!whole) {
    *reason = "the file written does not read back whole (" +
              (check ? std::to_string(info.frames) + " of " + std::to_string(mFrames) + " frames"
                     : std::string(sf_strerror(nullptr))) +
              ")";
    mFile.Discard();
    return false;
  }
  check.reset();
  return mFile.Commit(reason);
}
