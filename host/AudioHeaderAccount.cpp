#include "host/AudioHeaderAccount.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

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
  long long first = 0;
  if (std::sscanf(line, " Sample rate : %lld", &first) == 1) {
    mSampleRate = first;
    mHasSampleRate = true;
  }
}

int64_t AudioHeaderAccount::RefusedSampleRate() const
{
  if (!mHasSampleRate) return -1;
  // The summary shows the rate as a signed 32-bit number.
  return mSampleRate < 0 ? mSampleRate + (int64_t(1) << 32) : mSampleRate;
}
