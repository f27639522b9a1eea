#include "host/editor/HostPlayer.h"

#include <algorithm>
#include <chrono>

#include "host/audio/HostAudioFile.h"
#include "host/audio/MeasureProgramme.h"
#include "host/plugin/HostInstance.h"

namespace {

// The ring holds at least this many frames (milliseconds of rendering as fast as it goes, seconds
// in real time) in at least kMinSlots blocks.
constexpr int64_t kRingFrames = int64_t(1) << 18;
constexpr int64_t kMinSlots = 4;
// How long a thread that finds the ring full (the reader) or empty (the audio thread) waits.
constexpr auto kWait = std::chrono::milliseconds(1);

int SourceChannelCount(const AudioInputFile* file)
{
  return file ? file->Channels() : MeasureProgramme::kChannels;
}

}  // namespace

BlockReadAhead::BlockReadAhead(AudioInputFile* file, int block, int channels)
    : mFile(file), mBlock(std::max(block, 1)), mChannels(size_t(std::max(channels, SourceChannelCount(file))))
{
  mSlotCount = size_t(std::max(kMinSlots, kRingFrames / mBlock));
  const size_t sourceChannels = size_t(SourceChannelCount(file)), slotSamples = sourceChannels * size_t(mBlock);
  mSamples.assign(mSlotCount * slotSamples, 0.0f);
  mSilence.assign(size_t(mBlock), 0.0f);
  mSlotFrames.assign(mSlotCount, 0);
  for (size_t slot = 0; slot < mSlotCount; ++slot)
    for (size_t c = 0; c < mChannels; ++c)
      mPointers.push_back(c < sourceChannels ? &mSamples[slot * slotSamples + c * size_t(mBlock)] : mSilence.data());
}

BlockReadAhead::~BlockReadAhead()
{
  Stop();
}

double BlockReadAhead::SampleRate() const
{
  return mFile ? mFile->SampleRate() : MeasureProgramme::kSampleRate;
}

void BlockReadAhead::Start(bool loop)
{
  Stop();
  mStop = false;
  mFailure.clear();
  mFilled = 0;
  mTaken = 0;
  mSourceEnded = false;
  mEndMet = false;
  mGaveAudio = false;
  if (!Rewind()) {
    mEndMet = true;
    mSourceEnded = true;
    return;
  }
  mReader = std::thread(&BlockReadAhead::Read, this, loop);
}

void BlockReadAhead::Stop()
{
  mStop = true;
  if (mReader.joinable()) mReader.join();
}

const float* const* BlockReadAhead::Next(int* frames) const
{
  const uint64_t taken = mTaken.load(std::memory_order_relaxed);
  if (taken == mFilled.load(std::memory_order_acquire)) return nullptr;
  const size_t slot = size_t(taken % mSlotCount);
  *frames = mSlotFrames[slot];
  return &mPointers[slot * mChannels];
}

void BlockReadAhead::Release()
{
  mTaken.store(mTaken.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool BlockReadAhead::Drained() const
{
  // The reader sets mSourceEnded after its last block, so a count read after it is final.
  return mSourceEnded.load(std::memory_order_acquire) &&
         mTaken.load(std::memory_order_relaxed) == mFilled.load(std::memory_order_acquire);
}

int BlockReadAhead::ReadBlock(float* const* channels)
{
  // A file ends where its audio does, which may be before its header says.
  if (mFile) return mFile->Read(channels, mBlock, &mFailure);
  const int frames = int(std::min<int64_t>(mBlock, MeasureProgramme::TotalFrames() - mPosition));
  if (frames <= 0) return 0;
  MeasureProgramme::Fill(mPosition, frames, channels);
  mPosition += frames;
  return frames;
}

bool BlockReadAhead::Rewind()
{
  mPosition = 0;
  return !mFile || mFile->Rewind(&mFailure);
}

int BlockReadAhead::FillSlot(size_t slot, bool loop)
{
  float* const* channels = &mPointers[slot * mChannels];
  const int frames = ReadBlock(channels);
  if (frames != 0 || !loop) return frames;
  // At the end (or where a file that said it holds more ends): a loop starts over.
  if (!Rewind()) return -1;
  const int first = ReadBlock(channels);
  if (first != 0) return first;
  mFailure = "it gives no audio after starting over";
  return -1;
}

void BlockReadAhead::Read(bool loop)
{
  while (!mStop.load(std::memory_order_relaxed)) {
    const uint64_t filled = mFilled.load(std::memory_order_relaxed);
    if (filled - mTaken.load(std::memory_order_acquire) >= mSlotCount) {
      std::this_thread::sleep_for(kWait);
      continue;
    }
    const size_t slot = size_t(filled % mSlotCount);
    const int frames = FillSlot(slot, loop);
    if (frames <= 0) {
      mEndMet.store(true, std::memory_order_release);
      break;
    }
    mSlotFrames[slot] = frames;
    mGaveAudio.store(true, std::memory_order_release);
    mFilled.store(filled + 1, std::memory_order_release);
  }
  mSourceEnded.store(true, std::memory_order_release);
}

HostPlayer::HostPlayer(HostInstance* instance, AudioInputFile* file, int block)
    : mInstance(instance), mBlock(block > 0 ? block : 1024), mSource(file, mBlock, instance->NumInputs()),
      mOut(instance->NumOutputs(), mBlock)
{}

HostPlayer::~HostPlayer()
{
  Stop();
}

void HostPlayer::Start(bool realTime, bool loop)
{
  Stop();
  mStop = false;
  mEnded = false;
  // The rate is read before the reader starts: going round a file again may open it afresh.
  const double blockSeconds = realTime ? double(mBlock) / SampleRate() : 0.0;
  mSource.Start(loop);
  mThread = std::thread(&HostPlayer::Run, this, blockSeconds);
}

void HostPlayer::Stop()
{
  StopAudio();
  mSource.Stop();
}

void HostPlayer::StopAudio()
{
  mStop = true;
  if (mThread.joinable()) mThread.join();
  mSource.StopSoon();
}

void HostPlayer::Run(double blockSeconds)
{
  using Clock = std::chrono::steady_clock;
  const auto blockTime = std::chrono::duration<double>(blockSeconds);
  auto next = Clock::now();
  while (!mStop.load(std::memory_order_relaxed)) {
    int frames = 0;
    const float* const* inputs = mSource.Next(&frames);
    if (!inputs) {
      if (mSource.Drained()) {
        mEnded.store(true, std::memory_order_release);
        return;
      }
      // The reader is behind: wait for it, and in real time carry on from now rather than catch up.
      std::this_thread::sleep_for(kWait);
      next = Clock::now();
      continue;
    }
    mInstance->Render(inputs, mOut.mPointers.data(), frames);
    mSource.Release();
    mRendered.fetch_add(frames, std::memory_order_relaxed);
    if (blockSeconds > 0) {
      next += std::chrono::duration_cast<Clock::duration>(blockTime * (double(frames) / mBlock));
      std::this_thread::sleep_until(next);
    }
  }
}
