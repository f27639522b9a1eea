// Audio files played block by block: the reader, the read-ahead ring the audio thread takes blocks
// from, and the player through the test module. Every sample of the test file tells its frame and
// channel, so a block lost, repeated, misplaced or mixed up shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "host/audio/HostAudioFile.h"
#include "host/editor/HostPlayer.h"
#include "host/plugin/HostInstance.h"
#include "host/plugin/HostModule.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Exact in 32-bit float for every frame of the test files.
float Expected(int channel, int64_t frame)
{
  return float(frame + 1) / float(1 << 24) * (channel == 0 ? 1.0f : -1.0f);
}

// A stereo float WAV file of frames frames at 48 kHz holding Expected().
std::string WriteCountingFile(const TempFolder& folder, int64_t frames)
{
  Planar signal(2, std::vector<float>(size_t(frames)));
  for (int c = 0; c < 2; ++c)
    for (int64_t i = 0; i < frames; ++i) signal[size_t(c)][size_t(i)] = Expected(c, i);
  const std::string path = folder.File("counting.wav");
  EXPECT_TRUE(WriteWav(path, signal, 48000));
  return path;
}

// Cuts the audio data of a stereo float file that holds whole frames to frames frames, keeping
// its header.
void CutFile(const std::string& path, int64_t whole, int64_t frames)
{
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  ASSERT_EQ(truncate(path.c_str(), status.st_size - (whole - frames) * 8), 0);
}

// A counting file of its own, opened.
struct CountingFile : ::testing::Test
{
  void Open(int64_t frames)
  {
    path = WriteCountingFile(folder, frames);
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
  }

  TempFolder folder;
  std::string path;
  AudioInputFile file;
};

TEST_F(CountingFile, ReadsBlockByBlockRewindsAndEndsWhereTheDataEnds)
{
  Open(10000);
  std::string error;
  ASSERT_EQ(file.Frames(), 10000);
  ASSERT_EQ(file.Channels(), 2);
  std::vector<float> left(3000), right(3000);
  float* channels[] = {left.data(), right.data()};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    int64_t position = 0;
    for (int frames; (frames = file.Read(channels, 3000, &error)) > 0; position += frames)
      for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(left[size_t(i)], Expected(0, position + i));
        ASSERT_EQ(right[size_t(i)], Expected(1, position + i));
      }
    EXPECT_EQ(position, 10000);
    EXPECT_EQ(file.Read(channels, 3000, &error), 0);
    ASSERT_TRUE(file.Rewind(&error)) << error;
  }

  // Cut short after it was opened: what is there, then the end (not a failure).
  CutFile(path, 10000, 4500);
  EXPECT_EQ(file.Read(channels, 3000, &error), 3000);
  EXPECT_EQ(file.Read(channels, 3000, &error), 1500);
  EXPECT_EQ(left[1499], Expected(0, 4499));
  EXPECT_EQ(file.Read(channels, 3000, &error), 0);
}

// Takes blocks from the ring as an audio thread does until it has taken frames frames or the
// source is drained, checking each sample against the file; the frames taken.
int64_t TakeAndCheck(BlockReadAhead* ring, int block, int64_t length, int64_t frames)
{
  int64_t taken = 0, position = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (taken < frames && std::chrono::steady_clock::now() < deadline) {
    int count = 0;
    const float* const* channels = ring->Next(&count);
    if (!channels) {
      if (ring->Drained()) break;
      std::this_thread::yield();
      continue;
    }
    EXPECT_GT(count, 0);
    EXPECT_LE(count, block);
    if (position >= length) position = 0;  // a loop starts over, at the end only
    EXPECT_LE(position + count, length) << "a block spans the end at frame " << taken;
    for (int i = 0; i < count; ++i) {
      if (channels[0][i] != Expected(0, position + i) || channels[1][i] != Expected(1, position + i) ||
          channels[2][i] != 0.0f) {
        ADD_FAILURE() << "frame " << position + i << " of the file, " << taken + i << " taken, is wrong";
        return taken;
      }
    }
    position += count;
    taken += count;
    ring->Release();
  }
  return taken;
}

TEST_F(CountingFile, TheReadAheadGivesEveryFrameOnceInOrderAcrossTheRingAndTheLoop)
{
  // Longer than the ring, so that its slots are reused.
  constexpr int64_t kFrames = 300001;
  const struct
  {
    int block;
    bool loop;
    int64_t cutTo;  // the file's data cut after opening, or 0
  } cases[] = {
      {1024, false, 0}, {777, true, 0}, {65536, true, 0}, {1000, false, 123456}, {1000, true, 123456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("block " + std::to_string(c.block) + (c.loop ? ", looping" : "") +
                 (c.cutTo ? ", cut to " + std::to_string(c.cutTo) : ""));
    Open(kFrames);
    if (c.cutTo) CutFile(path, kFrames, c.cutTo);
    const int64_t length = c.cutTo ? c.cutTo : kFrames;
    BlockReadAhead ring(&file, c.block, 3);  // one more channel than the file: silence
    ring.Start(c.loop);
    // Once through, or two and a half times round the loop.
    const int64_t taken = TakeAndCheck(&ring, c.block, length, c.loop ? length * 5 / 2 : length * 2);
    if (c.loop) {
      EXPECT_GE(taken, length * 5 / 2);
    } else {
      EXPECT_EQ(taken, length);
      EXPECT_TRUE(ring.Drained());
    }
    EXPECT_EQ(ring.Failure(), "");
    ring.Stop();
    // A loop's reader stopped as asked, not at the file's end: what it read is no judge of the file.
    EXPECT_TRUE(ring.ReaderStopped());
    EXPECT_EQ(ring.EndMet(), !c.loop);
    EXPECT_TRUE(ring.GaveAudio());
  }
}

TEST_F(CountingFile, ThePlayerPlaysItOnceAgainAndLooping)
{
  Open(100000);
  std::string error;
  HostModule module;
  ASSERT_TRUE(module.Load(TEST_MODULE_PATH, &error)) << error;
  const HostEffect& effect = *module.Effect();
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *effect.mComponents[1], 48000.0, &error);
  ASSERT_TRUE(instance) << error;

  auto waitUntil = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  HostPlayer player(instance.get(), &file, 1000);
  for (int run = 1; run <= 2; ++run) {
    player.Start(false, false);
    waitUntil([&] { return player.Ended(); });
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(player.FramesRendered(), 100000 * run);
  }
  player.Start(false, true);
  waitUntil([&] { return player.FramesRendered() > 500000; });
  EXPECT_FALSE(player.Ended());
  player.Stop();
  EXPECT_GT(player.FramesRendered(), 500000);
}

}  // namespace
