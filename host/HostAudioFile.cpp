#include "host/HostAudioFile.h"

#include <unistd.h>

#include <cstring>

#include "host/AudioHeader.h"

namespace {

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
  const int64_t length = file ? mBytes.FileLength() : INT64_MAX;
  const AudioHeader header = AudioHeader::Read(
      [this](int64_t offset, void* bytes, size_t count) { return mBytes.ReadAt(offset, bytes, count); }, length, file);
  mHasHeaderSampleRate = header.mHasSampleRate;
  mHeaderSampleRate = header.mSampleRate;
  // A stream ends, for the audio library, where its header says the audio data does: it looks for
  // nothing after it, which it could reach only by reading past the audio.
  if (!file && header.mComplete && header.mDataBytes >= 0)
    mBytes.SetStreamLength(header.mDataOffset + header.mDataBytes);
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
  if ((header.mComplete && header.mLengthUnknown) || (!file && frames == SF_COUNT_MAX)) {
    // A file's length gives the audio's; a stream's shows only when it ends.
    mFrames = file ? frames : -1;
    mPromisedFrames = -1;
  } else if (file && declared > frames && header.mDataBytes > mBytes.FileLength() - header.mDataOffset) {
    mFrames = frames;
    mPromisedFrames = declared;
  } else {
    mFrames = frames;
    mPromisedFrames = frames;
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
  const sf_count_t read = sf_readf_float(mSound.get(), mInterleaved.data(), sf_count_t(frames));
  if (read < frames && (sf_error(mSound.get()) != SF_ERR_NO_ERROR || mBytes.Unservable() || mBytes.Error())) {
    *reason = std::string("reading after frame ") + std::to_string(mPosition) + " failed: " + ReadFailure();
    return -1;
  }
  const float* sample = mInterleaved.data();
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < count; ++c) channels[c][i] = *sample++;
  mPosition += read;
  return int(read);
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
