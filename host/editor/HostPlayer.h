// Playback through an instance on an audio thread of its own, as a host plays a track through an
// effect: block by block, in real time or as fast as it can, once or looping. The source is the
// built-in programme or an audio file, read ahead on a thread of its own into a small ring of
// blocks, so memory does not grow with the programme's length; nothing on the audio thread
// allocates, locks, reads a file (beyond the effect's own render call) or touches the window system.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/BlockBuffers.h"

class AudioInputFile;
class HostInstance;

// The blocks of a source, read by a thread of its own into a ring for one consumer thread, which
// takes them without locking or waiting. A looping source starts over at its end; no block spans
// the end.
class BlockReadAhead
{
public:
  // file: read from its start, or null for the built-in programme; each block has block frames
  // (the last one before the end fewer) in channels arrays, those beyond the source's silent.
  BlockReadAhead(AudioInputFile* file, int block, int channels);
  ~BlockReadAhead();
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  void Start(bool loop);
  // Stops the reader thread and waits for it; the blocks not taken are dropped.
  void Stop();
  // Asks the reader thread to stop without waiting for it, which a read from a stream whose
  // writer keeps it open without writing holds up; Stop waits.
  void StopSoon() { mStop = true; }
  // True once the reader thread ended, or Start found the source unreadable; Failure() is then valid.
  bool ReaderStopped() const { return mSourceEnded.load(std::memory_order_acquire); }
  // True once the reader met the source's end or a failure, not where it was asked to stop first.
  bool EndMet() const { return mEndMet.load(std::memory_order_acquire); }
  // True once the reader read a frame of the source.
  bool GaveAudio() const { return mGaveAudio.load(std::memory_order_acquire); }

  // Consumer: the next block's channels and its frame count, or null when none is ready yet.
  const float* const* Next(int* frames) const;
  // Consumer: hands the block Next gave back to the reader.
  void Release();
  // True once the source ended (or could not be read) and every block read was taken.
  bool Drained() const;
  // Empty, or why the source could not be read; valid once Drained() or after Stop().
  const std::string& Failure() const { return mFailure; }

  double SampleRate() const;

private:
  void Read(bool loop);
  // Writes the next block of the source into slot: its frame count, 0 at the end, -1 on failure.
  int FillSlot(size_t slot, bool loop);
  int ReadBlock(float* const* channels);
  bool Rewind();

  AudioInputFile* mFile;
  int mBlock;
  size_t mChannels;
  int64_t mPosition = 0;  // the reader's frame in the built-in programme
  // mSlotCount blocks of planar samples, each with its channel pointers and frame count. The reader
  // owns the slots from mFilled on, the consumer those from mTaken up to mFilled.
  size_t mSlotCount;
  std::vector<float> mSamples, mSilence;
  std::vector<float*> mPointers;
  std::vector<int> mSlotFrames;
  std::atomic<uint64_t> mFilled{0}, mTaken{0};
  std::atomic<bool> mStop{false}, mSourceEnded{false}, mEndMet{false}, mGaveAudio{false};
  std::string mFailure;  // written by the reader before it sets mSourceEnded and mEndMet
  std::thread mReader;
};

class HostPlayer
{
public:
  // Plays file (or, without one, the built-in programme) through instance in blocks of block
  // frames. The instance and file must outlive the player; the file is played from its start.
  HostPlayer(HostInstance* instance, AudioInputFile* file, int block);
  ~HostPlayer();
  HostPlayer(const HostPlayer&) = delete;
  HostPlayer& operator=(const HostPlayer&) = delete;

  // realTime: each block takes its own duration; loop: the source starts over at its end.
  void Start(bool realTime, bool loop);
  // Stops the audio and reader threads and waits for them.
  void Stop();
  // Stops the audio thread and waits for it; the reader thread is asked to stop and waited for by
  // Stop (or the destructor), as it may be held up reading a stream (BlockReadAhead::StopSoon).
  void StopAudio();
  bool ReaderStopped() const { return mSource.ReaderStopped(); }
  // Whether the reader met the source's end (or a failure), and whether it read any of its audio:
  // the frames rendered may be fewer, where the playback stopped before it played them.
  bool SourceEndMet() const { return mSource.EndMet(); }
  bool SourceGaveAudio() const { return mSource.GaveAudio(); }
  // True once the playback stopped by itself: the whole source rendered without looping, or the
  // source could not be read (then Failure says why).
  bool Ended() const { return mEnded.load(std::memory_order_acquire); }
  // True once a non-looping playback rendered the whole source.
  bool Finished() const { return Ended() && Failure().empty(); }
  // Empty, or why the source could not be read; valid once Ended() or ReaderStopped(), or after Stop().
  const std::string& Failure() const { return mSource.Failure(); }
  int64_t FramesRendered() const { return mRendered.load(); }
  double SampleRate() const { return mSource.SampleRate(); }

private:
  // blockSeconds: how long a whole block plays in real time, or 0 to render as fast as it goes.
  void Run(double blockSeconds);

  HostInstance* mInstance;
  int mBlock;
  BlockReadAhead mSource;
  BlockBuffers mOut;
  std::thread mThread;
  std::atomic<bool> mStop{false}, mEnded{false};
  std::atomic<int64_t> mRendered{0};
};
