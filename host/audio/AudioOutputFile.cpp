/*
 * Writes interleaved float frames to an RF64 file through a descriptor that mFile opens and owns,
 * then proves the result before keeping it. Calls run Open, any number of Write calls, then
 * Finish. Finish closes the writer and reopens the same descriptor for reading. It compares
 * frames, channels and rate with what was written, and commits only on a match; every failure
 * discards the file.
 */
#include "host/audio/AudioOutputFile.h"

#include <unistd.h>

bool AudioOutputFile::Open(const std::string& target, int sampleRate, int channels, std::string* reason)
{
  if (!mFile.Open(target, reason)) return false;
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
  // SF_FALSE keeps the descriptor open after sf_close, so Finish can read it back and mFile can
  // commit or discard it.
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
  // A short write still adds the frames the library accepted.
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
  // Released first, so the handle cannot close the writer a second time.
  const int closed = sf_close(mSound.release());
  if (closed != 0) {
    *reason = sf_error_number(closed);
    mFile.Discard();
    return false;
  }
  // Read back through the descriptor still open: no path is looked up again, so neither its length
  // nor a folder renamed meanwhile stands in the way.
  SF_INFO info{};
  // The write left the descriptor at the file's end. A failed seek leaves check empty, so the file
  // is discarded.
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
  // The reading handle is closed before the file is committed.
  check.reset();
  return mFile.Commit(reason);
}
