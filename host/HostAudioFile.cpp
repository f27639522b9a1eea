#include "host/HostAudioFile.h"

#include <cstdio>
#include <sstream>
#include <vector>

std::string ShortDataNote(SNDFILE* file)
{
  // libsndfile trims a data chunk that runs past the end of the file and says so in its log, as
  // "data : <header size> (should be <size present>)".
  std::vector<char> log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
  std::istringstream lines(log.data());
  for (std::string line; std::getline(lines, line);) {
    long long declared = 0, present = 0;
    if (std::sscanf(line.c_str(), "data : %lld (should be %lld)", &declared, &present) == 2 && present < declared)
      return "its audio data holds " + std::to_string(present) + " bytes where its header says " +
             std::to_string(declared);
  }
  return std::string();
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
  SF_INFO info{};
  SndFile check(sf_open(mFile.TemporaryPath().c_str(), SFM_READ, &info));
  if (!check || info.frames != mFrames || info.channels != mChannels || info.samplerate != mSampleRate) {
    *reason = "the file written does not read back whole (" +
              (check ? std::to_string(info.frames) + " of " + std::to_string(mFrames) + " frames"
                     : std::string(sf_strerror(nullptr))) +
              ")";
    mFile.Discard();
    return false;
  }
  return mFile.Commit(reason);
}
