// What the harness program says: its help text, command-line mistakes with their own messages and
// exit status 2, refused state files named with the reason, files shorter than their header, the
// bypass switch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/audio/HostAudioFile.h"
#include "product/BrelvoIdentity.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

ProgramRun RunHost(std::vector<std::string> args)
{
  args.insert(args.begin(), {"--module", TEST_MODULE_PATH});
  return RunProgram(BRELVO_HOST_PROGRAM, args);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

struct HostMessagesTest : ::testing::Test
{
  void SetUp() override
  {
    input = folder.File("in.wav");
    output = folder.File("out.wav");
    ASSERT_TRUE(WriteWav(input, TestSignal(2, 3000), 44100));
  }
  TempFolder folder;
  std::string input, output;
};

TEST_F(HostMessagesTest, CommandLineMistakesHaveTheirOwnMessages)
{
  const std::string longValue(500, 'x');
  std::string accented = "x", accentedShown = "x";  // a two-byte character across the cut
  for (int i = 0; i < 100; ++i) accented += "\xC3\xA9";
  for (int i = 0; i < 29; ++i) accentedShown += "\xC3\xA9";
  const struct
  {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"render", input, output, "--set", "Volume=3"}, 2, "no parameter is named \"Volume\""},
      {{"render", input, output, "--set", "Gain=loud"}, 2, "\"loud\" is not a value of \"Gain\""},
      {{"render", input, output, "--set", "Gain=" + longValue},
       2,
       "\"" + longValue.substr(0, 60) + "...\" (500 bytes)"},
      {{"render", input, output, "--set", longValue}, 2, "(500 bytes) is not of the form Name=value"},
      {{"render", input, output, "--set", "Gain=" + accented}, 2, "\"" + accentedShown + "...\" (201 bytes)"},
      {{"render", input, output, "--set", "OUT: Level=-3"},
       2,
       "\"OUT: Level\" is an output parameter: the effect writes it, --set cannot"},
      {{"render", input, output, folder.File("more.wav")}, 2, "is one too many"},
      {{"render", "--", input, output}, 2, "\"--\" is not an option"},
      {{"render", "-x", input, output}, 2, "unknown option \"-x\" (options are long"},
      {{"render", "-", output}, 2, "\"-\" (standard input or output) is not supported"},
      {{"render", input, output, "--" + longValue}, 2, "...\" (502 bytes)"},
      {{"describe", input}, 2, "describe takes no file, not \"" + input + "\""},
      {{"render", folder.mPath, output}, 1, folder.mPath + " is a folder, not an audio file"},
      {{"measure", folder.mPath}, 1, folder.mPath + " is a folder, not an audio file"},
      {{"render", input, folder.mPath}, 1, "cannot write " + folder.mPath + ": it is a folder"},
      {{"render", input, folder.File("missing/out.wav")},
       1,
       "its folder " + folder.File("missing") + " does not exist"},
      {{"render", input, output, "--module", ""}, 2, "--module needs a value"},
      // Control characters in names and paths are shown escaped: no colours, no broken lines.
      {{"render", folder.File("a\x1b[31mb\nc.wav"), output}, 1, "cannot open " + folder.File("a\\x1b[31mb\\nc.wav: ")},
      {{"render", input, output, "--set", "Gain=\x1b]0;title\x07\xc2\x9b"},
       2,
       "\"\\x1b]0;title\\x07\\u009b\" is not a value of \"Gain\""},
      // A backslash is escaped too, so that typed escapes read apart from real ones; so are controls
      // that reorder or break the line shown. Each message is escaped once, whichever path it takes.
      {{"render", input, output, "--set", "Gain=\\x1b[31m"}, 2, "\"\\\\x1b[31m\" is not a value of \"Gain\""},
      {{"render", input, output, "--set",
        "Gain=a\xe2\x80\xae"
        "b\xe2\x80\xa8"
        "c"},
       2,
       "\"a\\u202eb\\u2028c\" is not a value"},
      {{"\x1b[31mdraw\\"}, 2, "unknown command \"\\x1b[31mdraw\\\\\""},
      {{"describe", "a\\b\x1b"}, 2, "describe takes no file, not \"a\\\\b\\x1b\""},
      // A list parameter names its choices; a number of one is a whole number counted from 0.
      {{"render", input, output, "--set", "Mode=beta"},
       2,
       "\"beta\" is not a value of \"Mode\": its choices are \"Alpha\", \"Beta\", \"Gamma\", \"Delta\", \"Epsilon\" "
       "(written as shown: the case counts), or a choice's number from 0 to 4"},
      {{"render", input, output, "--set", "Mode=1.6"}, 2, "\"1.6\" is not a value of \"Mode\": its choices are"},
      {{"render", input, output, "--set", "Mode=4.5"}, 2, "\"4.5\" is not a value of \"Mode\": its choices are"},
      {{"render", input, output, "--set", "Mode=5"}, 2, "\"5\" is not a value of \"Mode\": its choices are"},
      // A folder where no file can be made, even by root, though the target itself may be written.
      {{"render", input, "/proc/self/comm"}, 1, "(the output is written beside its target first"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& arg : c.args) line += arg.substr(0, 40) + " ";
    SCOPED_TRACE(line);
    const ProgramRun run = RunHost(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 300u) << run.err;  // long values are cut
    EXPECT_EQ(access(output.c_str(), F_OK), -1);
  }
}

// The help text, whole: as --help prints it (with or without a command), and after the message
// for a command line without a command.
TEST(HostHelp, IsPrintedWhole)
{
  const std::string expected = ReadTextFile(BRELVO_HOST_HELP_TEXT);
  ASSERT_NE(expected.find("Exit status:"), std::string::npos);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"render", "--help", "--json"}}) {
    const ProgramRun help = RunHost(args);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, expected);
    EXPECT_EQ(help.err, "");
  }
  const ProgramRun none = RunHost({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "brelvo-host: no command given\n" + expected);
}

TEST_F(HostMessagesTest, AListParameterTakesAChoiceAsShownOrItsNumber)
{
  const std::string state = folder.File("plug.state");
  const struct
  {
    const char* value;
    const char* stored;
  } cases[] = {{"Gamma", "2.000000"}, {"2", "2.000000"}, {" Beta ", "1.000000"}, {"0", "0.000000"}, {"4", "4.000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ProgramRun run =
        RunHost({"render", input, output, "--set", std::string("Mode=") + c.value, "--state-out", state});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadTextFile(state).find(std::string("name=\"Mode\" val=\"") + c.stored + "\""), std::string::npos);
  }
  // A whole-number parameter, which is no list, takes numbers in its unit.
  EXPECT_EQ(RunHost({"render", input, output, "--set", "Count=3.0"}).status, 0);
}

// A module named without a folder is the file in the current folder, never a library the loader
// finds elsewhere under that name.
TEST_F(HostMessagesTest, AModuleNamedWithoutAFolderIsTheFileHere)
{
  std::filesystem::copy_file(TEST_MODULE_PATH, folder.File("libm.so.6"));
  ProgramSetup setup;
  setup.folder = folder.mPath;
  const ProgramRun run = RunProgram(BRELVO_HOST_PROGRAM, {"--module", "libm.so.6", "describe"}, setup);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Module: ./libm.so.6"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"Mode\""), std::string::npos) << run.out;
}

TEST_F(HostMessagesTest, ARefusedStateNamesItsFileAndWhy)
{
  const std::string good = folder.File("good.state");
  ASSERT_EQ(RunHost({"render", input, output, "--set", "Gain=-6", "--state-out", good}).status, 0);
  std::remove(output.c_str());
  const std::string text = ReadTextFile(good);
  std::string foreign = text;
  foreign.replace(foreign.find("TestMaker"), 9, "OtherMakr");  // the same length: the frame stays right
  std::string document;
  for (int i = 0; i < 300; ++i) document += "<a>";
  for (int i = 0; i < 300; ++i) document += "</a>";
  const uint32_t length = uint32_t(document.size());
  std::string deep(4, '\0');
  std::memcpy(&deep[0], &length, 4);
  deep += document;
  const struct
  {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"empty.state", "", "the file is empty"},
      {"random.state", "\x13\x99\x02\x7f random bytes", "it is not a state the effect can load"},
      {"short.state", text.substr(0, text.size() / 2), "it is not a state the effect can load"},
      {"foreign.state", foreign, "it is not a state the effect can load"},
      {"deep.state", deep, "it is not a state the effect can load"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.name);
    WriteBytes(path, c.bytes);
    const ProgramRun run = RunHost({"render", input, output, "--state-in", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the effect refused the state in " + path + ": " + c.why), std::string::npos) << run.err;
    EXPECT_EQ(access(output.c_str(), F_OK), -1);
  }
  EXPECT_EQ(RunHost({"render", input, output, "--state-in", good}).status, 0);
}

TEST_F(HostMessagesTest, AFileShorterThanItsHeaderRendersWhatIsThereAndWarns)
{
  const std::string cut = folder.File("cut.wav");
  ASSERT_TRUE(WriteWav(cut, TestSignal(2, 3000), 44100));
  std::ifstream whole(cut, std::ios::binary | std::ios::ate);
  const long long size = whole.tellg();
  ASSERT_EQ(truncate(cut.c_str(), size - 8000), 0);  // 1000 stereo frames fewer
  const ProgramRun run = RunHost({"render", cut, output});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: " + cut + " ends early"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("rendered the 2000 frames that are there"), std::string::npos) << run.err;
  ASSERT_EQ(ReadWav(output).size(), 2u);
  EXPECT_EQ(ReadWav(output)[0].size(), 2000u);

  const ProgramRun whole2 = RunHost({"render", input, output});
  EXPECT_EQ(whole2.err, "");
}

// The file that measure and gui play says the same, and holds what is there.
TEST_F(HostMessagesTest, AnInputShorterThanItsHeaderSaysWhatIsMissing)
{
  const std::string cut = folder.File("cut.wav");
  ASSERT_TRUE(WriteWav(cut, TestSignal(2, 3000), 44100));
  std::ifstream whole(cut, std::ios::binary | std::ios::ate);
  ASSERT_EQ(truncate(cut.c_str(), (long long)whole.tellg() - 8000), 0);  // 1000 stereo frames fewer
  AudioInputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(cut, &error)) << error;
  EXPECT_EQ(file.Frames(), 2000);
  EXPECT_EQ(file.PromisedFrames(), 3000);

  AudioInputFile full;
  ASSERT_TRUE(full.Open(input, &error)) << error;
  EXPECT_EQ(full.PromisedFrames(), 3000);
}

// Runs the harness on a file through a pipe, as "cat FILE | brelvo-host ... /dev/stdin" does: the
// harness cannot seek in it, and learns the audio's length only from its header.
ProgramRun RunHostOnPipe(const std::string& file, const std::vector<std::string>& args)
{
  std::string line = "cat '" + file + "' | '" BRELVO_HOST_PROGRAM "' --module '" TEST_MODULE_PATH "'";
  for (const std::string& arg : args) line += " '" + arg + "'";
  return RunProgram("/bin/sh", {"-c", line});
}

// Input that ends before its header says, whether that shows when it is opened (a file cut on disk)
// or only as it is read (a stream cut short), is rendered and measured with one warning giving the
// frames promised and those read. A header that cannot know its length (written to a stream before
// the audio, with the largest size in its place) is read to its end without one. A pipe, and a
// format the audio library cannot seek in, are read in one pass.
TEST_F(HostMessagesTest, InputEndingBeforeItsHeaderSaysIsRenderedAndMeasuredWithAWarning)
{
  const std::string whole = folder.File("whole.wav"), cut = folder.File("cut.wav"),
                    unsized = folder.File("unsized.wav"), unsized2 = folder.File("unsized2.wav"),
                    gsm = folder.File("gsm.wav");
  ASSERT_TRUE(WriteWav(whole, TestSignal(2, 48000), 48000));
  ASSERT_TRUE(WriteWav(cut, TestSignal(2, 48000), 48000));
  ASSERT_EQ(truncate(cut.c_str(), std::filesystem::file_size(cut) - 24000 * 8), 0);
  // The sizes written in place of the audio's by programs that stream it (the largest, or nearly).
  for (const auto& unknown : {std::make_pair(unsized, 0xFFFFFFFFu), std::make_pair(unsized2, 0x7FFFF000u)}) {
    std::string header = ReadTextFile(whole);
    const size_t data = header.find("data");
    ASSERT_NE(data, std::string::npos);
    std::memcpy(&header[4], &unknown.second, 4);
    std::memcpy(&header[data + 4], &unknown.second, 4);
    WriteBytes(unknown.first, header);
  }
  ASSERT_TRUE(WriteWav(gsm, TestSignal(1, 8000), 8000, SF_FORMAT_WAV | SF_FORMAT_GSM610));
  const Planar gsmAudio = ReadWav(gsm);  // whole blocks of the codec: a little more than written
  ASSERT_EQ(gsmAudio.size(), 1u);
  const int64_t gsmFrames = int64_t(gsmAudio[0].size());
  char gsmLength[64];
  std::snprintf(gsmLength, sizeof gsmLength, "(%.2f s, 1 channels at 8000 Hz)", double(gsmFrames) / 8000.0);

  const struct
  {
    const char* what;
    std::string file;
    bool piped;
    int64_t frames;
    std::string length;  // as measure describes it
    bool warned;
  } cases[] = {
      {"a file cut short", cut, false, 24000, "(0.50 s, 2 channels at 48000 Hz)", true},
      {"a stream cut short", cut, true, 24000, "(0.50 s, 2 channels at 48000 Hz)", true},
      {"a whole stream", whole, true, 48000, "(1.00 s, 2 channels at 48000 Hz)", false},
      {"a stream of unknown length", unsized, true, 48000, "(1.00 s, 2 channels at 48000 Hz)", false},
      {"a file of unknown length", unsized, false, 48000, "(1.00 s, 2 channels at 48000 Hz)", false},
      {"a stream of unknown length, nearly largest", unsized2, true, 48000, "(1.00 s, 2 channels at 48000 Hz)", false},
      {"a format without seeking", gsm, false, gsmFrames, gsmLength, false},
  };
  for (const auto& c : cases) {
    const std::string name = c.piped ? "/dev/stdin" : c.file;
    for (const char* command : {"render", "measure"}) {
      SCOPED_TRACE(std::string(command) + " " + c.what);
      const std::vector<std::string> args = command == std::string("render")
                                                ? std::vector<std::string>{"render", name, output}
                                                : std::vector<std::string>{"measure", name};
      const ProgramRun run = c.piped ? RunHostOnPipe(c.file, args) : RunHost(args);
      EXPECT_EQ(run.status, 0) << run.err;
      const std::string done = command == std::string("render") ? "rendered" : "measured";
      EXPECT_EQ(run.err, c.warned ? "brelvo-host: warning: " + name + " ends early: its header promises 48000 " +
                                        "frames; " + done + " the 24000 frames that are there\n"
                                  : "");
      if (command == std::string("measure")) {
        EXPECT_NE(run.out.find("Rendered " + name + " " + c.length), std::string::npos) << run.out;
        continue;
      }
      EXPECT_NE(run.out.find("Rendered " + std::to_string(c.frames) + " frames"), std::string::npos) << run.out;
      const Planar rendered = ReadWav(output);
      ASSERT_FALSE(rendered.empty());
      EXPECT_EQ(rendered[0].size(), size_t(c.frames));
    }
  }
}

// A file past what memory could hold is read block by block like any other: no limit refuses it.
TEST_F(HostMessagesTest, AFileTooLongForMemoryIsReadAsItPlays)
{
  const std::string big = folder.File("big.wav");
  ASSERT_TRUE(WriteWav(big, TestSignal(1, 4), 48000));
  // The header's sizes say 2.25 GiB of float samples; the file is sparse.
  std::string header = ReadTextFile(big);
  const size_t data = header.find("data");
  ASSERT_NE(data, std::string::npos);
  const uint32_t dataBytes = 0x90000000u, riffBytes = dataBytes + uint32_t(data);
  std::memcpy(&header[4], &riffBytes, 4);
  std::memcpy(&header[data + 4], &dataBytes, 4);
  WriteBytes(big, header.substr(0, data + 8));
  ASSERT_EQ(truncate(big.c_str(), (long long)(data + 8) + dataBytes), 0);
  AudioInputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(big, &error)) << error;
  EXPECT_EQ(file.Frames(), int64_t(dataBytes / 4));
}

TEST_F(HostMessagesTest, DescribeExplainsTheBypassSwitch)
{
  const ProgramRun run = RunHost({"describe"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("the host's bypass switch: off shows \"bypass\" and the effect processes; on shows \"on\" "
                         "and the audio passes through unchanged"),
            std::string::npos)
      << run.out;
}

// The Brelvo module reads its start-up preset from the user folder; the harness run says which one
// it read, and one that is not a regular file or is far too large is never read.
TEST_F(HostMessagesTest, TheStartUpPresetIsNamedAndOnlyARegularFileIsRead)
{
  const std::string presetFolder = folder.File("data/Brelvo/AAX");
  ASSERT_EQ(std::system(("mkdir -p '" + presetFolder + "'").c_str()), 0);
  const std::string preset = presetFolder + "/default.qvp";
  auto presetText = [](const char* vendor, const char* name = "Louder") {
    return std::string("<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n<PluginVendor>") + vendor +
           "</PluginVendor>\n<PluginName>Brelvo</PluginName>\n<PluginVersion>" + kBrelvoVersion +
           "</PluginVersion>\n"
           "<Preset name=\"" +
           name +
           "\">\n<Parameter>\n<Param name=\"Type\" val=\"1.000000\" />\n"
           "<Param name=\"EBU Gain\" val=\"6.020600\" />\n</Parameter>\n</Preset>\n</PresetXMLTree>\n";
  };
  const struct
  {
    const char* what;
    std::function<void()> make;
    std::string message;
    float gain;
  } cases[] = {
      {"no file", [] {}, "", 1.0f},
      {"a preset", [&] { WriteBytes(preset, presetText("Ostrane")); },
       "Brelvo: start-up preset \"Louder\" read from " + preset, 2.0f},
      {"another maker's preset", [&] { WriteBytes(preset, presetText("Elsewhere")); },
       "Brelvo: start-up preset " + preset + " not read: it is not a preset of this plug-in", 1.0f},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(preset.c_str(), 0600), 0); },
       "Brelvo: start-up preset " + preset + " not read: it is not a regular file", 1.0f},
      {"a link to an endless device", [&] { ASSERT_EQ(symlink("/dev/zero", preset.c_str()), 0); },
       "not read: it is not a regular file", 1.0f},
      {"a file of 2 MB", [&] { WriteBytes(preset, presetText("Ostrane") + std::string(2 << 20, ' ')); },
       "not read: it is not a preset of this plug-in, or it is damaged or too large", 1.0f},
      {"a broken link", [&] { ASSERT_EQ(symlink("nothing.qvp", preset.c_str()), 0); },
       "Brelvo: start-up preset " + preset + " not read: it is a link to a file that does not exist", 1.0f},
      {"a link to itself", [&] { ASSERT_EQ(symlink("default.qvp", preset.c_str()), 0); },
       "Brelvo: start-up preset " + preset + " not read: it is a link in a loop of links", 1.0f},
      {"a name with control characters", [&] { WriteBytes(preset, presetText("Ostrane", "A\x1b[31mB\rC")); },
       "Brelvo: start-up preset \"A\\x1b[31mB\\rC\" read from " + preset, 2.0f},
  };
  ProgramSetup setup;
  setup.environment = {{"XDG_DATA_HOME", folder.File("data")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(preset.c_str());
    c.make();
    const ProgramRun run =
        RunProgram(BRELVO_HOST_PROGRAM, {"--module", BRELVO_MODULE_PATH, "render", input, output}, setup);
    ASSERT_EQ(run.status, 0) << run.err;
    if (c.message.empty())
      EXPECT_EQ(run.err.find("start-up preset"), std::string::npos) << run.err;
    else
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    const Planar rendered = ReadWav(output), source = TestSignal(2, 3000);
    ASSERT_EQ(rendered.size(), 2u);
    EXPECT_NEAR(rendered[0][1000], c.gain * source[0][1000], 1e-4);
  }
}

}  // namespace
