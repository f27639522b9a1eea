// Playback through an instance on an audio thread of its own, as a host plays a track through an
// effect: block by block, in real time or as fast as it can, once or looping. The source is the
// built-in programme or an audio file held in memory; nothing on the audio thread allocates, locks
// (beyond the effect's own render call) or touches the window system.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class HostInstance;

// An audio file read whole into planar float channels.
struct AudioClip
{
  int mSampleRate = 0;
  int mChannels = 0;
  int64_t mFrames = 0;
  std::vector<std::vector<float>> mData;
  // Empty, or what is missing when the file's audio data ends before its header says.
  std::string mShortData;

  // Reads path, as much of it as is there; false with the reason when it cannot be played from
  // memory.
  bool Load(const std::string& path, std::string* error);
};

class HostPlayer
{
public:
  // Plays clip (or, without one, the built-in programme) through instance in blocks of block
  // frames. The instance and clip must outlive the player.
  HostPlayer(HostInstance* instance, const AudioClip* clip, int block);
  ~HostPlayer();
  HostPlayer(const HostPlayer&) = delete;
  HostPlayer& operator=(const HostPlayer&) = delete;

  // realTime: each block takes its own duration; loop: the source starts over at its end.
  void Start(bool realTime, bool loop);
  // Stops the audio thread and waits for it.
  void Stop();
  // True once a non-looping playback rendered the whole source.
  bool Finished() const { return mFinished.load(); }
  int64_t FramesRendered() const { return mRendered.load(); }
  int64_t SourceFrames() const;
  double SampleRate() const;

private:
  void Run(bool realTime, bool loop);
  void Fill(int64_t first, int frames);

  HostInstance* mInstance;
  const AudioClip* mClip;
  int mBlock;
  std::vector<std::vector<float>> mIn, mOut;
  std::vector<float*> mInPointers, mOutPointers;
  std::thread mThread;
  std::atomic<bool> mStop{false}, mFinished{false};
  std::atomic<int64_t> mRendered{0};
};
