#include "host/HostAudioFile.h"

#include <unistd.h>

#include "host/AudioHeaderAccount.h"

bool AudioInputFile::Open(const std::string& path, std::string* reason)
{
  mInfo = SF_INFO{};
  mPosition = 0;
  mAtStart = true;
  mSound.reset(sf_open(path.c_str(), SFM_READ, &mInfo));
  if (!mSound) {
    *reason = sf_strerror(nullptr);
    mHeaderSampleRate = AudioHeaderAccount::Read(nullptr).RefusedSampleRate();
    return false;
  }
  const AudioHeaderAccount account = AudioHeaderAccount::Read(mSound.get());
  mHeaderSampleRate = mInfo.samplerate;
  mFrames = account.LengthUnknown() ? -1 : int64_t(mInfo.frames);
  mPromisedFrames = account.PromisedFrames(mInfo.frames);
  return true;
}

int AudioInputFile::Read(float* const* channels, int frames, std::string* reason)
{
  if (frames <= 0) return 0;
  const int count = Channels();
  const size_t samples = size_t(frames) * size_t(count);
  if (mInterleaved.size() < samples) mInterleaved.resize(samples);
  mAtStart = false;
  const sf_count_t read = sf_readf_float(mSound.get(), mInterleaved.data(), sf_count_t(frames));
  if (read < frames && sf_error(mSound.get()) != SF_ERR_NO_ERROR) {
    *reason = std::string("reading after frame ") + std::to_string(mPosition) + " failed: " + sf_strerror(mSound.get());
    return -1;
  }
  const float* sample = mInterleaved.data();
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < count; ++c) channels[c][i] = *sample++;
  mPosition += read;
  return int(read);
}

bool AudioInputFile::Rewind(std::string* reason)
{
  if (mAtStart) return true;
  if (sf_seek(mSound.get(), 0, SEEK_SET) != 0) {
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
