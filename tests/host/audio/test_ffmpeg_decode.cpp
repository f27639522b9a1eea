// What the harness plays of every container and encoding that ffmpeg and sox write is what ffmpeg's
// own decoder reads of it, sample for sample, from a file and through a pipe alike; a pair the audio
// library refuses is refused with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

constexpr int kFrames = 4800;  // 0.1 s at 48 kHz

enum class Match {
  kExact,      // within float32 rounding, relative to the sample where it exceeds 1
  kCompanded,  // A-law and u-law
  kLossy,      // also as long as the source, where ffmpeg's decode is longer
  kRefused,    // by the audio library, with its reason
};

struct Row
{
  std::string what;
  int channels;
  bool sox;          // its writer: sox, or ffmpeg
  std::string args;  // the writer's arguments for its output: format and encoding
  Match match;
};

struct Encoding
{
  const char* what;
  const char* ffmpegLittle;  // ffmpeg's codec in a little-endian container, and in a big-endian one
  const char* ffmpegBig;
  const char* sox;
  Match match;
};

const Encoding kEncodings[] = {
    {"8-bit", "pcm_u8", "pcm_s8", "-b 8", Match::kExact},
    {"16-bit", "pcm_s16le", "pcm_s16be", "-b 16", Match::kExact},
    {"24-bit", "pcm_s24le", "pcm_s24be", "-b 24", Match::kExact},
    {"32-bit", "pcm_s32le", "pcm_s32be", "-b 32", Match::kExact},
    {"32-bit float", "pcm_f32le", "pcm_f32be", "-e floating-point -b 32", Match::kExact},
    {"64-bit float", "pcm_f64le", "pcm_f64be", "-e floating-point -b 64", Match::kExact},
    {"A-law", "pcm_alaw", "pcm_alaw", "-e a-law", Match::kCompanded},
    {"u-law", "pcm_mulaw", "pcm_mulaw", "-e u-law", Match::kCompanded},
};

struct Container
{
  const char* what;
  const char* ffmpeg;  // nullptr: ffmpeg writes it as another row's container
  bool bigEndian;
  const char* sox;  // nullptr: sox does not write it
};

// ffmpeg writes AIFC for the encodings AIFF does not hold; WAV, RF64 and Wave64 of more than two
// channels as WAVE_FORMAT_EXTENSIBLE.
const Container kContainers[] = {
    {"WAV", "-f wav", false, "-t wav"},    {"RF64", "-rf64 always -f wav", false, nullptr},
    {"Wave64", "-f w64", false, "-t w64"}, {"AIFF", "-f aiff", true, "-t aiff"},
    {"AIFC", nullptr, true, "-t aifc"},    {"AU", "-f au", true, "-t au"},
    {"CAF", "-f caf", true, "-t caf"},
};

Row Ffmpeg(const std::string& what, int channels, const std::string& codec, const std::string& format, Match match)
{
  return {"ffmpeg " + what, channels, false, "-c:a " + codec + " " + format, match};
}

std::vector<Row> Rows()
{
  std::vector<Row> rows;
  for (const Container& container : kContainers) {
    const bool riff = !container.bigEndian;
    for (const Encoding& encoding : kEncodings) {
      const std::string name = std::string(container.what) + " " + encoding.what;
      const char* codec = container.bigEndian ? encoding.ffmpegBig : encoding.ffmpegLittle;
      // 8-bit samples are unsigned in WAV and its kin, signed elsewhere.
      if (std::strcmp(encoding.what, "8-bit") == 0) codec = riff ? "pcm_u8" : "pcm_s8";
      if (container.ffmpeg) {
        rows.push_back(Ffmpeg(name, 2, codec, container.ffmpeg, encoding.match));
        if (riff) rows.push_back(Ffmpeg(name + ", 6 channels", 6, codec, container.ffmpeg, encoding.match));
      }
      if (container.sox)
        rows.push_back({"sox " + name, 2, true, std::string(encoding.sox) + " " + container.sox, encoding.match});
    }
  }
  const Row others[] = {
      Ffmpeg("Wave64 32-bit float, 1 channel", 1, "pcm_f32le", "-f w64", Match::kExact),
      Ffmpeg("Wave64 64-bit float, 1 channel", 1, "pcm_f64le", "-f w64", Match::kExact),
      {"sox WAV 32-bit float, 6 channels", 6, true, "-e floating-point -b 32 -t wav", Match::kExact},
      Ffmpeg("FLAC", 2, "flac", "-f flac", Match::kExact),
      Ffmpeg("FLAC 24-bit", 2, "flac", "-sample_fmt s32 -f flac", Match::kExact),
      {"sox FLAC", 2, true, "-t flac", Match::kExact},
      Ffmpeg("Ogg Vorbis", 2, "libvorbis", "-f ogg", Match::kLossy),
      {"sox Ogg Vorbis", 2, true, "-t ogg", Match::kLossy},
      Ffmpeg("Ogg Opus", 2, "libopus", "-f ogg", Match::kLossy),
      Ffmpeg("MP3", 2, "libmp3lame", "-f mp3", Match::kLossy),
      {"sox MP3", 2, true, "-t mp3", Match::kLossy},
      Ffmpeg("CAF ALAC", 2, "alac", "-f caf", Match::kRefused),
  };
  rows.insert(rows.end(), std::begin(others), std::end(others));
  return rows;
}

std::string Quoted(const std::string& path)
{
  return "'" + path + "'";
}

ProgramRun Shell(const std::string& line)
{
  return RunProgram("/bin/sh", {"-c", line});
}

// Runs work(i) for each i below count, side by side: each is a few short programs.
void SideBySide(size_t count, const std::function<void(size_t)>& work)
{
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < std::max(2u, std::thread::hardware_concurrency()); ++w)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < count;) work(i);
    });
  for (std::thread& worker : workers) worker.join();
}

// A row's files, and what the harness renders from its file and through cat.
struct Outcome
{
  std::string file, decoded;  // the writer's output; ffmpeg's decode of it (64-bit floats)
  ProgramRun run[2];
  Planar rendered[2];
  bool made[2] = {false, false};
};

void Render(const Row& row, const std::string& stem, Outcome* outcome)
{
  // Six channels play through the 5.1 configuration: the positions it does not route are silent.
  const std::string sets = row.channels == 6 ? " --set Type=EBU --set 'EBU Channel Config=5.1'" : "";
  const std::string host = Quoted(BRELVO_HOST_PROGRAM) + " --module " + Quoted(BRELVO_MODULE_PATH) + " render ";
  for (bool piped : {false, true}) {
    const std::string output = stem + (piped ? "-piped.wav" : "-file.wav");
    outcome->run[piped] =
        Shell(piped ? "cat " + Quoted(outcome->file) + " | " + host + "/dev/stdin " + Quoted(output) + sets
                    : host + Quoted(outcome->file) + " " + Quoted(output) + sets);
    outcome->made[piped] = std::filesystem::exists(output);
    outcome->rendered[piped] = ReadWav(output);
  }
}

std::vector<double> Doubles(const std::string& bytes)
{
  std::vector<double> values(bytes.size() / sizeof(double));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
  return values;
}

// The first sample where rendered differs from reference (interleaved) by more than tolerance
// times the larger of 1 and the reference sample, within their first frames; "" where none does.
std::string Difference(const Planar& rendered, const std::vector<double>& reference, int64_t frames, double tolerance)
{
  const size_t channels = rendered.size();
  for (size_t i = 0; i < size_t(frames); ++i)
    for (size_t c = 0; c < channels; ++c) {
      const double expected = reference[i * channels + c], got = rendered[c][i];
      if (std::fabs(got - expected) > tolerance * std::max(1.0, std::fabs(expected)))
        return "frame " + std::to_string(i) + " channel " + std::to_string(c) + ": " + std::to_string(got) +
               " where ffmpeg reads " + std::to_string(expected);
    }
  return "";
}

// The harness's render of a row from its file and through cat, against ffmpeg's decode of the file.
void CheckRow(const Row& row, const Outcome& outcome)
{
  ASSERT_TRUE(std::filesystem::exists(outcome.file)) << "not written";
  ASSERT_TRUE(std::filesystem::exists(outcome.decoded)) << "not decoded";
  const std::vector<double> reference = Doubles(ReadTextFile(outcome.decoded));
  const int64_t decodedFrames = int64_t(reference.size()) / row.channels;
  for (bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "through cat" : "from its file");
    const ProgramRun& run = outcome.run[piped];
    if (row.match == Match::kRefused) {
      EXPECT_EQ(run.status, 1);
      const std::string name = piped ? "/dev/stdin" : outcome.file;
      EXPECT_EQ(run.err, "brelvo-host: cannot open " + name + ": Supported file format but unsupported encoding.\n");
      EXPECT_FALSE(outcome.made[piped]);
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Planar& rendered = outcome.rendered[piped];
    ASSERT_EQ(rendered.size(), size_t(row.channels));
    const int64_t frames = int64_t(rendered[0].size());
    // A lossy codec's decoders may end it where the source does, or where ffmpeg's does.
    if (row.match == Match::kLossy) {
      EXPECT_TRUE(frames == decodedFrames || frames == kFrames) << frames << " frames; ffmpeg " << decodedFrames;
      EXPECT_EQ(Difference(rendered, reference, std::min(frames, decodedFrames), 2e-3), "");
      continue;
    }
    ASSERT_EQ(frames, decodedFrames);
    EXPECT_EQ(Difference(rendered, reference, frames, row.match == Match::kExact ? 0x1p-24 : 1e-3), "");
  }
}

TEST(FfmpegDecodeTest, EveryContainerAndEncodingPlaysAsFfmpegDecodesIt)
{
  TempFolder folder;
  const std::vector<Row> rows = Rows();
  std::string sources[7];
  for (int channels : {1, 2, 6}) {
    sources[channels] = folder.File("source" + std::to_string(channels) + ".wav");
    ASSERT_TRUE(WriteWav(sources[channels], TestSignal(channels, kFrames), 48000));
  }
  std::vector<Outcome> outcomes(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    outcomes[i].file = folder.File("row" + std::to_string(i) + ".in");
    outcomes[i].decoded = folder.File("row" + std::to_string(i) + ".f64");
  }
  // ffmpeg writes each source's rows in one run, and decodes the rows in as many runs as run side
  // by side: each run starts it afresh, which takes longer than its work here.
  std::string writers[7];
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].sox) writers[rows[i].channels] += " " + rows[i].args + " " + Quoted(outcomes[i].file);
  SideBySide(7, [&](size_t channels) {
    if (!writers[channels].empty()) Shell("ffmpeg -v error -i " + Quoted(sources[channels]) + writers[channels]);
  });
  SideBySide(rows.size(), [&](size_t i) {
    if (rows[i].sox)
      Shell("sox " + Quoted(sources[rows[i].channels]) + " " + rows[i].args + " " + Quoted(outcomes[i].file));
  });
  const size_t groups = std::max(2u, std::thread::hardware_concurrency());
  SideBySide(groups, [&](size_t group) {
    std::string inputs, outputs;
    for (size_t i = group, input = 0; i < rows.size(); i += groups, ++input) {
      inputs += " -i " + Quoted(outcomes[i].file);
      outputs += " -map " + std::to_string(input) + ":a -f f64le " + Quoted(outcomes[i].decoded);
    }
    Shell("ffmpeg -v error" + inputs + outputs);
  });
  SideBySide(rows.size(), [&](size_t i) { Render(rows[i], folder.File("row" + std::to_string(i)), &outcomes[i]); });

  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    CheckRow(rows[i], outcomes[i]);
  }
}

// A format chunk whose float samples the audio library reads as integers, where its blocks are not
// its frames, cannot be read as it gives them either: refused with that reason, not played as noise.
TEST(FfmpegDecodeTest, AFormatChunkThatCannotBeReadAsItSaysIsRefused)
{
  TempFolder folder;
  const std::string source = folder.File("source.wav"), file = folder.File("float.w64"),
                    output = folder.File("out.wav");
  ASSERT_TRUE(WriteWav(source, TestSignal(2, kFrames), 48000));
  ASSERT_EQ(Shell("ffmpeg -v error -i " + Quoted(source) + " -c:a pcm_f32le -f w64 " + Quoted(file)).status, 0);
  std::string bytes = ReadTextFile(file);
  const size_t format = bytes.find("fmt ");
  ASSERT_NE(format, std::string::npos);
  bytes[format + 24 + 12] = 12;  // the block of two 4-byte samples said to be of 12 bytes
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  const std::string host = Quoted(BRELVO_HOST_PROGRAM) + " --module " + Quoted(BRELVO_MODULE_PATH) + " render ";
  for (bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "through cat" : "from its file");
    const ProgramRun run = Shell(piped ? "cat " + Quoted(file) + " | " + host + "/dev/stdin " + Quoted(output)
                                       : host + Quoted(file) + " " + Quoted(output));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "brelvo-host: cannot open " + (piped ? std::string("/dev/stdin") : file) +
                           ": the audio library reads its samples otherwise than its format chunk gives them\n");
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace
