// The audio the harness reads: what a header promises comes from the container itself, whatever
// metadata it holds; a pipe gives the audio the file gives, or is refused with the reason; a
// stream with no audio is refused as a file is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include "host/audio/AudioInputBytes.h"
#include "host/audio/HostAudioFile.h"
#include "host/commands/CommandSetup.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

constexpr const char* kPipeRefused = "its format cannot be read from a pipe; save it to a file first";

ProgramRun RunHost(const std::vector<std::string>& args)
{
  std::vector<std::string> all = {"--module", TEST_MODULE_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(BRELVO_HOST_PROGRAM, all);
}

// The harness reading file through a pipe, as "cat FILE | brelvo-host ... /dev/stdin" does.
ProgramRun RunHostOnPipe(const std::string& file, const std::vector<std::string>& args)
{
  std::string line = "cat '" + file + "' | '" BRELVO_HOST_PROGRAM "' --module '" TEST_MODULE_PATH "'";
  for (const std::string& arg : args) line += " '" + arg + "'";
  return RunProgram("/bin/sh", {"-c", line});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Little(uint64_t value, int bytes)
{
  std::string text;
  for (int i = 0; i < bytes; ++i) text += char((value >> (8 * i)) & 0xFF);
  return text;
}

std::string Chunk(const std::string& id, const std::string& body)
{
  return id + Little(body.size(), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// A LIST INFO chunk whose comment (ICMT) holds text.
std::string Comment(const std::string& text)
{
  return Chunk("LIST", "INFO" + Chunk("ICMT", text + '\0'));
}

// A 16-bit stereo WAV file at 48 kHz of 48000 frames, with the chunks before and after its audio.
std::string WavBytes(const std::string& before, const std::string& after)
{
  std::string format =
      Little(1, 2) + Little(2, 2) + Little(48000, 4) + Little(48000 * 4, 4) + Little(4, 2) + Little(16, 2);
  std::string audio(48000 * 4, '\0');
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = char((i * 7) & 0x3F);
  const std::string body = "WAVE" + Chunk("fmt ", format) + before + Chunk("data", audio) + after;
  return "RIFF" + Little(body.size(), 4) + body;
}

// Cuts the file short by the given frames of 16-bit stereo audio.
void CutFrames(const std::string& path, int64_t frames)
{
  ASSERT_EQ(truncate(path.c_str(), off_t(std::filesystem::file_size(path)) - off_t(frames * 4)), 0);
}

std::string Warning(const std::string& name, int64_t promised, int64_t there)
{
  return "brelvo-host: warning: " + name + " ends early: its header promises " + std::to_string(promised) +
         " frames; rendered the " + std::to_string(there) + " frames that are there\n";
}

struct AudioInputTest : ::testing::Test
{
  TempFolder folder;
  std::string output = folder.File("out.wav");
};

// The frames a header promises are the container's: metadata of any length or wording (chunks
// before the audio, comments that read like the audio library's own account) changes nothing.
TEST_F(AudioInputTest, TheFramesPromisedAreReadFromTheContainer)
{
  std::string manyChunks, largeTags;
  for (int i = 0; i < 60; ++i) manyChunks += Chunk("junk", std::string(16, 'x'));
  for (int i = 0; i < 40; ++i) largeTags += Comment(std::string(200, 'a' + i % 26));
  const struct
  {
    const char* what;
    std::string bytes;
    int64_t cutFrames;  // removed from the end
    int64_t frames, promised;
  } cases[] = {
      {"60 small chunks before the audio, cut short", WavBytes(manyChunks, ""), 24000, 24000, 48000},
      {"large comments before the audio, cut short", WavBytes(largeTags, ""), 24000, 24000, 48000},
      {"a comment reading like a frame count, whole",
       WavBytes(Comment("*** Frame count read from 'COMM' chunk (99999999)\n"), ""), 0, 48000, 48000},
      {"a comment reading like an unknown size after the audio, whole", WavBytes("", Comment("\ndata : 4294967295\n")),
       0, 48000, 48000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("in.wav");
    WriteBytes(path, c.bytes);
    if (c.cutFrames > 0) CutFrames(path, c.cutFrames);
    AudioInputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
    EXPECT_EQ(file.Frames(), c.frames);
    EXPECT_EQ(file.PromisedFrames(), c.promised);
    const ProgramRun run = RunHost({"render", path, output});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.promised > c.frames ? Warning(path, c.promised, c.frames) : "");
  }
}

// Containers cut short warn with what their header promised, from a file and from a pipe alike,
// and the pipe gives the file's audio: none of a codec's blocks past the end. Whole ones read
// through a pipe promise what they hold. A cut CAF file, which the audio library refuses, is refused
// through a pipe too.
TEST_F(AudioInputTest, EachContainerCutShortWarnsFromAFileAndAPipe)
{
  const struct
  {
    const char* what;
    int format;
    int channels, rate;
    bool pcm;      // the warning gives 48000 frames promised and 24000 there
    bool refused;  // the audio library refuses the file cut short
  } containers[] = {
      {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, true, false},
      {"RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000, true, false},
      {"Wave64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 48000, true, false},
      {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 48000, true, false},
      {"IMA ADPCM WAV", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 48000, false, false},
      {"MS ADPCM WAV", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 48000, false, false},
      {"GSM 6.10 WAV", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000, false, false},
      {"CAF", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000, true, true},
  };
  for (const auto& container : containers) {
    const std::string whole = folder.File("whole"), cut = folder.File("cut");
    ASSERT_TRUE(WriteWav(whole, TestSignal(container.channels, 48000), container.rate, container.format));
    ASSERT_TRUE(WriteWav(cut, TestSignal(container.channels, 48000), container.rate, container.format));
    CutFrames(cut, container.pcm ? 24000 : 2000);
    std::string rendered[2], warned[2];
    for (bool piped : {false, true}) {
      SCOPED_TRACE(std::string(container.what) + (piped ? " through a pipe" : " file"));
      const std::string name = piped ? "/dev/stdin" : cut;
      std::filesystem::remove(output);
      const ProgramRun run = piped ? RunHostOnPipe(cut, {"render", name, output}) : RunHost({"render", name, output});
      rendered[piped] = ReadTextFile(output);
      if (container.refused) {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Supported file format but file is malformed"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output));
        continue;
      }
      EXPECT_EQ(run.status, 0) << run.err;
      warned[piped] = run.err;
      if (run.err.find(name) != std::string::npos) warned[piped].replace(run.err.find(name), name.size(), "IN");
      if (container.pcm) {
        EXPECT_EQ(run.err, Warning(name, 48000, 24000));
      }
      const ProgramRun wholeRun =
          piped ? RunHostOnPipe(whole, {"render", "/dev/stdin", output}) : RunHost({"render", whole, output});
      EXPECT_EQ(wholeRun.status, 0) << wholeRun.err;
      EXPECT_EQ(wholeRun.err, "");
    }
    SCOPED_TRACE(container.what);
    if (container.refused) continue;
    EXPECT_NE(warned[false].find("warning: IN ends early"), std::string::npos) << warned[false];
    EXPECT_EQ(warned[true], warned[false]);
    EXPECT_TRUE(rendered[true] == rendered[false]) << "the pipe gives other audio";
  }
}

// A rate the audio library refuses is named as the header holds it: AIFF's 80-bit extended
// number, CAF's double. One it reads otherwise is named as it plays.
TEST_F(AudioInputTest, ARefusedRateIsNamedAsTheHeaderHoldsIt)
{
  // Big-endian 80-bit extended numbers.
  const auto extended = [](double value) {
    std::string bytes(10, '\0');
    if (std::isnan(value)) {
      bytes[0] = char(0x7F), bytes[1] = char(0xFF), bytes[2] = char(0xC0);
      return bytes;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const uint64_t mantissa = value == 0.0 ? 0 : uint64_t(std::ldexp(fraction, 64));
    const int biased = value == 0.0 ? 0 : exponent - 1 + 16383;
    bytes[0] = char(((biased >> 8) & 0x7F) | (value < 0 ? 0x80 : 0));
    bytes[1] = char(biased & 0xFF);
    for (int i = 0; i < 8; ++i) bytes[size_t(2 + i)] = char((mantissa >> (56 - 8 * i)) & 0xFF);
    return bytes;
  };
  const auto bigDouble = [](double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[size_t(i)] = char((bits >> (56 - 8 * i)) & 0xFF);
    return bytes;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), infinity = std::numeric_limits<double>::infinity();
  const struct
  {
    int format;
    const char* chunk;
    size_t at;  // where the rate lies after the chunk's name
    double rate;
    const char* named;
  } cases[] = {
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "COMM", 16, 0.0, "1 Hz"},
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "COMM", 16, 1e12, "800000000 Hz"},
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "COMM", 16, 4000.5, "4000.5 Hz"},
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "COMM", 16, nan, "67108864 Hz"},
      {SF_FORMAT_CAF | SF_FORMAT_PCM_16, "desc", 12, -48000.0, "-48000 Hz"},
      {SF_FORMAT_CAF | SF_FORMAT_PCM_16, "desc", 12, nan, "not a number"},
      {SF_FORMAT_CAF | SF_FORMAT_PCM_16, "desc", 12, infinity, "infinite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const std::string path = folder.File("rate");
    ASSERT_TRUE(WriteWav(path, TestSignal(1, 4800), 48000, c.format));
    std::string bytes = ReadTextFile(path);
    const size_t chunk = bytes.find(c.chunk);
    ASSERT_NE(chunk, std::string::npos);
    const std::string rate = std::string(c.chunk) == "COMM" ? extended(c.rate) : bigDouble(c.rate);
    bytes.replace(chunk + c.at, rate.size(), rate);
    WriteBytes(path, bytes);
    const std::string expected = " has a sample rate of " + std::string(c.named) + "; the plug-in supports";
    for (bool piped : {false, true}) {
      const ProgramRun run =
          piped ? RunHostOnPipe(path, {"render", "/dev/stdin", output}) : RunHost({"render", path, output});
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find((piped ? "/dev/stdin" : path) + expected), std::string::npos) << run.err;
    }
  }
}

// Every format read from a file gives the same audio through a pipe (render byte for byte, measure
// to the last character of its JSON), or is refused at once with the reason. None gives other
// audio, or none, with success.
TEST_F(AudioInputTest, APipeGivesTheFilesAudioOrIsRefused)
{
  const struct
  {
    const char* what;
    int format;
    int channels, rate, frames;
    bool piped;  // false: refused through a pipe
  } formats[] = {
      {"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 24000, true},
      {"WAV 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 24000, true},
      {"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 24000, true},
      {"WAVE_FORMAT_EXTENSIBLE", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 48000, 24000, true},
      {"RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000, 24000, true},
      {"RF64 float", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 2, 44100, 22050, true},
      {"Wave64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 48000, 24000, true},
      {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 48000, 24000, true},
      {"AIFC float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 48000, 24000, true},
      {"CAF 16-bit", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000, 24000, true},
      {"CAF float", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 2, 48000, 24000, true},
      {"CAF ALAC", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 2, 48000, 24000, true},
      {"CAF ALAC past the bytes a stream keeps", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 2, 48000, 48000 * 30, false},
      {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 24000, true},
      {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, 24000, true},
      {"Ogg Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, 24000, true},
      {"AU", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 48000, 24000, true},
      {"IMA ADPCM WAV", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 48000, 24000, true},
      {"MS ADPCM WAV", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 48000, 24000, true},
      {"GSM 6.10 WAV", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000, 8000, true},
      {"MPEG layer III", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 48000, 24000, true},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.what);
    const std::string path = folder.File("in"), piped = folder.File("piped.wav");
    Planar signal = TestSignal(f.channels, f.frames);
    if (f.frames > 48000) {
      // Noise: a lossless codec keeps it as large as it is.
      uint32_t state = 1;
      for (auto& channel : signal)
        for (float& sample : channel) sample = float(int32_t(state = state * 1664525u + 1013904223u)) * 0x1p-33f;
    }
    ASSERT_TRUE(WriteWav(path, signal, f.rate, f.format));
    std::filesystem::remove(piped);
    const ProgramRun file = RunHost({"render", path, output});
    ASSERT_EQ(file.status, 0) << file.err;
    const ProgramRun pipe = RunHostOnPipe(path, {"render", "/dev/stdin", piped});
    if (!f.piped) {
      EXPECT_EQ(pipe.status, 1);
      EXPECT_EQ(pipe.err, std::string("brelvo-host: cannot open /dev/stdin: ") + kPipeRefused + "\n");
      EXPECT_EQ(pipe.out, "");
      EXPECT_FALSE(std::filesystem::exists(piped));
      continue;
    }
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.err, file.err);
    EXPECT_TRUE(ReadTextFile(piped) == ReadTextFile(output)) << "the pipe gives other audio";
    const ProgramRun measured = RunHost({"measure", path, "--json"});
    const ProgramRun measuredPipe = RunHostOnPipe(path, {"measure", "/dev/stdin", "--json"});
    EXPECT_EQ(measured.status, 0) << measured.err;
    EXPECT_EQ(measuredPipe.status, 0) << measuredPipe.err;
    EXPECT_EQ(measuredPipe.out, measured.out);
  }
}

// A stream that holds no audio (a header alone, with its length or without) is refused as the
// file is: judged by the frames read, before any output is written.
TEST_F(AudioInputTest, AStreamWithNoAudioIsRefusedAsAFileIs)
{
  const std::string whole = folder.File("whole.wav"), header = folder.File("header.wav"),
                    unsized = folder.File("unsized.wav");
  WriteBytes(whole, WavBytes("", ""));
  WriteBytes(header, ReadTextFile(whole).substr(0, 44));
  std::string unknown = ReadTextFile(header);
  unknown.replace(4, 4, Little(0xFFFFFFFFu, 4));
  unknown.replace(40, 4, Little(0xFFFFFFFFu, 4));
  WriteBytes(unsized, unknown);
  for (const std::string& path : {header, unsized}) {
    for (bool piped : {false, true}) {
      const std::string name = piped ? "/dev/stdin" : path;
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"render", name, output}, std::vector<std::string>{"measure", name}}) {
        SCOPED_TRACE(args[0] + " " + path + (piped ? " through a pipe" : ""));
        const ProgramRun run = piped ? RunHostOnPipe(path, args) : RunHost(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "brelvo-host: " + name + " holds no audio\n");
        EXPECT_FALSE(std::filesystem::exists(output));
      }
    }
  }
}

// What the commands make of an input: opened and checked as render opens it, read to its end, and
// the early-end warning; the input named IN in the messages.
struct Reading
{
  std::string messages;
  int64_t length = -1;  // the frames it says it holds once opened (-1: not known)
  int64_t frames = 0;
  std::vector<float> samples;  // interleaved: all, or the last frame
};

// The frames to ask for at a position, up to the block's frames.
using BlockAt = std::function<int(int64_t position)>;

// lastFrame: keeps the last frame alone (an input of hours). blockAt: blocks of other sizes.
Reading ReadInput(const std::string& path, int frames = 256, bool lastFrame = false, const BlockAt& blockAt = {})
{
  Reading reading;
  AudioInputFile file;
  std::ostringstream err;
  if (OpenAudioInput(path, &file, err)) {
    reading.length = file.Frames();
    std::vector<float> block(size_t(file.Channels()) * size_t(frames));
    std::vector<float*> channels;
    for (int c = 0; c < file.Channels(); ++c) channels.push_back(block.data() + size_t(c) * size_t(frames));
    std::string reason;
    int got;
    while ((got = file.Read(channels.data(), blockAt ? blockAt(reading.frames) : frames, &reason)) > 0) {
      if (lastFrame) reading.samples.clear();
      for (int i = lastFrame ? got - 1 : 0; i < got; ++i)
        for (float* channel : channels) reading.samples.push_back(channel[i]);
      reading.frames += got;
    }
    if (got < 0) err << "failed: " << reason << "\n";
    if (got == 0 && reading.frames == 0) ReportNoAudio(path, err);
    if (got == 0 && reading.frames > 0) WarnIfEndedEarly(path, file, reading.frames, "rendered", err);
  }
  reading.messages = err.str();
  for (size_t at; (at = reading.messages.find(path)) != std::string::npos;)
    reading.messages.replace(at, path.size(), "IN");
  return reading;
}

// The input a command writes to a pipe, read through it as "/dev/stdin" is.
Reading ReadFromPipe(const std::string& command, int frames = 256)
{
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return Reading();
  Reading reading = ReadInput("/dev/fd/" + std::to_string(fileno(pipe)), frames);
  pclose(pipe);
  return reading;
}

std::string Big(uint64_t value, int bytes)
{
  std::string text;
  for (int i = bytes - 1; i >= 0; --i) text += char((value >> (8 * i)) & 0xFF);
  return text;
}

// A 16-bit mono WAV body at 8 kHz of 4000 frames: far past the bounds the tests give a stream.
std::string MonoFormat(int rate)
{
  return Little(1, 2) + Little(1, 2) + Little(rate, 4) + Little(rate * 2, 4) + Little(2, 2) + Little(16, 2);
}

std::string MonoAudio()
{
  std::string audio(8000, '\0');
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = char((i * 13) & 0x3F);
  return audio;
}

// Of format, or of mono at 8 kHz.
std::string Rf64(uint32_t dataSize, const std::string& format = Chunk("fmt ", MonoFormat(8000)))
{
  const std::string body = "WAVE" + Chunk("ds64", Little(0, 8) + Little(8000, 8) + Little(4000, 8) + Little(0, 4)) +
                           format + "data" + Little(dataSize, 4) + MonoAudio();
  return "RF64" + Little(0xFFFFFFFFu, 4) + body;
}

// A CAF's start: its description, of 16-bit mono at 8 kHz, of the size given (32: its fields alone).
std::string CafStart(uint64_t descriptionSize)
{
  return "caff" + Big(0x00010000, 4) + "desc" + Big(descriptionSize, 8) + Big(0x40BF400000000000ull, 8) + "lpcm" +
         Big(0, 4) + Big(2, 4) + Big(1, 4) + Big(1, 4) + Big(16, 4);
}

// The same bytes of a stereo file of signal made by the audio library, changed by edit.
std::string Edited(const std::string& path, int format, const std::function<void(std::string*)>& edit,
                   const Planar& signal = TestSignal(2, 4000))
{
  EXPECT_TRUE(WriteWav(path, signal, 8000, format));
  std::string bytes = ReadTextFile(path);
  edit(&bytes);
  return bytes;
}

struct StreamRoadTest : AudioInputTest
{
  // Streams longer than 256 bytes take the road of long streams; past 2 KiB at each end they are
  // not kept whole.
  StreamRoadTest() { AudioInputBytes::Bounds() = {256, 2048}; }
  ~StreamRoadTest() override { AudioInputBytes::Bounds() = AudioInputBytes::StreamBounds(); }
};

// A stream longer than it keeps gives what the file of its bytes gives (audio, frames, warnings and
// refusals), or is refused with the advice to save it first; the rate checked is the one that plays.
TEST_F(StreamRoadTest, ALongStreamGivesWhatTheFileOfItsBytesGives)
{
  const std::string format = Chunk("fmt ", MonoFormat(8000)), audio = MonoAudio();
  const std::string longChunk = Chunk("junk", std::string(3000, '\0'));
  const std::string secondData =
      "WAVE" + format + Chunk("data", audio) + longChunk + Chunk("data", audio + audio.substr(7)) + longChunk;
  const std::string badPeak =
      "WAVE" + format + Chunk("data", audio) + longChunk + Chunk("PEAK", Little(1, 4) + Little(0, 4)) + longChunk;
  const auto wav = [](const std::string& body, uint32_t riffSize) { return "RIFF" + Little(riffSize, 4) + body; };
  // WAVE_FORMAT_EXTENSIBLE of 16-bit PCM, which the header reader reads where the audio library refuses
  // the file: after a chunk whose name is not one, or in an RF64 whose ds64 gives a table of sizes it
  // does not hold.
  const std::string extensible =
      Chunk("fmt ", Little(0xFFFE, 2) + MonoFormat(8000).substr(2) + Little(22, 2) + Little(16, 2) + Little(4, 4) +
                        Little(1, 2) + std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14));
  const std::string notAName = Chunk("\xFF\xFF\xFF\x3F", Little(0, 4));
  const std::string rf64Table = Chunk("ds64", Little(0, 8) + Little(800, 8) + Little(400, 8) + Little(8192, 4));
  // Mono at 8000 Hz of 8-bit samples in the encoding tag gives.
  const auto byteFormat = [](int tag) {
    return Chunk("fmt ",
                 Little(tag, 2) + Little(1, 2) + Little(8000, 4) + Little(8000, 4) + Little(1, 2) + Little(8, 2));
  };
  const std::string flac = Edited(folder.File("noise.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, [](std::string*) {});
  // FLAC of five frames of 4096, its length in its header; and as ffmpeg writes it to a pipe, of
  // unknown length in frames of 576.
  const std::string longFlac = Edited(
      folder.File("long.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, [](std::string*) {}, TestSignal(2, 20000));
  const std::string unsizedFlac = ReadTextFile(TEST_PIPE_WRITERS "/ffmpeg.flac");
  const std::string mp3 = ReadTextFile(TEST_PIPE_WRITERS "/ffmpeg.mp3");
  const std::string cutShort = "it ends within a FLAC frame: it was cut short";
  const struct
  {
    const char* what;
    std::string bytes;
    const char* message;  // what the file of the bytes reports ("" nothing)
    int64_t frames;       // the frames it gives (-1: any)
    bool pipeRefused;     // the pipe is refused with the advice instead
  } cases[] = {
      {"WAV at 1000 Hz, a format chunk at 8000 Hz after its data",
       wav("WAVE" + Chunk("fmt ", MonoFormat(1000)) + Chunk("data", audio) + format, 8036),
       "has a sample rate of 1000 Hz", 0, false},
      {"WAV at 8000 Hz, a format chunk at 1000 Hz after its data",
       wav("WAVE" + format + Chunk("data", audio) + Chunk("fmt ", MonoFormat(1000)), 8036), "", 4000, false},
      // The library takes an RF64's last format chunk: its frames are of the same size, its samples not.
      {"RF64 of 8-bit PCM, an A-law format chunk after its data", Rf64(0xFFFFFFFFu, byteFormat(1)) + byteFormat(6), "",
       8000, true},
      {"AIFF whose rate is an unnormalised 80-bit number",
       Edited(folder.File("a.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
              [](std::string* b) { b->replace(b->find("COMM") + 16, 10, Big(0x401F, 2) + Big(8000ull << 18, 8)); }),
       "has a sample rate of 800000000 Hz", 0, false},
      {"CAF with a second description, the first at 1000 Hz",
       Edited(folder.File("a.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16,
              [](std::string* b) {
                b->insert(8 + 44, b->substr(8, 44));
                b->replace(20, 8, Big(0x408F400000000000ull, 8));
              }),
       "has a sample rate of 1000 Hz", 0, false},
      {"RF64 whose data size is not the stand-in", Rf64(1000), "", 4000, false},
      {"RF64 whose data size is a block", Rf64(4096), "", 4000, false},
      {"RF64 whose data size is 0", Rf64(0), "", 4000, false},
      {"WAV never closed", wav("WAVE" + format + "data" + Little(0, 4) + audio, 8), "", 4000, false},
      {"WAV of unknown length", wav("WAVE" + format + "data" + Little(0x7FFFFFFFu, 4) + audio, 0x7FFFFFFFu), "", 4000,
       false},
      {"WAV followed by bytes that are not chunks",
       wav("WAVE" + format + Chunk("data", audio), 8036) + std::string(100, '\0'),
       "holds 100 bytes after its audio data that are not chunks; rendered the 4000 frames before them", 4000, false},
      {"WAVE_FORMAT_EXTENSIBLE WAV the library refuses, followed by bytes that are not chunks",
       wav("WAVE" + extensible + notAName + Chunk("data", audio), 8072) + std::string(100, '\0'),
       "holds 100 bytes after its audio data that are not chunks; rendered the 4000 frames before them", 4000, false},
      // The library, refusing it, reads the stream to its end, which is then kept whole.
      {"WAVE_FORMAT_EXTENSIBLE RF64 the library refuses, cut short of its ds64 data size",
       "RF64" + Little(0xFFFFFFFFu, 4) + "WAVE" + rf64Table + extensible + "data" + Little(0xFFFFFFFFu, 4) +
           audio.substr(0, 600),
       "its header promises 400 frames; rendered the 300 frames", 300, false},
      // Read on, as such bytes may be audio past 4 GiB, the stream gave what the file does not.
      {"WAV followed by more such bytes than a stream keeps",
       wav("WAVE" + format + Chunk("data", audio), 8036) + std::string(5000, '\0'),
       "holds 5000 bytes after its audio data that are not chunks; rendered the 4000 frames before them", 4000, true},
      {"WAV with two data chunks", wav("WAVE" + format + Chunk("data", audio) + Chunk("data", audio), 16044),
       "SF_INFO struct incomplete", 0, true},
      // Past a chunk longer than the stream keeps after its audio, and before its last bytes.
      {"WAV whose second data chunk follows a long chunk after the audio", wav(secondData, secondData.size()), "", -1,
       true},
      {"WAV whose bad PEAK chunk follows a long chunk after the audio", wav(badPeak, badPeak.size()),
       "Bad 'PEAK' chunk", 0, true},
      {"FLAC cut in half", flac.substr(0, flac.size() / 2), "lost sync", -1, true},
      {"MP3 of as many bytes as the first look", mp3.substr(0, 256), "", 1152, false},
      {"HTK, which the library knows by its length",
       Edited(
           folder.File("a.htk"), SF_FORMAT_HTK | SF_FORMAT_PCM_16, [](std::string*) {}, TestSignal(1, 4000)),
       "", 4000, true},
      {"AIFC IMA ADPCM cut 10 bytes into a block of 2 channels of 34",
       Edited(folder.File("ima.aifc"), SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM,
              [](std::string* b) { b->resize(b->find("SSND") + 16 + 68 * 20 + 10); }),
       "its header promises 4032 frames", -1, true},
      {"FLAC of unknown length cut within its sixth frame", unsizedFlac.substr(0, 13500), cutShort.c_str(), -1, false},
      {"FLAC cut where its last frame starts", longFlac.substr(0, longFlac.rfind("\xFF\xF8")),
       "its header promises 20000 frames; rendered the 16384 frames", 16384, false},
      {"Wave64 whose data size is 3 bytes short",
       Edited(folder.File("a.w64"), SF_FORMAT_W64 | SF_FORMAT_PCM_16,
              [](std::string* b) { b->replace(b->rfind("data") + 16, 8, Little(24 + 16000 - 3, 8)); }),
       "", 4000, true},
      {"AU cut in half",
       Edited(folder.File("a.au"), SF_FORMAT_AU | SF_FORMAT_PCM_16,
              [](std::string* b) { b->resize(b->size() / 2 + 12); }),
       "its header promises 4000 frames; rendered the 2000 frames", 2000, false},
      {"AIFF whose frame count is three times its audio",
       Edited(folder.File("b.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
              [](std::string* b) { b->replace(b->find("COMM") + 10, 4, Big(12000, 4)); }),
       "its header promises 12000 frames; rendered the 4000 frames", 4000, false},
      {"CAF whose table of packets after its audio promises more frames",
       Edited(
           folder.File("b.caf"), SF_FORMAT_CAF | SF_FORMAT_ALAC_16,
           [](std::string* b) { *b += "pakt" + Big(24, 8) + Big(0, 8) + Big(100000, 8) + Big(0, 8); },
           Planar(2, std::vector<float>(65536))),
       "its header promises 100000 frames; rendered the 65536 frames", 65536, false},
      {"CAF whose data chunk is longer than the whole file, its audio of many small packets",
       Edited(
           folder.File("a.caf"), SF_FORMAT_CAF | SF_FORMAT_ALAC_16,
           [](std::string* b) { b->replace(b->find("data") + 4, 8, Big(1 << 20, 8)); },
           Planar(2, std::vector<float>(65536))),
       "file is malformed", 0, true},
      // The library reads the description's fields whatever size it gives; the header reader,
      // walking by that size, finds no data chunk.
      {"CAF whose description's size and data chunk run past the file",
       CafStart((1ull << 50) + 32) + "data" + Big(1ull << 48, 8) + Big(0, 4) + audio, "file is malformed", 0, true},
      // The library walks CAF's chunks where their sizes lead it, and reads each information chunk
      // whole into memory; a stream is refused before it allocates one of a size no bytes back.
      {"CAF whose information chunk of 4 bytes names the next, a data chunk of no size its size",
       CafStart(32) + "info" + Big(4, 8) + "info" + "data" + Big(0, 8) + Big(0, 4) + audio, "file is malformed", 0,
       true},
      {"CAF whose description's size past its fields is more than 32 bits",
       CafStart(32 + (1ull << 32) + 12) + std::string(12, '\0') + "info" + Big(1ull << 50, 8) + audio,
       "file is malformed", 0, true},
      {"CAF whose information chunk follows a chunk longer than a stream keeps",
       CafStart(32) + "free" + Big(3000, 8) + std::string(3000, '\0') + "info" + Big(1ull << 50, 8) + audio,
       "file is malformed", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("in");
    WriteBytes(path, c.bytes);
    const Reading file = ReadInput(path), pipe = ReadFromPipe("cat '" + path + "'");
    EXPECT_NE(file.messages.find(c.message), std::string::npos) << file.messages;
    EXPECT_EQ(ReadInput(path, 576).messages, file.messages) << "read in other blocks";
    if (c.message[0] == '\0') {
      EXPECT_EQ(file.messages, "");
    }
    if (c.frames >= 0) {
      EXPECT_EQ(file.frames, c.frames);
    }
    if (c.pipeRefused && pipe.messages.find(kPipeRefused) != std::string::npos) continue;
    EXPECT_EQ(pipe.messages, file.messages);
    EXPECT_EQ(pipe.frames, file.frames);
    EXPECT_TRUE(pipe.samples == file.samples) << "the pipe gives other audio";
  }
}

// The library reads a CAF's header into a buffer of its own of at most 100 KiB: an information
// chunk's strings it cannot hold there it does not read, and it walks on within them, where a
// stream of unknown length (its data chunk of no size) may hold any size. Such a stream is refused
// before the library opens it.
TEST_F(AudioInputTest, ACafStreamIsRefusedWhereTheLibraryMayWalkWithinItsInformation)
{
  const std::string strings = Big(1, 4) + "info" + Big(1ull << 50, 8) + std::string(60000, '\0');
  const std::string path = folder.File("in.caf");
  WriteBytes(path, CafStart(32) + "info" + Big(strings.size(), 8) + strings + "data" + Big(0, 8) + Big(0, 4) +
                       std::string(300000, '\x11'));
  EXPECT_NE(ReadInput(path).messages.find("file is malformed"), std::string::npos);
  EXPECT_EQ(ReadFromPipe("cat '" + path + "'").messages,
            std::string("brelvo-host: cannot open IN: ") + kPipeRefused + "\n");
}

// What sox and ffmpeg write to a pipe, which cannot go back to its header when the audio is
// written, reads through the writer's own pipe as its file does: lossless, the original's audio
// and no warning. CAF as sox writes it is refused alike.
TEST_F(StreamRoadTest, WhatWritersWriteToAPipeReadsAsItsFile)
{
  const std::string writers = TEST_PIPE_WRITERS, source = writers + "/source.wav";
  const Reading original = ReadInput(source);
  ASSERT_EQ(original.frames, 4000);
  const struct
  {
    std::string what, command;  // ffmpeg's outputs are kept as files
    const char* refused;        // the file's refusal; nullptr: plays
    bool lossless;
    bool pipeRefused = false;  // the pipe is refused with the advice; the file plays as said
  } cases[] = {
      {"sox WAV", "sox '" + source + "' -t wav -", nullptr, true},
      {"sox Wave64", "sox '" + source + "' -t w64 -", nullptr, false, true},
      {"sox AIFF", "sox '" + source + "' -t aiff -", nullptr, true},
      {"sox AIFC", "sox '" + source + "' -t aifc -", nullptr, true},
      // A frame size that does not divide the writer's stand-in size: it writes the whole frames.
      {"sox 24-bit AIFF", "sox '" + source + "' -b 24 -t aiff -", nullptr, true},
      {"sox 24-bit AIFC", "sox '" + source + "' -b 24 -t aifc -", nullptr, true},
      // Written again at each turn of the writer's header: the first says the audio is 4 bytes.
      {"sox CAF", "sox '" + source + "' -t caf -", "holds no audio", false, true},
      {"sox AU", "sox '" + source + "' -t au -", nullptr, true},
      {"sox FLAC", "sox '" + source + "' -t flac -", nullptr, true},
      {"sox Ogg", "sox '" + source + "' -t ogg -", nullptr, false},
      {"sox WAV of unknown length", "sox -t raw -r 8000 -e signed -b 16 -c 1 - -t wav - < '" + source + "'", nullptr,
       false},
      // Its stand-in size is rounded down to whole frames, of 6 bytes and of 24.
      {"sox 24-bit stereo WAV of unknown length",
       "cat '" + source + "' | sox -t raw -r 8000 -e signed -b 16 -c 1 - -b 24 -c 2 -t wav -", nullptr, false},
      {"sox 6-channel float WAV of unknown length",
       "cat '" + source + "' | sox -t raw -r 8000 -e signed -b 16 -c 1 - -e float -b 32 -c 6 -t wav -", nullptr, false},
      {"sox AIFF of unknown length", "sox -t raw -r 8000 -e signed -b 16 -c 1 - -t aiff - < '" + source + "'", nullptr,
       false},
      {"ffmpeg WAV", "cat '" + writers + "/ffmpeg.wav'", nullptr, true},
      {"ffmpeg Wave64", "cat '" + writers + "/ffmpeg.w64'", nullptr, true},
      {"ffmpeg AIFF", "cat '" + writers + "/ffmpeg.aiff'", nullptr, true},
      {"ffmpeg AU", "cat '" + writers + "/ffmpeg.au'", nullptr, true},
      {"ffmpeg FLAC", "cat '" + writers + "/ffmpeg.flac'", nullptr, true},
      {"ffmpeg Ogg", "cat '" + writers + "/ffmpeg.ogg'", nullptr, false},
      // No count of its frames: the audio library's is an estimate from its length.
      {"ffmpeg MP3", "cat '" + writers + "/ffmpeg.mp3'", nullptr, false, true},
      // Its data size is -1, which the audio library refuses.
      {"ffmpeg CAF", "cat '" + writers + "/ffmpeg.caf'", nullptr, true},
      // Its sizes in ds64 are left as zeros, which the audio library takes as no audio.
      {"ffmpeg RF64", "cat '" + writers + "/ffmpeg-rf64.wav'", nullptr, true},
      // Codecs of blocks whose frames the audio library counts from the length it is told.
      {"sox IMA ADPCM WAV of unknown length",
       "cat '" + source + "' | sox -t raw -r 8000 -e signed -b 16 -c 1 - -D -e ima-adpcm -t wav -", nullptr, false},
      {"ffmpeg IMA ADPCM WAV", "cat '" + writers + "/ffmpeg-ima-adpcm.wav'", nullptr, false},
      {"ffmpeg IMA ADPCM AIFC", "cat '" + writers + "/ffmpeg-ima-adpcm.aifc'", nullptr, false},
      // A header that gives no length: the library counts the frames of the length it is told.
      {"sox IRCAM", "sox '" + source + "' -t ircam -", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("written");
    // Through a pipe, as the writer cannot go back to its header in a pipe as it can in a file.
    ASSERT_EQ(std::system((c.command + " 2>/dev/null | cat > '" + path + "'").c_str()), 0);
    const Reading file = ReadInput(path), pipe = ReadFromPipe(c.command + " 2>/dev/null");
    if (c.pipeRefused) {
      EXPECT_EQ(pipe.messages, std::string("brelvo-host: cannot open IN: ") + kPipeRefused + "\n");
    } else {
      EXPECT_EQ(pipe.messages, file.messages);
      EXPECT_EQ(pipe.frames, file.frames);
      EXPECT_TRUE(pipe.samples == file.samples) << "the pipe gives other audio";
      // What it says of its length at its start (as gui prints it) is the file's, or not known.
      EXPECT_TRUE(pipe.length == file.length || pipe.length == -1) << pipe.length;
    }
    if (c.refused) {
      EXPECT_NE(file.messages.find(c.refused), std::string::npos) << file.messages;
      continue;
    }
    EXPECT_EQ(file.messages, "");
    if (c.lossless) {
      EXPECT_TRUE(file.samples == original.samples) << "not the original's audio";
    }
  }
}

// The frames ffmpeg decodes from the stereo file at path.
int64_t FfmpegStereoFrames(const std::string& path)
{
  const ProgramRun run = RunProgram("/bin/sh", {"-c", "exec ffmpeg -v error -i \"$0\" -f f32le -", path});
  return run.status == 0 ? int64_t(run.out.size() / 8) : -1;
}

struct CutOggTest : AudioInputTest
{
  ~CutOggTest() override { AudioInputBytes::Bounds() = AudioInputBytes::StreamBounds(); }

  // The Ogg input at path, read from its file and through a pipe, at any block, as a stream read
  // whole at once, kept whole or longer than it keeps: it gives the frames, audio that begins as
  // all's, and the warning.
  static void ExpectRead(const std::string& path, const Reading& all, int64_t frames, const std::string& warning)
  {
    const AudioInputBytes::StreamBounds bounds[] = {{}, {16 << 10, 1 << 20}, {16 << 10, 32 << 10}};
    for (const auto& bound : bounds) {
      SCOPED_TRACE("a stream keeping " + std::to_string(bound.kept) + " bytes");
      AudioInputBytes::Bounds() = bound;
      const Reading file = ReadInput(path), pipe = ReadFromPipe("cat '" + path + "'", 4096);
      EXPECT_EQ(file.messages, warning);
      EXPECT_EQ(file.frames, frames);
      EXPECT_TRUE(file.samples.size() <= all.samples.size() &&
                  std::equal(file.samples.begin(), file.samples.end(), all.samples.begin()))
          << "not the audio of the stream read to where it ends";
      EXPECT_EQ(pipe.messages, file.messages);
      EXPECT_EQ(pipe.frames, file.frames);
      EXPECT_TRUE(pipe.samples == file.samples) << "the pipe gives other audio";
    }
  }
};

const char* OggCodec(int format)
{
  return format == (SF_FORMAT_OGG | SF_FORMAT_VORBIS) ? "Vorbis " : "Opus ";
}

// An Ogg stream cut short, as a download that stopped leaves it (within a page, or where a page
// ends before the one that ends its stream), gives the audio to where it ends, the frames ffmpeg
// decodes, with a warning; from a file and through a pipe alike, at any block, a stream read whole
// at once, kept whole or longer than it keeps. A whole one gives no warning.
TEST_F(CutOggTest, ACutStreamIsReadToWhereItEndsWithAWarning)
{
  const std::string withinPage = "ends within an Ogg page",
                    noLastPage = "ends without the Ogg page that ends its stream";
  const struct
  {
    const char* what;
    size_t (*length)(const std::string& whole);
    const std::string* warning;
  } cuts[] = {
      {"cut 100 bytes short", [](const std::string& whole) { return whole.size() - 100; }, &withinPage},
      {"cut at half", [](const std::string& whole) { return whole.size() / 2; }, &withinPage},
      {"cut where its last page starts", [](const std::string& whole) { return whole.rfind("OggS"); }, &noLastPage},
      {"whole", [](const std::string& whole) { return whole.size(); }, nullptr},
  };
  for (int format : {SF_FORMAT_OGG | SF_FORMAT_VORBIS, SF_FORMAT_OGG | SF_FORMAT_OPUS}) {
    const std::string path = folder.File("in.ogg");
    ASSERT_TRUE(WriteWav(path, TestSignal(2, 480000), 48000, format));
    const std::string whole = ReadTextFile(path);
    const Reading all = ReadInput(path);
    for (const auto& cut : cuts) {
      WriteBytes(path, whole.substr(0, cut.length(whole)));
      const int64_t frames = FfmpegStereoFrames(path);
      const std::string warning = cut.warning ? "brelvo-host: warning: IN " + *cut.warning +
                                                    ": it was cut short; rendered the " + std::to_string(frames) +
                                                    " frames that are there\n"
                                              : "";
      SCOPED_TRACE(OggCodec(format) + std::string(cut.what));
      ExpectRead(path, all, frames, warning);
    }
  }
}

// Ogg streams joined end to end, as `cat` joins two files, give the first one's audio, its frames
// alone, with a warning that says so; from a file and through a pipe alike. A file joined to itself
// too, whose streams have the same serial number.
TEST_F(CutOggTest, ChainedStreamsGiveTheFirstWithAWarning)
{
  const struct
  {
    const char* what;
    int first, second;  // of the links, long and short
  } chains[] = {{"another stream after it", 1, 0}, {"itself after it", 1, 1}};
  const int linkFrames[] = {480000, 24000};
  for (int format : {SF_FORMAT_OGG | SF_FORMAT_VORBIS, SF_FORMAT_OGG | SF_FORMAT_OPUS}) {
    const std::string links[] = {folder.File("long.ogg"), folder.File("short.ogg")}, path = folder.File("in.ogg");
    for (int link : {0, 1}) ASSERT_TRUE(WriteWav(links[link], TestSignal(2, linkFrames[link]), 48000, format));
    for (const auto& chain : chains) {
      SCOPED_TRACE(OggCodec(format) + std::string(chain.what));
      WriteBytes(path, ReadTextFile(links[chain.first]) + ReadTextFile(links[chain.second]));
      const int64_t frames = linkFrames[chain.first];
      ExpectRead(path, ReadInput(links[chain.first]), frames,
                 "brelvo-host: warning: IN holds chained Ogg streams; rendered the " + std::to_string(frames) +
                     " frames of the first one only\n");
    }
  }
}

// What the shell command writes, given path as its $0.
std::string Output(const std::string& command, const std::string& path)
{
  return RunProgram("/bin/sh", {"-c", command, path}).out;
}

// An APEv2 tag of one item, with its header and footer, as taggers append it.
std::string ApeTag()
{
  const std::string item = Little(5, 4) + Little(0, 4) + "Title" + '\0' + "noise";
  const auto part = [&](uint32_t flags) {
    return "APETAGEX" + Little(2000, 4) + Little(item.size() + 32, 4) + Little(1, 4) + Little(flags, 4) +
           std::string(8, '\0');
  };
  return part(0xA0000000u) + item + part(0x80000000u);
}

// A FLAC ends where its last frame does, whatever follows: a tag (ID3v1, APEv2 or both) plays
// whole with no word, other bytes with the warning that they are not read; cut within its last
// frame, a byte in or far in, it is refused. Its length in its header or not (as ffmpeg writes it
// to a pipe), from its file and through a pipe, short or longer than a stream keeps, in any block;
// what plays is ffmpeg's decode.
TEST_F(StreamRoadTest, AFlacEndsWhereItsLastFrameDoes)
{
  const std::string source = TEST_PIPE_WRITERS "/source.wav", noise = "-f lavfi -i anoisesrc=d=0.3:r=44100:s=7";
  const struct
  {
    const char* what;
    std::string writer;  // ffmpeg writing it to OUT
    int64_t kept;        // a longer stream keeps this many bytes at each end: less than the stream's
                         // half, more than a frame
  } flacs[] = {
      {"mono, its length in its header", "ffmpeg -v error -i '" + source + "' -y OUT", 2048},
      {"mono, its length not known", "ffmpeg -v error -i '" + source + "' -f flac - | cat > OUT", 2048},
      {"24-bit stereo, its length not known",
       "ffmpeg -v error " + noise + " " + noise +
           " -filter_complex amerge -c:a flac -sample_fmt s32 -f flac - | cat > OUT",
       32768},
  };
  const std::string id3 = "TAG" + std::string(125, 'x'), cutShort = "it ends within a FLAC frame: it was cut short";
  constexpr size_t kWhole = std::string::npos, kHalf = kWhole - 1;
  const struct
  {
    const char* what;
    std::string after;  // bytes after its last frame
    size_t cut;         // the bytes of its last frame kept (kWhole: all)
    bool warned;        // the bytes after are named as not read
  } cases[] = {
      {"an ID3v1 tag", id3, kWhole, false},
      {"an APEv2 tag", ApeTag(), kWhole, false},
      {"an APEv2 and an ID3v1 tag", ApeTag() + id3, kWhole, false},
      {"zeros", std::string(100, '\0'), kWhole, true},
      {"an ID3v1 tag cut short", id3.substr(0, 127), kWhole, true},
      {"cut 1 byte into its last frame", "", 1, false},
      {"cut 5 bytes into its last frame", "", 5, false},
      {"cut 7 bytes into its last frame", "", 7, false},
      {"cut 8 bytes into its last frame", "", 8, false},
      {"cut half into its last frame", "", kHalf, false},
  };
  const std::string path = folder.File("in.flac");
  for (const auto& flac : flacs) {
    SCOPED_TRACE(flac.what);
    std::string writer = flac.writer;
    writer.replace(writer.find("OUT"), 3, "'" + path + "'");
    ASSERT_EQ(std::system(writer.c_str()), 0);
    const std::string bytes = ReadTextFile(path);
    const size_t lastFrame =
        std::stoul(Output("ffprobe -v error -show_entries packet=pos -of csv=p=0 \"$0\" | tail -n 1", path));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const size_t cut = c.cut == kHalf ? (bytes.size() - lastFrame) / 2 : c.cut;
      WriteBytes(path, c.cut == kWhole ? bytes + c.after : bytes.substr(0, lastFrame + cut));
      // Samples of 16 and 24 bits are whole in floats.
      const std::string decoded = Output("exec ffmpeg -v quiet -i \"$0\" -f f64le -", path);
      std::vector<float> expected(decoded.size() / 8);
      for (size_t i = 0; i < expected.size(); ++i) {
        double sample;
        std::memcpy(&sample, decoded.data() + 8 * i, 8);
        expected[i] = float(sample);
      }
      for (const AudioInputBytes::StreamBounds bounds : {AudioInputBytes::StreamBounds(), {256, flac.kept}}) {
        AudioInputBytes::Bounds() = bounds;
        for (const int block : {7, 4096}) {
          SCOPED_TRACE("kept " + std::to_string(bounds.kept) + ", block " + std::to_string(block));
          for (const Reading& reading : {ReadInput(path, block), ReadFromPipe("cat '" + path + "'", block)}) {
            if (c.cut != kWhole) {
              EXPECT_NE(reading.messages.find(cutShort), std::string::npos) << reading.messages;
              continue;
            }
            const std::string warning = "brelvo-host: warning: IN holds " + std::to_string(c.after.size()) +
                                        " bytes after its audio data that are not FLAC frames or a tag; rendered the " +
                                        std::to_string(reading.frames) + " frames before them\n";
            EXPECT_EQ(reading.messages, c.warned ? warning : "");
            EXPECT_TRUE(reading.samples == expected) << "not ffmpeg's decode";
          }
        }
      }
    }
  }
}

// Samples of sampleBytes bytes each: 64-bit floats, or integers of full scale 1.
std::string Samples(const std::vector<double>& values, int sampleBytes, bool bigEndian)
{
  std::string bytes;
  for (double value : values) {
    uint64_t bits = uint64_t(int64_t(std::ldexp(value, 8 * sampleBytes - 1)));
    if (sampleBytes == 8) std::memcpy(&bits, &value, sizeof bits);
    bytes += bigEndian ? Big(bits, sampleBytes) : Little(bits, sampleBytes);
  }
  return bytes;
}

// A WAV header of 64-bit float audio, its sizes of 32 bits as given.
std::string DoubleWav(int channels, uint32_t dataBytes, uint32_t riffBytes)
{
  const std::string format = Little(3, 2) + Little(channels, 2) + Little(8000, 4) + Little(8000 * 8 * channels, 4) +
                             Little(8 * channels, 2) + Little(64, 2);
  return "RIFF" + Little(riffBytes, 4) + "WAVE" + Chunk("fmt ", format) + "data" + Little(dataBytes, 4);
}

// An AIFF header at 8 kHz whose audio data is dataBytes, followed by chunks of afterBytes, its
// 32-bit sizes written modulo 2^32 as writers of a file past 4 GiB leave them; of doubles an AIFC.
std::string AiffHeader(int channels, int bits, uint32_t frames, int64_t dataBytes, int64_t afterBytes = 0)
{
  const bool doubles = bits == 64;
  const std::string kind = doubles ? "AIFC" + ("FVER" + Big(4, 4)) + Big(0xA2805140, 4) : std::string("AIFF");
  const std::string common = Big(channels, 2) + Big(frames, 4) + Big(bits, 2) + Big(0x400BFA00, 4) + Big(0, 6) +
                             (doubles ? "fl64" + Big(0, 2) : "");
  const std::string body = kind + "COMM" + Big(common.size(), 4) + common + "SSND" + Big(dataBytes + 8, 4) + Big(0, 8);
  return "FORM" + Big(body.size() + dataBytes + afterBytes, 4) + body;
}

// The file fd of length bytes through a pipe fed by a thread of its own, read through its /dev/fd
// path as "/dev/stdin" is: its last frame alone kept.
Reading ReadFedPipe(int fd, int64_t length, int frames, const BlockAt& blockAt)
{
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return Reading();
  // A larger pipe: gigabytes pass in about a second.
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  std::thread writer([&] {
    // A reader that stops early ends the writing (EPIPE) rather than the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::vector<char> block(1 << 20);
    for (int64_t at = 0; at < length;) {
      const ssize_t got = pread(fd, block.data(), size_t(std::min<int64_t>(length - at, 1 << 20)), off_t(at));
      if (got <= 0 || write(ends[1], block.data(), size_t(got)) != got) break;
      at += got;
    }
    close(ends[1]);
  });
  Reading reading = ReadInput("/dev/fd/" + std::to_string(ends[0]), frames, true, blockAt);
  close(ends[0]);
  writer.join();
  return reading;
}

constexpr int64_t kFourGiB = int64_t(1) << 32;

// A programme past what a 32-bit size holds, as a writer leaves it in a pipe or a file.
struct PastFourGiB
{
  const char* what;
  std::string header;
  int channels, sampleBytes;
  bool bigEndian;
  int64_t dataBytes;
  int64_t readOnAt;  // the frame where the audio library ends the audio and reading on starts
  std::string message;
  std::string after;  // chunks after the audio
};

void PrintTo(const PastFourGiB& programme, std::ostream* out)
{
  *out << programme.what;
}

std::string WrapWarning(int64_t dataBytes, int64_t frames)
{
  return "brelvo-host: warning: IN gives its audio data a size of " + std::to_string(dataBytes % kFourGiB) +
         " bytes, wrapped round at 4 GiB; rendered the " + std::to_string(frames) + " frames to its end\n";
}

// Past 4 GiB by whole frames of the given bytes; frames of 3 doubles, or of 3 24-bit samples, do
// not divide 4 GiB: the size that wrapped ends within a frame.
int64_t PastFourGiBBytes(int64_t frameBytes)
{
  return (kFourGiB + (1 << 20)) / frameBytes * frameBytes;
}

// Each runs on past where the library ends its audio by more than a stream keeps of its bytes.
std::vector<PastFourGiB> ProgrammesPastFourGiB()
{
  const std::string annotation = "ANNO" + Big(6, 4) + "edited";
  const int64_t wrapped = PastFourGiBBytes(24), aiff16 = PastFourGiBBytes(4), aiff24 = PastFourGiBBytes(9),
                aifc = PastFourGiBBytes(16);
  return {
      {"WAV of unknown length", DoubleWav(2, 0xFFFFFFFFu, 0xFFFFFFFFu), 2, 8, false, kFourGiB + (1 << 24),
       0xFFFFFFFF / 16, "", ""},
      {"WAV whose sizes wrapped round", DoubleWav(3, uint32_t(wrapped), uint32_t(wrapped + 36)), 3, 8, false, wrapped,
       wrapped % kFourGiB / 24, WrapWarning(wrapped, wrapped / 24), ""},
      {"AIFC of unknown length", AiffHeader(2, 64, 0, 0x7F000000u / 16 * 16), 2, 8, true, (kFourGiB >> 1) + (1 << 20),
       0x7F000000 / 16, "", ""},
      {"16-bit AIFF whose sizes wrapped round", AiffHeader(2, 16, uint32_t(aiff16 / 4), aiff16), 2, 2, true, aiff16,
       aiff16 % kFourGiB / 4, WrapWarning(aiff16, aiff16 / 4), ""},
      {"24-bit AIFF whose sizes wrapped round, a chunk after its audio",
       AiffHeader(3, 24, uint32_t(aiff24 / 9), aiff24, int64_t(annotation.size())), 3, 3, true, aiff24,
       aiff24 % kFourGiB / 9, WrapWarning(aiff24, aiff24 / 9), annotation},
      {"AIFC of doubles whose sizes wrapped round", AiffHeader(2, 64, uint32_t(aifc / 16), aifc), 2, 8, true, aifc,
       aifc % kFourGiB / 16, WrapWarning(aifc, aifc / 16), ""},
  };
}

// A row's name from its words: "16-bit AIFF whose ..." is 16BitAIFFWhose...
std::string RowName(const ::testing::TestParamInfo<PastFourGiB>& row)
{
  std::string name;
  bool wordStart = true;
  for (const char* at = row.param.what; *at; ++at) {
    const bool letterOrDigit = std::isalnum(static_cast<unsigned char>(*at)) != 0;
    if (letterOrDigit) name += wordStart ? char(std::toupper(static_cast<unsigned char>(*at))) : *at;
    wordStart = !letterOrDigit;
  }
  return name;
}

using ProgrammePastFourGiBTest = ::testing::TestWithParam<PastFourGiB>;

// Programmes past what a 32-bit size holds, as writers leave their headers in a pipe or a file, play
// to their last frame from a file and from a pipe alike, at any block size: a size that says the
// length is not known runs to the end, and sizes written modulo 2^32 read on with a warning (a
// WAV's to its end, an AIFF's to the frames its frame count gives). Files in memory of zeros with
// their last frame written: they hold no pages of their own. Each programme is a row of its own.
TEST_P(ProgrammePastFourGiBTest, PlaysToItsLastFrame)
{
  const PastFourGiB& c = GetParam();
  // Blocks of 65536 frames, but of the read's size from just before where reading on starts to just
  // after it: the largest block there asks the library for all but a few frames past its end, and
  // 4 GiB a frame at a time would take long.
  const struct
  {
    bool piped;
    int frames;
  } reads[] = {{false, 65536}, {true, 65536}, {true, 1}, {true, 1048576}};
  const int fd = memfd_create("programme", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::vector<double> last = {0.5, -0.25, 0.125};
  const std::string lastFrame =
      Samples(std::vector<double>(last.begin(), last.begin() + c.channels), c.sampleBytes, c.bigEndian);
  const int64_t audioEnd = int64_t(c.header.size()) + c.dataBytes, length = audioEnd + int64_t(c.after.size());
  ASSERT_EQ(pwrite(fd, c.header.data(), c.header.size(), 0), ssize_t(c.header.size()));
  ASSERT_EQ(pwrite(fd, lastFrame.data(), lastFrame.size(), off_t(audioEnd) - off_t(lastFrame.size())),
            ssize_t(lastFrame.size()));
  ASSERT_EQ(pwrite(fd, c.after.data(), c.after.size(), off_t(audioEnd)), ssize_t(c.after.size()));
  const std::vector<float> expected(last.begin(), last.begin() + c.channels);
  for (const auto& r : reads) {
    SCOPED_TRACE(std::string(r.piped ? "through a pipe" : "file") + " in blocks of " + std::to_string(r.frames));
    const BlockAt blockAt = [&c, &r](int64_t at) {
      const int64_t from = c.readOnAt - 2, to = c.readOnAt + 2;
      return at < from ? int(std::min<int64_t>(65536, from - at)) : at < to ? r.frames : 65536;
    };
    const int most = std::max(r.frames, 65536);
    const Reading reading = r.piped ? ReadFedPipe(fd, length, most, blockAt)
                                    : ReadInput("/proc/self/fd/" + std::to_string(fd), most, true, blockAt);
    EXPECT_EQ(reading.messages, c.message);
    EXPECT_EQ(reading.frames, c.dataBytes / int64_t(c.sampleBytes * c.channels));
    EXPECT_EQ(reading.samples, expected);
  }
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(EachWriter, ProgrammePastFourGiBTest, ::testing::ValuesIn(ProgrammesPastFourGiB()), RowName);

}  // namespace
