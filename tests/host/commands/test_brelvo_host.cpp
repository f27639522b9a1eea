// The harness program's commands, run in-process against the test module.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/audio/MeasureProgramme.h"
#include "host/commands/HostCommands.h"
#include "tests/host/HostTestSupport.h"

namespace {

struct HostRun
{
  int status;
  std::string out, err;
};

// Runs the harness's commands in-process through RunBrelvoHost, with string streams in place of
// the standard output and error. defaultModule is handed over unchanged; the bare measure case
// passes a path that does not exist to get "module is not available".
HostRun RunHost(std::vector<std::string> args, const std::string& defaultModule = TEST_MODULE_PATH)
{
  std::ostringstream out, err;
  const int status = RunBrelvoHost(args, defaultModule, out, err);
  return {status, out.str(), err.str()};
}

// Each test gets a fresh temporary folder holding in.wav, a 2-channel, 3000-frame test signal at
// 44100 Hz. out.wav is only a path and is not created here.
struct BrelvoHostTest : ::testing::Test
{
  void SetUp() override
  {
    input = folder.File("in.wav");
    output = folder.File("out.wav");
    source = TestSignal(2, 3000);
    // An ASSERT in SetUp stops the test before its body, so no case runs against an input that was
    // never written.
    ASSERT_TRUE(WriteWav(input, source, 44100));
  }
  TempFolder folder;
  std::string input, output;
  // The samples written to in.wav, kept so rendered output can be compared with them sample by
  // sample.
  Planar source;
};

TEST_F(BrelvoHostTest, ClearErrorsWithNonZeroExit)
{
  // A 3-channel file, for the case whose channel count matches none the module describes (1, 2, 4,
  // 5, 6).
  ASSERT_TRUE(WriteWav(folder.File("three.wav"), TestSignal(3, 100), 44100));
  struct Case
  {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 2 goes with a malformed command line. Status 1 goes with failures met while running:
  // files, module, channel count.
  const Case cases[] = {
      {{}, 2, "no command"},
      {{"play"}, 2, "unknown command"},
      {{"render", input}, 2, "input and an output"},
      {{"render", folder.File("missing.wav"), output}, 1, "cannot open"},
      {{"render", input, output, "--set", "Volume=3"}, 2, "no parameter is named \"Volume\""},
      {{"render", input, output, "--set", "Gain=loud"}, 2, "\"loud\" is not a value of \"Gain\""},
      {{"render", input, output, "--set", "Gain=48"}, 2, "-24.00 dB to 24.00 dB"},
      {{"render", input, output, "--set", "Gain"}, 2, "Name=value"},
      {{"render", folder.File("three.wav"), output}, 1, "describes components for 1, 2, 4, 5, 6 input channels"},
      {{"render", input, input}, 1, "must not be the input"},
      {{"render", input, output, "--block", "0"}, 2, "--block needs"},
      {{"render", input, output, "--transport", "pause"}, 2, "play or stop"},
      {{"render", input, output, "--state-in", folder.File("none.state")}, 1, "cannot read"},
      {{"describe", "--bypass"}, 2, "does not apply to describe"},
      {{"render", input, output, "--frobnicate"}, 2, "unknown option \"--frobnicate\""},
      {{"describe", "--module", "/nonexistent/Brelvo.so"}, 1, "no module at /nonexistent/Brelvo.so"},
      {{"measure"}, 1, "module is not available"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    // Only the bare "measure" case gets a module path that does not exist; every other case uses
    // the test module.
    const HostRun run =
        RunHost(c.args, c.args == std::vector<std::string>{"measure"} ? "/nonexistent/Brelvo.so" : TEST_MODULE_PATH);
    EXPECT_EQ(run.status, c.status);
    // The message is matched as a substring, so each case gives only its distinctive part of the
    // error text.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // --help is the one command line here that succeeds, and it prints its usage to the standard
  // output rather than the error output.
  const HostRun help = RunHost({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("render IN.wav OUT.wav"), std::string::npos);
}

// Which command takes which option. Each command line names files its command refuses, so that
// an option taken shows as the files' message and nothing runs.
TEST(BrelvoHostOptions, EachCommandTakesItsOwnOptions)
{
  // takenBy lists, separated by spaces, the commands that accept the option; every other command
  // refuses it by name.
  const struct
  {
    std::vector<std::string> option;
    const char* takenBy;
  } options[] = {
      {{"--module", TEST_MODULE_PATH}, "describe render measure gui"},
      {{"--block", "64"}, "render measure gui"},
      {{"--set", "Gain=1"}, "render measure gui"},
      {{"--bypass"}, "render gui"},
      {{"--transport", "stop"}, "render measure gui"},
      {{"--tempo", "100"}, "render measure gui"},
      {{"--state-in", "in.state"}, "render measure gui"},
      {{"--state-out", "out.state"}, "render"},
      {{"--offline"}, "render"},
      {{"--scale", "1.5"}, "gui"},
      {{"--seconds", "2"}, "gui"},
      {{"--json"}, "measure"},
      {{"--snapshot", "out.png"}, "measure"},
  };
  // Each command line already breaks its command's rule on files. A taken option therefore shows
  // as that message with status 2, and nothing is run.
  const struct
  {
    std::vector<std::string> args;
    const char* filesMessage;
  } commands[] = {
      {{"describe", "a.wav"}, "describe takes no file"},
      {{"render"}, "render needs an input and an output file"},
      {{"measure", "a.wav", "b.wav"}, "measure takes at most one audio file"},
      {{"gui", "a.wav", "b.wav"}, "gui takes at most one audio file"},
  };
  for (const auto& option : options) {
    for (const auto& command : commands) {
      std::vector<std::string> args = command.args;
      args.insert(args.end(), option.option.begin(), option.option.end());
      const std::string name = args[0];
      SCOPED_TRACE(name + " " + option.option[0]);
      // Padding both the list and the name with spaces makes this a whole-word match. "gui" is
      // found in " render measure gui " only as a word of its own.
      const bool taken = (" " + std::string(option.takenBy) + " ").find(" " + name + " ") != std::string::npos;
      const HostRun run = RunHost(args);
      EXPECT_EQ(run.status, 2);
      // A refusal writes nothing to the standard output.
      EXPECT_EQ(run.out, "");
      const std::string message =
          taken ? std::string(command.filesMessage) : option.option[0] + " does not apply to " + name;
      // rfind at position 0 checks that the error output begins with the prefix and message, so it
      // must be the first thing written there.
      EXPECT_EQ(run.err.rfind("brelvo-host: " + message, 0), 0u) << run.err;
    }
  }
}

// A WAV file whose header gives rate, any 32-bit value, as written by a program other than the
// audio library (which writes none below 1 Hz or past 2^31 - 1 Hz).
void WriteWavAtRate(const std::string& path, uint32_t rate)
{
  // The file is written at a rate the audio library accepts; only its rate field is overwritten
  // afterwards.
  ASSERT_TRUE(WriteWav(path, TestSignal(2, 4800), 48000));
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // In the WAVE format the "fmt " id is followed by a 4-byte size, a 2-byte format tag and a
  // 2-byte channel count. The sample rate therefore starts 12 bytes past the id.
  const size_t format = bytes.find("fmt ");
  ASSERT_NE(format, std::string::npos);
  // The rate is stored little-endian: 384001 (0x0005DC01) becomes the bytes 0x01, 0xDC, 0x05,
  // 0x00.
  const unsigned char little[] = {uint8_t(rate), uint8_t(rate >> 8), uint8_t(rate >> 16), uint8_t(rate >> 24)};
  file.seekp(std::streamoff(format + 12));
  file.write(reinterpret_cast<const char*>(little), sizeof little);
}

// A file at a rate the plug-in does not support is refused with the range it supports, before
// anything is rendered or written: also the rates the audio library refuses to open.
TEST_F(BrelvoHostTest, RefusesFilesAtUnsupportedSampleRates)
{
  // Rates on both sides of the supported 8000..384000 Hz range, from 0 up to the largest 32-bit
  // value. They include 2147483648, one past the largest signed 32-bit number.
  for (uint32_t rate : {0u, 1u, 7999u, 384001u, 10000000u, 2000000000u, 2147483648u, 4294967295u}) {
    SCOPED_TRACE(rate);
    const std::string file = folder.File("rate.wav");
    WriteWavAtRate(file, rate);
    // Every command that reads an audio file must give the same refusal.
    const std::vector<std::string> commands[] = {{"render", file, output}, {"measure", file}, {"gui", file}};
    for (const std::vector<std::string>& args : commands) {
      const HostRun run = RunHost(args);
      EXPECT_EQ(run.status, 1) << args[0];
      EXPECT_NE(run.err.find("has a sample rate of " + std::to_string(rate) +
                             " Hz; the plug-in supports 8000 Hz to "
                             "384000 Hz"),
                std::string::npos)
          << run.err;
    }
    // This is checked after all three commands, so none of them, render included, may leave
    // out.wav behind.
    EXPECT_FALSE(std::ifstream(output).good()) << "nothing is written";
  }
}

TEST_F(BrelvoHostTest, RenderSetsParametersByTextOrNumberAndBypasses)
{
  struct Case
  {
    std::vector<std::string> options;
    float gain;
  };
  // Each case gives the factor expected on every sample. 6.0206 dB is a factor of 2 (20·log10 2 ≈
  // 6.0206) and -6.0206 dB a factor of 0.5; --bypass leaves the signal as it is even with Gain=12.
  // The "--set=Name=value" form is taken as well as a separate argument.
  const Case cases[] = {
      {{}, 1.0f},
      {{"--set", "Gain=6.0206 dB", "--block", "128"}, 2.0f},
      {{"--set=Gain=-6.0206", "--offline", "--transport", "stop", "--tempo", "97.5"}, 0.5f},
      {{"--set", "Gain=12", "--bypass"}, 1.0f},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", input, output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.gain);
    const HostRun run = RunHost(args);
    ASSERT_EQ(run.status, 0) << run.err;
    int sampleRate = 0;
    const Planar rendered = ReadWav(output, &sampleRate);
    EXPECT_EQ(sampleRate, 44100);
    ASSERT_EQ(rendered.size(), 2u);
    // Rendering keeps the input's rate, channel count and length.
    ASSERT_EQ(rendered[0].size(), 3000u);
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = 0; i < 3000; i += 7) ASSERT_NEAR(rendered[ch][i], c.gain * source[ch][i], 1e-6) << i;
  }
}

TEST_F(BrelvoHostTest, StateOutThenStateIn)
{
  const std::string state = folder.File("plug.state");
  // The saved state holds Gain at -6.0206 dB and Mode Beta. The second run, with no --set, must
  // get the gain back from the file alone.
  ASSERT_EQ(
      RunHost({"render", input, output, "--set", "Gain=-6.0206", "--set", "Mode=Beta", "--state-out", state}).status,
      0);
  std::ifstream saved(state, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("PresetXMLTree"), std::string::npos);

  const HostRun run = RunHost({"render", input, output, "--state-in", state});
  ASSERT_EQ(run.status, 0) << run.err;
  const Planar rendered = ReadWav(output);
  // The factor 0.5 from the restored gain is checked on the second channel at one sample.
  EXPECT_NEAR(rendered[1][1234], 0.5f * source[1][1234], 1e-6);
}

TEST_F(BrelvoHostTest, DescribeAndMeasure)
{
  const HostRun describe = RunHost({"describe"});
  ASSERT_EQ(describe.status, 0) << describe.err;
  for (const char* text :
       {"Effect: com.TestMaker.aax.TestPlug", "component 5: input 0x00060006 (6 ch)", "native plug-in ID = 'EFN5'",
        "7 MIDI node \"Transport\" (transport", "8 private data (8 bytes)", "\"Master Bypass\": discrete, 2 steps",
        "\"Window\": continuous, 128 steps, automatable, range 10.00 ms .. 10000.00 ms"})
    EXPECT_NE(describe.out.find(text), std::string::npos) << text;

  // Without a file, measure renders a built-in programme. The test module's editor has no view;
  // measure reports this and still prints its readings.
  const HostRun measure = RunHost({"measure", "--block", "4096"});
  ASSERT_EQ(measure.status, 0) << measure.err;
  EXPECT_NE(measure.out.find("Rendered the built-in programme"), std::string::npos);
  EXPECT_NE(measure.out.find("The editor could not be opened (the effect's GUI object reports no view)"),
            std::string::npos);
  EXPECT_NE(measure.out.find("\"OUT: Level\""), std::string::npos);
  // Output meters are listed by their quoted names, while the input parameter Gain is not listed.
  EXPECT_EQ(measure.out.find("\"Gain\""), std::string::npos);
}

// MeasureProgramme::Fill writes the built-in programme from any start frame. At 48000 Hz, 48
// frames are one period of its 1 kHz tone, so the largest absolute sample there is the passage's
// peak.
TEST(MeasureProgramme, LevelsOfItsPassages)
{
  // Peak of each passage over one whole period of the 1 kHz tone.
  const struct
  {
    double second, peakDb;
  } passages[] = {{1.0, -23.0}, {9.0, -13.0}, {15.0, -33.0}};
  for (const auto& passage : passages) {
    std::vector<float> left(48), right(48);
    float* channels[] = {left.data(), right.data()};
    // The start frame is seconds × 48000: 1.0 s gives 48000, 9.0 s gives 432000, 15.0 s gives
    // 720000.
    MeasureProgramme::Fill(int64_t(passage.second * 48000.0), 48, channels);
    float peak = 0.0f;
    for (int i = 0; i < 48; ++i) peak = std::max(peak, std::fabs(left[size_t(i)]));
    // Peak in dB is 20·log10(peak); a peak of about 0.0708 gives -23 dB.
    EXPECT_NEAR(20.0 * std::log10(peak), passage.peakDb, 0.01);
    // Both channels must hold the same samples.
    EXPECT_EQ(left, right);
  }
}

}  // namespace
