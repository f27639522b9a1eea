// What the harness program says: command-line mistakes with their own messages and exit status 2,
// refused state files named with the reason, files shorter than their header, the bypass switch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

// The argument list is taken by value, so "--module" and the test module can be put in front
// without touching the caller's list.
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
    // Each test gets a fresh folder with 3000 stereo frames at 44100 Hz as input. The output is
    // never created beforehand, so its absence shows that a refused run wrote nothing.
    ASSERT_TRUE(WriteWav(input, TestSignal(2, 3000), 44100));
  }
  TempFolder folder;
  std::string input, output;
};

TEST_F(HostMessagesTest, CommandLineMistakesHaveTheirOwnMessages)
{
  // Long values are quoted as their first 60 bytes, then "..." and the full byte count. "--" plus
  // this value counts 502 bytes.
  const std::string longValue(500, 'x');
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
      {{"render", input, folder.mPath}, 1, "cannot write " + folder.mPath + ": it is a folder"},
      {{"render", input, folder.File("missing/out.wav")},
       1,
       "its folder " + folder.File("missing") + " does not exist"},
      {{"render", input, output, "--module", ""}, 2, "--module needs a value"},
  };
  // Status 2 marks command-line mistakes. Status 1 marks a folder or a missing folder found where
  // a file was named.
  for (const auto& c : cases) {
    std::string line;
    // Each argument in the trace is cut to 40 bytes, so the 500-byte cases stay readable when they
    // fail.
    for (const auto& arg : c.args) line += arg.substr(0, 40) + " ";
    SCOPED_TRACE(line);
    const ProgramRun run = RunHost(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 300u) << run.err;  // long values are cut
    // No case may leave an output file behind, whatever its status.
    EXPECT_EQ(access(output.c_str(), F_OK), -1);
  }
}

TEST_F(HostMessagesTest, ARefusedStateNamesItsFileAndWhy)
{
  const std::string good = folder.File("good.state");
  ASSERT_EQ(RunHost({"render", input, output, "--set", "Gain=-6", "--state-out", good}).status, 0);
  std::remove(output.c_str());
  const std::string text = ReadTextFile(good);
  std::string foreign = text;
  // The maker name is swapped for another of nine bytes, so the lengths framing it still match and
  // only the content is refused.
  foreign.replace(foreign.find("TestMaker"), 9, "OtherMakr");  // the same length: the frame stays right
  std::string document;
  // This builds a document nested 300 levels deep behind a four-byte length, copied in the
  // machine's byte order.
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
  // Every case must exit with 1, name the state file and its reason, and write no output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.name);
    WriteBytes(path, c.bytes);
    const ProgramRun run = RunHost({"render", input, output, "--state-in", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the effect refused the state in " + path + ": " + c.why), std::string::npos) << run.err;
    EXPECT_EQ(access(output.c_str(), F_OK), -1);
  }
  // The good state still loads afterwards, so each refusal above comes from its bytes alone.
  EXPECT_EQ(RunHost({"render", input, output, "--state-in", good}).status, 0);
}

TEST_F(HostMessagesTest, AFileShorterThanItsHeaderRendersWhatIsThereAndWarns)
{
  const std::string cut = folder.File("cut.wav");
  ASSERT_TRUE(WriteWav(cut, TestSignal(2, 3000), 44100));
  std::ifstream whole(cut, std::ios::binary | std::ios::ate);
  const long long size = whole.tellg();
  // With 1000 frames cut from 3000, 2000 frames remain. The warning and the read-back below both
  // check that count.
  ASSERT_EQ(truncate(cut.c_str(), size - 8000), 0);  // 1000 stereo frames fewer
  const ProgramRun run = RunHost({"render", cut, output});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: " + cut + " ends early"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("rendered the 2000 frames that are there"), std::string::npos) << run.err;
  ASSERT_EQ(ReadWav(output).size(), 2u);
  EXPECT_EQ(ReadWav(output)[0].size(), 2000u);

  // A whole file renders with nothing on standard error, so the warning above comes only from the
  // cut.
  const ProgramRun whole2 = RunHost({"render", input, output});
  EXPECT_EQ(whole2.err, "");
}

TEST_F(HostMessagesTest, DescribeExplainsTheBypassSwitch)
{
  // The bypass sentence must appear word for word in describe's output.
  const ProgramRun run = RunHost({"describe"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("the host's bypass switch: off shows \"bypass\" and the effect processes; on shows \"on\" "
                         "and the audio passes through unchanged"),
            std::string::npos)
      << run.out;
}

}  // namespace
