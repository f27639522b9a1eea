// Reads arbitrary bytes as the audio input of render and measure, once from a file and once from a
// pipe that cannot seek: opened and checked as the commands open and check it, read block by block
// to the end, and the early-end warning. Every refusal says why; the frames reported are the frames
// delivered; the pipe gives the file's frames, sample for sample, or is refused. A pipe is read
// whole first only when it ends within its first 512 bytes, and keeps 2 KiB at each end, so that
// small inputs take the road of long streams too.

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "host/audio/AudioInputBytes.h"
#include "host/audio/BlockBuffers.h"
#include "host/commands/CommandOptions.h"
#include "host/commands/CommandSetup.h"
#include "host/commands/PlaySource.h"

// The audio library leaks the Vorbis stream's description (about 6 KiB) when it refuses a damaged
// Ogg Vorbis header; the commands open one input a process.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:vorbis_info_init\n";
}

namespace {

constexpr int kBlock = CommandOptions::kDefaultBlock;
// Audio is read no further than this many samples: a few compressed bytes may hold hours, which
// the commands would play in full, but which tell nothing more here.
constexpr int64_t kMostSamples = int64_t(1) << 22;
// The advice a stream is refused with where it cannot give what the file of its bytes gives.
constexpr const char* kSaveFirst = "save it to a file first";

void Require(bool holds, const std::string& what)
{
  if (holds) return;
  std::fprintf(stderr, "audio input: %s\n", what.c_str());
  __builtin_trap();
}

// The input file, in a scratch folder under $TMPDIR (the fuzz script removes it).
const std::string& FilePath()
{
  static std::string path;
  if (path.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/brelvo-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) std::abort();
    path = pattern + "/input";
  }
  return path;
}

void WriteFile(const uint8_t* data, size_t size)
{
  FILE* file = std::fopen(FilePath().c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

// A pipe fed by a thread of its own, read through its /dev/fd path as a user's "/dev/stdin" is. The
// writer stops when the reading end is closed, however much is left.
class FedPipe
{
public:
  FedPipe(const uint8_t* data, size_t size)
  {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
    mRead = ends[0];
    const int write = ends[1];
    mWriter = std::thread([data, size, write] {
      // A closed reading end fails the write with EPIPE rather than ending the process.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(write, data + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += size_t(written);
      }
      close(write);
    });
  }
  ~FedPipe()
  {
    close(mRead);
    mWriter.join();
  }
  std::string Path() const { return "/dev/fd/" + std::to_string(mRead); }

private:
  int mRead = -1;
  std::thread mWriter;
};

// The input as measure opens it (render opens it with the same OpenAudioInput, without the check
// that it holds audio), read a block at a time.
class Reading
{
public:
  explicit Reading(const std::string& path)
  {
    mOptions.positional = {path};
    mOpened = LoadPlaySource(mOptions, &mSource, mMessages);
    Require(mOpened || !mMessages.str().empty(), "a refused input is refused without a message");
    if (!mOpened) return;
    Require(mSource.Channels() > 0 && mSource.SampleRate() > 0, "an input opened without channels or rate");
    mBuffers.reset(new BlockBuffers(mSource.Channels(), kBlock));
  }

  bool Opened() const { return mOpened; }
  bool Failed() const { return mFailed; }
  const std::string& Failure() const { return mFailure; }
  bool Ended() const { return mEnded; }
  int64_t Frames() const { return mFrames; }
  const AudioInputFile& File() const { return mSource.mFile; }
  const std::vector<float>& Channel(int c) const { return mBuffers->mData[size_t(c)]; }

  // Reads the next block; the frames read, 0 at the end or after a failure.
  int ReadBlock()
  {
    if (!mOpened || mFailed || mEnded) return 0;
    for (std::vector<float>& channel : mBuffers->mData) std::fill(channel.begin(), channel.end(), 0.0f);
    std::string reason;
    const int frames = mSource.mFile.Read(mBuffers->mPointers.data(), kBlock, &reason);
    Require(frames >= -1 && frames <= kBlock, "a block read reports more frames than asked for");
    if (frames < 0) {
      Require(!reason.empty(), "a failed read without a message");
      mFailed = true;
      mFailure = reason;
      return 0;
    }
    // Fewer frames than asked for only where the audio ends.
    Require(!mShort || frames == 0, "frames after a short block");
    mShort = frames < kBlock;
    mEnded = frames == 0;
    mFrames += frames;
    // A stream shows that it holds no audio only once it is read: the commands refuse it then.
    if (mEnded && mFrames == 0) {
      ReportNoAudio(mOptions.positional[0], mMessages);
      mRefused = true;
    }
    return frames;
  }

  // What the commands report once the audio has ended: the early-end warning, with the input named
  // "IN". An input that says it holds more frames than it gives is warned of; it never gives more.
  std::string CheckEnd()
  {
    if (!mEnded || mRefused) return std::string();
    const AudioInputFile& file = mSource.mFile;
    std::ostringstream warning;
    WarnIfEndedEarly("IN", file, mFrames, "rendered", warning);
    Require(file.Frames() < 0 || file.Frames() == mFrames || (file.Frames() > mFrames && !warning.str().empty()),
            mOptions.positional[0] + " says it holds " + std::to_string(file.Frames()) + " frames and gives " +
                std::to_string(mFrames));
    return warning.str();
  }

private:
  CommandOptions mOptions;
  PlaySource mSource;
  std::ostringstream mMessages;
  std::unique_ptr<BlockBuffers> mBuffers;
  bool mOpened = false, mFailed = false, mEnded = false, mShort = false, mRefused = false;
  std::string mFailure;
  int64_t mFrames = 0;
};

bool SameSamples(const std::vector<float>& a, const std::vector<float>& b, int frames)
{
  return std::memcmp(a.data(), b.data(), size_t(frames) * sizeof(float)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  AudioInputBytes::Bounds() = {512, 2048};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  WriteFile(data, size);
  FedPipe pipe(data, size);
  Reading file(FilePath()), stream(pipe.Path());
  const int channels = file.Opened() ? file.File().Channels() : stream.Opened() ? stream.File().Channels() : 0;
  // Block by block in step: the pipe gives the same frames as the file until it is refused, at its
  // start or later. Where what shows the difference comes after the audio (a second data chunk, a
  // format chunk that gives other channels or rates), the pipe is refused at its end with the
  // advice to save it first.
  std::string differs;
  if (file.Opened() && stream.Opened() &&
      (stream.File().Channels() != file.File().Channels() || stream.File().SampleRate() != file.File().SampleRate()))
    differs = "the pipe and the file give other channels or rates";
  while (differs.empty() && std::max(file.Frames(), stream.Frames()) * channels < kMostSamples) {
    const int fromFile = file.ReadBlock(), fromStream = stream.ReadBlock();
    if (fromFile == 0 && fromStream == 0) break;
    if (!file.Opened() || !stream.Opened() || stream.Failed()) continue;
    if (fromFile != fromStream)
      differs = "the pipe gives " + std::to_string(fromStream) + " frames where the file gives " +
                std::to_string(fromFile) + " after " + std::to_string(file.Frames() - fromFile);
    for (int c = 0; c < channels && differs.empty(); ++c)
      if (!SameSamples(file.Channel(c), stream.Channel(c), fromFile))
        differs = "the pipe gives other samples than the file";
  }
  if (!differs.empty()) {
    while (stream.ReadBlock() > 0 && stream.Frames() * channels < kMostSamples) {}
    Require(!stream.Ended() && (!stream.Failed() || stream.Failure().find(kSaveFirst) != std::string::npos),
            differs + (stream.Failed() ? ", then fails: " + stream.Failure() : ", and is not refused"));
    return 0;
  }
  // An input refused as a file is refused through the pipe too: at its start, or, where the
  // library refuses the file for a length that only the stream's end shows, there, with the
  // advice to save it first.
  if (!file.Opened() && stream.Frames() > 0)
    Require(!stream.Ended() && (!stream.Failed() || stream.Failure().find(kSaveFirst) != std::string::npos),
            "the pipe gives " + std::to_string(stream.Frames()) + " frames of an input refused as a file" +
                (stream.Failed() ? ", then fails: " + stream.Failure() : std::string()));
  const std::string fileWarning = file.CheckEnd(), streamWarning = stream.CheckEnd();
  if (file.Ended() && stream.Ended())
    Require(fileWarning == streamWarning,
            "the pipe warns \"" + streamWarning + "\" where the file warns \"" + fileWarning + "\"");
  return 0;
}
