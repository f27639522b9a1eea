/*
 * Reads an audio file whole into planar float channels, and plays a clip or the built-in programme
 * through an instance on a thread of its own. The constructor sizes every buffer and pointer
 * array, so Run only copies, renders and counts. Start ends any earlier thread before starting the
 * next. Finished and FramesRendered read atomics that Run writes.
 */
#include "host/HostPlayer.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "host/HostAudioFile.h"
#include "host/HostInstance.h"
#include "host/MeasureProgramme.h"

namespace {

// The most samples (frames x channels) a clip holds in memory: 2 GiB of floats.
constexpr int64_t kMaxClipSamples = int64_t(1) << 29;

}  // namespace

bool AudioClip::Load(const std::string& path, std::string* error)
{
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    *error = "cannot open " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0 ||
      int64_t(info.frames) > kMaxClipSamples / info.channels) {
    sf_close(file);
    *error =
        path + (info.frames <= 0 ? " holds no audio"
                                 : " is too long to play from memory (more than " + std::to_string(kMaxClipSamples) +
                                       " samples, frames times channels); render reads it block by block");
    return false;
  }
  mSampleRate = info.samplerate;
  mChannels = info.channels;
  mShortData = ShortDataNote(file);
  std::vector<float> interleaved;
  try {
    // Both allocations are made inside the try, so a file too large for memory fails with a
    // reason.
    interleaved.resize(size_t(info.frames) * size_t(info.channels));
    mData.assign(size_t(info.channels), std::vector<float>(size_t(info.frames)));
  } catch (const std::bad_alloc&) {
    sf_close(file);
    *error = "not enough memory to hold " + path;
    return false;
  }
  // mFrames is the count actually read, which may be less than the header gives. Only those frames
  // are deinterleaved.
  mFrames = sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  if (mFrames <= 0) {
    *error = "cannot read the audio of " + path;
    return false;
  }
  for (int64_t i = 0; i < mFrames; ++i)
    for (int c = 0; c < mChannels; ++c) mData[size_t(c)][size_t(i)] = interleaved[size_t(i * mChannels + c)];
  return true;
}

HostPlayer::HostPlayer(HostInstance* instance, const AudioClip* clip, int block)
    : mInstance(instance), mClip(clip), mBlock(block > 0 ? block : 1024)
{
  const int inputs = clip ? clip->mChannels : MeasureProgramme::kChannels;
  // There are never fewer inputs than the instance takes. Channels past the clip's are never
  // written by Fill, so they stay at zero.
  mIn.assign(size_t(std::max(inputs, instance->NumInputs())), std::vector<float>(size_t(mBlock), 0.0f));
  mOut.assign(size_t(instance->NumOutputs()), std::vector<float>(size_t(mBlock), 0.0f));
  // The pointers are taken once the vectors are sized and are never reallocated, so they stay
  // valid for every render.
  for (auto& channel : mIn) mInPointers.push_back(channel.data());
  for (auto& channel : mOut) mOutPointers.push_back(channel.data());
}

HostPlayer::~HostPlayer()
{
  Stop();
}

int64_t HostPlayer::SourceFrames() const
{
  return mClip ? mClip->mFrames : MeasureProgramme::TotalFrames();
}

double HostPlayer::SampleRate() const
{
  return mClip ? mClip->mSampleRate : MeasureProgramme::kSampleRate;
}

void HostPlayer::Start(bool realTime, bool loop)
{
  // Joins any running thread first, because assigning to a joinable std::thread ends the program.
  Stop();
  mStop = false;
  mFinished = false;
  mThread = std::thread(&HostPlayer::Run, this, realTime, loop);
}

void HostPlayer::Stop()
{
  mStop = true;
  if (mThread.joinable()) mThread.join();
}

void HostPlayer::Fill(int64_t first, int frames)
{
  if (!mClip) {
    MeasureProgramme::Fill(first, frames, mInPointers.data());
    return;
  }
  for (int c = 0; c < mClip->mChannels; ++c)
    std::copy_n(mClip->mData[size_t(c)].begin() + first, frames, mIn[size_t(c)].begin());
}

void HostPlayer::Run(bool realTime, bool loop)
{
  using Clock = std::chrono::steady_clock;
  const int64_t length = SourceFrames();
  const auto blockTime = std::chrono::duration<double>(double(mBlock) / SampleRate());
  auto next = Clock::now();
  int64_t position = 0;
  while (!mStop.load(std::memory_order_relaxed)) {
    if (position >= length) {
      if (!loop) break;
      position = 0;
    }
    // With a length of 2500 and a block of 1024, the blocks are 1024, 1024 and 452 frames.
    const int frames = int(std::min<int64_t>(mBlock, length - position));
    Fill(position, frames);
    mInstance->Render(mInPointers.data(), mOutPointers.data(), frames);
    position += frames;
    // The count keeps growing across Start calls; nothing here resets it.
    mRendered.fetch_add(frames, std::memory_order_relaxed);
    if (realTime) {
      // Advances an absolute deadline by the block's share of time, so lateness does not add up.
      // At 48000 Hz, 1024 frames take about 21.3 ms.
      next += std::chrono::duration_cast<Clock::duration>(blockTime * (double(frames) / mBlock));
      std::this_thread::sleep_until(next);
    }
  }
  // A playback that loops, or that was stopped early, never counts as finished.
  mFinished = position >= length && !loop;
}
