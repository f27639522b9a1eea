#include "host/audio/HostAudioFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// A WAV whose samples the library reads otherwise than its format chunk gives them, where they
// cannot be read as that chunk gives them either.
constexpr const char* kOtherEncoding = "the audio library reads its samples otherwise than its format chunk gives them";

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
  mAudio.mInfo = SF_INFO{};
  mPosition = 0;
  mAtStart = true;
  mEnd.Reset();
  mReadOn.Reset();
  const bool file = mBytes.Seekable();
  // A stream that ends within its first look is read as the file of its bytes: the library is told
  // its length, as it is a file's, and may go anywhere in it.
  const bool whole = file || mBytes.KeptWhole();
  const int64_t length = file ? mBytes.FileLength() : whole ? mBytes.StreamBytes() : INT64_MAX;
  const AudioHeader header = AudioHeader::Read(
      [this](int64_t offset, void* bytes, size_t count) { return mBytes.ReadAt(offset, bytes, count); }, length, whole);
  mHasHeaderSampleRate = header.mHasSampleRate;
  mHeaderSampleRate = header.mSampleRate;
  TellStreamLength(header, whole, length);
  // The library reads a CAF's information chunk and packet table into memory whole, of the size its
  // header gives. One before the audio that runs past the end of the file leaves no audio after it,
  // and the library refuses that file as malformed: it is refused so before the library allocates
  // it. A longer stream's that runs past the bytes a stream keeps, or where the walk cannot tell, is
  // refused with the advice to save it first.
  if (header.mHeldEnd > (whole ? length : AudioInputBytes::Bounds().kept)) {
    *reason = whole ? sf_error_number(SF_ERR_MALFORMED_FILE) : kStreamRefused;
    return false;
  }
  mAudio.mSoundStart = 0;
  mAudio.mRawEnd = INT64_MAX;
  mSound.reset(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &mAudio.mInfo, &mBytes));
  // A stream the library could not read as it asked (back, or at its end) is refused for its format,
  // as is one it does not recognise whose header it would recognise by a length it was not told.
  const bool refusedStream =
      mBytes.Unservable() || (!mSound && (mBytes.LookedAtEnd() || (!whole && header.mKnownByLength)));
  // Samples the library reads otherwise than a WAV's format chunk gives them (Wave64's
  // WAVE_FORMAT_EXTENSIBLE float or A-law as integers, or its doubles refused) are read as that chunk
  // gives them.
  if (!refusedStream && ReadsOtherThanFormatChunk(header) && !OpenRaw(header)) {
    *reason = kOtherEncoding;
    return false;
  }
  // A CAF whose length its writer left unknown, which the library refuses, holds samples of a fixed
  // size from its data chunk to its end.
  if (!mSound && !refusedStream && header.mLengthUnknown && !header.mFormatChunk) OpenRaw(header);
  if (!mSound || refusedStream) {
    *reason = refusedStream ? kStreamRefused : sf_strerror(nullptr);
    return false;
  }
  if (!TakeHeader(header, whole, length)) {
    *reason = kStreamRefused;
    return false;
  }
  if (file) mEnd.JudgeOggEnd();
  // A short stream, read whole already, is read as the file of its bytes: refused as that file
  // would be, with its frames. Its length is known, as a file's is.
  if (!file && whole && mAudio.mFrames < 0 && mAudio.mInfo.frames != SF_COUNT_MAX) mAudio.mFrames = 0;
  return file || !whole || mEnd.CountCutFrames(mPosition, reason);
}

void AudioInputFile::TellStreamLength(const AudioHeader& header, bool whole, int64_t length)
{
  // A longer stream ends, for the audio library, where its header says the audio data does: it
  // looks for nothing after it, which it could reach only by reading past the audio.
  if (!whole && header.mComplete && header.mDataBytes >= 0) {
    if (!header.mLengthUnknown) mEnd.ExpectAudioEnd(EndOf(header.mDataOffset, header.mDataBytes));
    mBytes.SetStreamLength(EndOf(header.mDataOffset, header.mDataBytes));
  } else if (!mBytes.Seekable() && whole) {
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
}

bool AudioInputFile::OpenRaw(const AudioHeader& header)
{
  mSound.reset();
  const double rate = header.mSampleRate;
  if (header.mRawFormat == 0 || !(rate >= 1.0 && rate < double(INT32_MAX))) return false;
  SF_INFO& info = mAudio.mInfo;
  info = SF_INFO{};
  info.samplerate = int(std::lround(rate));
  info.channels = header.mChannels;
  info.format = SF_FORMAT_RAW | header.mRawFormat;
  // A format chunk's blocks are its frames.
  if (header.mFormatChunk && header.mBlockBytes != mAudio.FrameBytes()) return false;
  mAudio.mSoundStart = header.mDataOffset;
  mAudio.mRawEnd = header.mLengthUnknown ? INT64_MAX : EndOf(header.mDataOffset, header.mDataBytes);
  mBytes.ReadOnFrom(mAudio.mSoundStart, mAudio.mRawEnd);
  mSound.reset(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &info, &mBytes));
  return mSound != nullptr;
}

bool AudioInputFile::ReadsOtherThanFormatChunk(const AudioHeader& header) const
{
  if (!header.mFormatChunk || !header.mComplete || header.mRawFormat == 0) return false;
  // Of WAVE_FORMAT_EXTENSIBLE's sub-formats, the library refuses some.
  if (!mSound) return header.mExtensible;
  return (mAudio.mInfo.format & SF_FORMAT_SUBMASK) != (header.mRawFormat & SF_FORMAT_SUBMASK);
}

bool AudioInputFile::Refuse(const std::string& why, std::string* reason)
{
  *reason = why;
  mSound.reset();
  mBytes.Close();
  return false;
}

bool AudioInputFile::TakeHeader(const AudioHeader& header, bool whole, int64_t length)
{
  const SF_INFO& info = mAudio.mInfo;
  // The rate checked is the one the audio plays at, named as the header holds it where the two
  // agree (a fraction of a hertz apart at most).
  const bool sameRate = header.mHasSampleRate && std::fabs(header.mSampleRate - info.samplerate) < 1.0;
  mHasHeaderSampleRate = true;
  if (!sameRate) mHeaderSampleRate = info.samplerate;
  // A longer stream whose header the library reads otherwise is read by other rules than the file
  // of its bytes would be.
  mAudio.mHeaderComplete = header.mComplete;
  mAudio.mDataStart = mBytes.Position();
  const bool believed = mAudio.Believed(header);
  if (!whole && header.mComplete && !believed) return false;
  const int64_t frames = int64_t(info.frames);
  mAudio.mDeclaredFrames = believed ? header.DeclaredFrames(mAudio.FrameBytes()) : -1;
  mReadOn.TakeLength(header, believed);
  // MPEG audio that does not count its frames: the library's count is an estimate from its length.
  mAudio.mCountEstimated = header.mCountEstimated && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  const bool file = mBytes.Seekable();
  if (file)
    mReadOn.JudgeTrailingBytes(
        length, [this](int64_t offset, void* bytes, size_t count) { return mBytes.ReadAt(offset, bytes, count); });
  // Told no length, the library may count a stream's frames from the largest length there is (a
  // format whose header gives none): they are not known.
  const bool countedFromNoLength =
      !file && mBytes.StreamLength() == INT64_MAX && frames > INT64_MAX / 4 / std::max<int64_t>(1, mAudio.FrameBytes());
  // Audio that runs on past where the library ends it (a header that gives no length, a size that
  // wrapped round) holds the frames the length gives; other audio, those the library counts.
  const int64_t lengthFrames = mReadOn.RunsOn() ? mReadOn.FramesTo(length) : frames;
  if ((believed && header.mLengthUnknown) || frames == SF_COUNT_MAX || countedFromNoLength) {
    // A file's length gives the audio's; a stream's shows only when it ends, as does the length of
    // audio the library counts as the most there can be.
    mAudio.mFrames = file && frames != SF_COUNT_MAX ? lengthFrames : -1;
    mAudio.mPromisedFrames = -1;
  } else {
    mAudio.mFrames = mAudio.mCountEstimated ? -1 : lengthFrames;
    mAudio.mPromisedFrames = mAudio.mCountEstimated ? -1 : mAudio.Promised(header, frames, length);
  }
  return true;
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
  sf_count_t read = ReadFrames(Reading(), 0, mReadOn.FramesToAsk(mPosition, frames), &failed);
  // Where the library ends the audio before the input ends, the harness reads on.
  const bool inputFailed = mBytes.Unservable() || mBytes.Error();
  if (read < frames && !failed && !inputFailed && !mReadOn.Tried() && mReadOn.Start(mSound.get(), mPosition + read))
    read = ReadFrames(mReadOn.Sound(), read, frames, &failed);
  const auto failure = [this, &read](const std::string& why) {
    return "reading after frame " + std::to_string(mPosition + read) + " failed: " + why;
  };
  const bool flac = (mAudio.mInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
  if (flac && (failed || read < frames) && !mEnd.JudgeFlacEnd(mPosition + read, &failed, reason)) {
    *reason = failure(*reason);
    return -1;
  }
  if (failed || (read < frames && (mBytes.Unservable() || mBytes.Error()))) {
    *reason = failure(ReadFailure());
    return -1;
  }
  if (!mBytes.Seekable() && !mEnd.Check(read < frames, mPosition, mPosition + read, reason)) {
    *reason = failure(*reason);
    return -1;
  }
  // The audio ends where the file of a stream's bytes ends it and, read on, where an AIFF's frame
  // count ends it, before any chunks after it.
  int64_t endFrame = mEnd.CutFrames() >= 0 ? mEnd.CutFrames() : INT64_MAX;
  if (mReadOn.Sound()) endFrame = std::min(endFrame, mReadOn.EndFrame());
  read = std::max<sf_count_t>(0, std::min<sf_count_t>(read, endFrame - mPosition));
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

std::string AudioInputFile::ReadFailure() const
{
  if (mBytes.Unservable()) return kStreamRefused;
  if (mBytes.Error()) return std::strerror(mBytes.Error());
  return sf_strerror(Reading());
}

bool AudioInputFile::Reopen()
{
  // A format the audio library cannot seek in (GSM 6.10) starts over as a file opened again.
  if (!mBytes.Seekable()) return false;
  // The file is the one opened first: what it says of itself stays as it was read then.
  SF_INFO info{};
  mBytes.MoveTo(0);
  SndFile again(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &info, &mBytes));
  if (!again || info.channels != mAudio.mInfo.channels || info.samplerate != mAudio.mInfo.samplerate) return false;
  mSound = std::move(again);
  return true;
}

bool AudioInputFile::Rewind(std::string* reason)
{
  if (mAtStart) return true;
  mReadOn.Rewind();
  mBytes.ReadOnFrom(mAudio.mSoundStart, mAudio.mRawEnd);
  if (sf_seek(mSound.get(), 0, SEEK_SET) != 0 && !Reopen()) {
    *reason = std::string("cannot go back to its start: ") + sf_strerror(mSound.get());
    return false;
  }
  mPosition = 0;
  mAtStart = true;
  return true;
}
