#include "host/AudioHeaderAccount.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The sizes WAV headers give their audio data when written to a stream before the audio's length
// was known: the largest size, or the largest some programs write.
constexpr long long kUnknownDataBytes[] = {0xFFFFFFFF, 0x7FFFF000};

}  // namespace

AudioHeaderAccount AudioHeaderAccount::Read(SNDFILE* file)
{
  std::vector<char> log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
  std::istringstream lines(log.data());
  AudioHeaderAccount account;
  for (std::string line; std::getline(lines, line);) account.ReadLine(line.c_str());
  return account;
}

void AudioHeaderAccount::ReadLine(const char* line)
{
  long long first = 0, second = 0;
  int end = 0;
  if (std::sscanf(line, "data : %lld (should be %lld)", &first, &second) == 2) {
    mDataBytes = first;
    mPresentBytes = second;
  } else if (std::sscanf(line, "data : %lld%n", &first, &end) == 1 && line[end] == '\0') {
    mDataBytes = first;  // in decimal: an RF64 header's place-holder is shown in hex
  } else if (std::sscanf(line, " Block Align : %lld", &first) == 1) {
    mBlockBytes = first;
  } else if (std::sscanf(line, " Samples/Block : %lld", &first) == 1) {
    mBlockFrames = first;
  } else if (std::sscanf(line, "*** Calculated frame count %lld does not match value from 'ds64' chunk of %lld", &first,
                         &second) == 2 ||
             std::sscanf(line, "*** Frame count read from 'COMM' chunk (%lld)", &second) == 1) {
    mCountedFrames = second;
  } else if (std::sscanf(line, " Sample rate : %lld", &first) == 1) {
    mSampleRate = first;
    mHasSampleRate = true;
  }
}

bool AudioHeaderAccount::DataSizeUnknown() const
{
  return std::find(std::begin(kUnknownDataBytes), std::end(kUnknownDataBytes), mDataBytes) !=
         std::end(kUnknownDataBytes);
}

int64_t AudioHeaderAccount::PromisedFrames(int64_t frames) const
{
  if (mCountedFrames > frames) return mCountedFrames;
  if (DataSizeUnknown()) return -1;
  if (mPresentBytes >= 0 && mPresentBytes < mDataBytes && mBlockBytes > 0)
    return std::max<int64_t>(frames, mDataBytes / mBlockBytes * mBlockFrames);
  return frames;
}

int64_t AudioHeaderAccount::RefusedSampleRate() const
{
  if (!mHasSampleRate) return -1;
  // The summary shows the rate as a signed 32-bit number.
  return mSampleRate < 0 ? mSampleRate + (int64_t(1) << 32) : mSampleRate;
}
