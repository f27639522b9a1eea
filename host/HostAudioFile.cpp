#include "host/HostAudioFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/AudioHeader.h"

namespace {

// A stream's first bytes are read before anything else, up to this many: one that ends within
// them is known whole from the start.
constexpr int64_t kFirstLook = int64_t(256) << 10;
constexpr const char* kStreamRefused = "its format cannot be read from a pipe; save it to a file first";

}  // namespace

bool AudioInputFile::Open(const std::string& path, std::string* reason)
{
  mSound.reset();
  mInfo = SF_INFO{};
  mPosition = 0;
  mAtStart = true;
  mHasHeaderSampleRate = false;
  if (!mBytes.Open(path, reason)) return false;
  const bool file = mBytes.Seekable();
  if (!file) mBytes.Prefetch(kFirstLook);
  // A stream that ends within its first look is read as the file of its bytes: the library is told
  // its length, as it is a file's, and may go anywhere in it.
  const bool whole = file || (mBytes.StreamEnded() && int64_t(mBytes.Kept().size()) == mBytes.StreamBytes());
  const int64_t length = file ? mBytes.FileLength() : whole ? mBytes.StreamBytes() : INT64_MAX;
  const AudioHeader header = AudioHeader::Read(
      [this](int64_t offset, void* bytes, size_t count) { return mBytes.ReadAt(offset, bytes, count); }, length, whole);
  mHasHeaderSampleRate = header.mHasSampleRate;
  mHeaderSampleRate = header.mSampleRate;
  // A stream ends, for the audio library, where its header says the audio data does: it looks for
  // nothing after it, which it could reach only by reading past the audio.
  mCutFrames = -1;
  mStreamAudioEnd = -1;
  if (!file && whole) {
    mBytes.SetStreamLength(length);
  } else if (!file && header.mComplete && header.mDataBytes >= 0 && !header.mLengthUnknown) {
    mStreamAudioEnd = header.mDataOffset + header.mDataBytes;
    mBytes.SetStreamLength(mStreamAudioEnd);
  } else if (!file && header.mComplete && header.mDataBytes >= 0) {
    mBytes.SetStreamLength(header.mDataOffset + header.mDataBytes);
  }
  mSound.reset(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &mInfo, &mBytes));
  // A stream the library could not read as it asked (back, or at its end) is refused for its format.
  const bool refusedStream = mBytes.Unservable() || (!mSound && mBytes.LookedAtEnd());
  if (!mSound || refusedStream) {
    *reason = refusedStream ? kStreamRefused : sf_strerror(nullptr);
    mSound.reset();
    mBytes.Close();
    return false;
  }
  if (!mHasHeaderSampleRate) {
    mHasHeaderSampleRate = true;
    mHeaderSampleRate = mInfo.samplerate;
  }
  const int64_t frames = int64_t(mInfo.frames), declared = header.DeclaredFrames();
  mDeclaredFrames = declared;
  if ((header.mComplete && header.mLengthUnknown) || frames == SF_COUNT_MAX) {
    // A file's length gives the audio's; a stream's shows only when it ends, as does the length of
    // audio the library counts as the most there can be.
    mFrames = file && frames != SF_COUNT_MAX ? frames : -1;
    mPromisedFrames = -1;
  } else if (whole && declared > frames && header.mDataBytes > length - header.mDataOffset) {
    mFrames = frames;
    mPromisedFrames = declared;
  } else {
    mFrames = frames;
    mPromisedFrames = frames;
  }
  // A short stream, read whole already, is read as the file of its bytes: refused as that file
  // would be, with its frames.
  if (!file && mBytes.StreamEnded() && int64_t(mBytes.Kept().size()) == mBytes.StreamBytes()) {
    if (!CountCutFrames(reason)) {
      mSound.reset();
      mBytes.Close();
      return false;
    }
    mFrames = mCutFrames;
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
  // codec): it is asked again until the block is full or the audio has ended.
  sf_count_t read = 0;
  while (read < frames) {
    const sf_count_t got =
        sf_readf_float(mSound.get(), mInterleaved.data() + size_t(read) * size_t(count), sf_count_t(frames) - read);
    if (got <= 0) break;
    read += got;
  }
  if (read < frames && (sf_error(mSound.get()) != SF_ERR_NO_ERROR || mBytes.Unservable() || mBytes.Error())) {
    *reason = std::string("reading after frame ") + std::to_string(mPosition) + " failed: " + ReadFailure();
    return -1;
  }
  // A stream that ended before its header said, or whose bytes are all kept, is checked against
  // the same bytes as a file.
  const bool ended = !mBytes.Seekable() && mBytes.StreamEnded() &&
                     (mBytes.StreamBytes() < mStreamAudioEnd || int64_t(mBytes.Kept().size()) == mBytes.StreamBytes());
  if (mCutFrames < 0 && ended && !CountCutFrames(reason)) {
    *reason = std::string("reading after frame ") + std::to_string(mPosition) + " failed: " + *reason;
    return -1;
  }
  if (mCutFrames >= 0) read = std::max<sf_count_t>(0, std::min<sf_count_t>(read, mCutFrames - mPosition));
  const float* sample = mInterleaved.data();
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < count; ++c) channels[c][i] = *sample++;
  mPosition += read;
  return int(read);
}

namespace {

// A file of the given length whose first bytes are a stream's kept ones, the rest zeros (all of it,
// when the stream was kept whole): the audio library counts its frames as it counts those of the
// stream's bytes saved to a file.
struct CutFile
{
  const std::vector<char>* kept;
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
        const sf_count_t given = std::max<sf_count_t>(0, std::min(count, file->length - file->position));
        const sf_count_t kept =
            std::max<sf_count_t>(0, std::min<sf_count_t>(given, sf_count_t(file->kept->size()) - file->position));
        if (kept > 0) std::memcpy(bytes, file->kept->data() + file->position, size_t(kept));
        std::memset(static_cast<char*>(bytes) + kept, 0, size_t(given - kept));
        file->position += given;
        return given;
      },
      [](const void*, sf_count_t, void*) { return sf_count_t(0); },
      [](void* data) { return static_cast<CutFile*>(data)->position; },
  };
  return &calls;
}

}  // namespace

bool AudioInputFile::CountCutFrames(std::string* reason)
{
  // The library counts a stream's frames from what its header says, and past the stream's end it
  // may still decode blocks of a codec: the stream gives the frames its bytes give as a file, or is
  // refused where the library refuses that file.
  CutFile cut = {&mBytes.Kept(), sf_count_t(mBytes.StreamBytes()), 0};
  SF_INFO info{};
  SndFile counted(sf_open_virtual(CutFileCalls(), SFM_READ, &info, &cut));
  if (!counted) {
    *reason = sf_strerror(nullptr);
    return false;
  }
  // Cut short, it promises what the file cut short would.
  mCutFrames = int64_t(info.frames);
  if (mBytes.StreamBytes() < mStreamAudioEnd) mPromisedFrames = std::max(mCutFrames, mDeclaredFrames);
  return true;
}

std::string AudioInputFile::ReadFailure() const
{
  if (mBytes.Unservable()) return kStreamRefused;
  if (mBytes.Error()) return std::strerror(mBytes.Error());
  return sf_strerror(mSound.get());
}

bool AudioInputFile::Reopen()
{
  // A format the audio library cannot seek in (GSM 6.10) starts over as a file opened again.
  if (!mBytes.Seekable()) return false;
  const SF_INFO before = mInfo;
  mBytes.MoveTo(0);
  SndFile again(sf_open_virtual(AudioInputBytes::Calls(), SFM_READ, &mInfo, &mBytes));
  if (!again || mInfo.channels != before.channels || mInfo.samplerate != before.samplerate) {
    mInfo = before;
    return false;
  }
  mSound = std::move(again);
  return true;
}

bool AudioInputFile::Rewind(std::string* reason)
{
  if (mAtStart) return true;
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
