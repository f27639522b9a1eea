// Rendered files past 4 GiB: plain WAV's 32-bit sizes cannot hold them, so the harness writes RF64,
// and the file reads back whole. Small files stay plain WAV. The input is a sparse file, so only the
// output takes room on disk (4 GiB while the test runs).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

void PutLE(std::string* bytes, uint64_t value, int size)
{
  for (int i = 0; i < size; ++i) bytes->push_back(char((value >> (8 * i)) & 0xFF));
}

// A mono 16-bit WAV file of the given frames, all silent, written as a header and a hole.
bool WriteSilentWav(const std::string& path, int64_t frames)
{
  const uint64_t dataBytes = uint64_t(frames) * 2;
  std::string header = "RIFF";
  PutLE(&header, 36 + dataBytes, 4);
  header += "WAVEfmt ";
  PutLE(&header, 16, 4);
  PutLE(&header, 1, 2);  // integer samples
  PutLE(&header, 1, 2);  // one channel
  PutLE(&header, 48000, 4);
  PutLE(&header, 96000, 4);
  PutLE(&header, 2, 2);
  PutLE(&header, 16, 2);
  header += "data";
  PutLE(&header, dataBytes, 4);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << header;
    if (!file) return false;
  }
  return truncate(path.c_str(), off_t(header.size() + dataBytes)) == 0;
}

std::string FirstBytes(const std::string& path, size_t count)
{
  std::ifstream file(path, std::ios::binary);
  std::string bytes(count, '\0');
  file.read(&bytes[0], std::streamsize(count));
  return bytes;
}

ProgramRun RenderThroughHost(const std::string& input, const std::string& output)
{
  // Gigabytes through the harness: minutes on a loaded machine under the sanitizers.
  ProgramSetup setup;
  setup.timeoutSeconds = 1800;
  return RunProgram(BRELVO_HOST_PROGRAM, {"--module", TEST_MODULE_PATH, "render", input, output, "--block", "1048576"},
                    setup);
}

TEST(LargeOutput, PastFourGiBIsWrittenAsRF64AndReadsBackWhole)
{
  TempFolder folder;
  const std::string small = folder.File("small.wav"), input = folder.File("long.wav"), output = folder.File("out.wav");
  ASSERT_TRUE(WriteSilentWav(small, 48000));
  ASSERT_EQ(RenderThroughHost(small, output).status, 0);
  EXPECT_EQ(FirstBytes(output, 4), "RIFF");

  // 2^30 + 1000 frames: 2 GiB of input, and 4 GiB + 4000 bytes of float output.
  const int64_t frames = (int64_t(1) << 30) + 1000;
  ASSERT_TRUE(WriteSilentWav(input, frames));
  const ProgramRun run = RenderThroughHost(input, output);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Rendered " + std::to_string(frames) + " frames"), std::string::npos) << run.out;
  EXPECT_EQ(FirstBytes(output, 4), "RF64");

  SF_INFO info{};
  SNDFILE* file = sf_open(output.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.frames, frames);
  EXPECT_EQ(info.channels, 1);
  float tail[1000];
  ASSERT_EQ(sf_seek(file, frames - 1000, SEEK_SET), frames - 1000);
  EXPECT_EQ(sf_readf_float(file, tail, 1000), 1000);
  sf_close(file);
  unlink(output.c_str());
}

}  // namespace
