// The harness program never loses a file: outputs that are inputs by any name are refused, outputs
// replace their targets only once complete, and state files are read within the chunk's bounds.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "plug/StateMarkup.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

ProgramRun RunHost(std::vector<std::string> args, const ProgramSetup& setup = ProgramSetup())
{
  args.insert(args.begin(), {"--module", TEST_MODULE_PATH});
  return RunProgram(BRELVO_HOST_PROGRAM, args, setup);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// Every file of a folder with a fingerprint of its content (its size and hash).
std::map<std::string, std::string> FolderContents(const std::string& folder)
{
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) {
      contents[name] = "(not a file)";
      continue;
    }
    const std::string bytes = ReadTextFile(entry.path().string());
    contents[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
  }
  return contents;
}

// True when the folder holds a temporary file of the program pid.
bool HasTemporary(pid_t pid, const std::string& folder)
{
  const std::string mark = "." + std::to_string(pid) + "-";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().filename().string().find(mark) != std::string::npos) return true;
  return false;
}

// Follows the traced program pid (stopped at its start) from one system call to the next until its
// temporary file is in folder, which is first the case as the call that made it returns; there it
// sends signal to that thread and lets the program go on. False when the file never came.
bool SignalAsTemporaryIsMade(pid_t pid, const std::string& folder, int signal)
{
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  long pass = 0;  // a signal the program got, passed on to it
  while (ptrace(PTRACE_SYSCALL, pid, nullptr, pass) == 0 && waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    pass = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (status >> 16 == 0) pass = WSTOPSIG(status);  // a signal, not an event such as exec
      continue;
    }
    if (!HasTemporary(pid, folder)) continue;
    syscall(SYS_tgkill, pid, pid, signal);
    return ptrace(PTRACE_DETACH, pid, nullptr, 0) == 0;
  }
  return false;
}

struct HostFilesTest : ::testing::Test
{
  void SetUp() override
  {
    input = folder.File("in.wav");
    output = folder.File("out.wav");
    state = folder.File("plug.state");
    ASSERT_TRUE(WriteWav(input, TestSignal(2, 3000), 44100));
    ASSERT_EQ(RunHost({"render", input, output, "--set", "Gain=-6", "--state-out", state}).status, 0);
  }
  // Waits until the program's temporary files are in the folder (at most two minutes); false when
  // they never came.
  bool WaitForTemporary(pid_t pid, const std::string& where = std::string()) const
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < end) {
      if (HasTemporary(pid, where.empty() ? folder.mPath : where)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  TempFolder folder;
  std::string input, output, state;
};

TEST_F(HostFilesTest, NoOutputMayBeAnInputUnderAnyName)
{
  ASSERT_EQ(link(input.c_str(), folder.File("in-link.wav").c_str()), 0);
  ASSERT_EQ(symlink(input.c_str(), folder.File("in-symlink.wav").c_str()), 0);
  ASSERT_EQ(link(state.c_str(), folder.File("state-link").c_str()), 0);
  ASSERT_EQ(link(output.c_str(), folder.File("out-link.wav").c_str()), 0);
  const std::string roundabout = folder.mPath + "/../" + std::filesystem::path(folder.mPath).filename().string();
  const struct
  {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"render", input, folder.File("in-link.wav")}, "the output file must not be the input file"},
      {{"render", input, folder.File("in-symlink.wav")}, "the output file must not be the input file"},
      {{"render", input, roundabout + "/./in.wav"}, "the output file must not be the input file"},
      {{"render", input, folder.File("state-link"), "--state-in", state},
       "the output file must not be the state file read"},
      {{"render", input, folder.File("new.wav"), "--state-out", folder.File("in-link.wav")},
       "the state output must not be the input file"},
      {{"render", input, folder.File("new.wav"), "--state-out", roundabout + "/new.wav"},
       "the state output must not be the output file"},
      {{"render", input, output, "--state-out", folder.File("out-link.wav")},
       "the state output must not be the output file"},
      {{"measure", input, "--snapshot", input}, "the snapshot must not be the input file"},
      {{"measure", input, "--snapshot", folder.File("in-symlink.wav")}, "the snapshot must not be the input file"},
      {{"measure", "--state-in", state, "--snapshot", folder.File("state-link")},
       "the snapshot must not be the state file read"},
  };
  const auto before = FolderContents(folder.mPath);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const ProgramRun run = RunHost(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(FolderContents(folder.mPath), before);  // nothing written, nothing left behind
  }
}

TEST_F(HostFilesTest, StateOutUsesATemporaryNameOfItsOwn)
{
  WriteBytes(folder.File("plug.state.tmp"), "someone else's file");
  WriteBytes(folder.File(".plug.state.tmp"), "another one");
  ASSERT_EQ(RunHost({"render", input, output, "--set", "Mode=Gamma", "--state-out", state}).status, 0);
  const auto after = FolderContents(folder.mPath);
  EXPECT_EQ(ReadTextFile(folder.File("plug.state.tmp")), "someone else's file");
  EXPECT_EQ(ReadTextFile(folder.File(".plug.state.tmp")), "another one");
  EXPECT_NE(ReadTextFile(state).find("name=\"Mode\" val=\"2.000000\""), std::string::npos);
  EXPECT_EQ(after.size(), 5u);  // in, out, state and the two bystanders: no temporary file left
}

TEST_F(HostFilesTest, AFailedWriteLeavesTheOldFilesWhole)
{
  ASSERT_TRUE(WriteWav(folder.File("long.wav"), TestSignal(2, 40000), 44100));
  const auto before = FolderContents(folder.mPath);
  ProgramSetup fullDisk;
  fullDisk.fileSizeLimit = 100000;  // the rendered file needs 320 kB
  const ProgramRun run =
      RunHost({"render", folder.File("long.wav"), output, "--set", "Gain=3", "--state-out", state}, fullDisk);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write " + output), std::string::npos) << run.err;
  EXPECT_EQ(FolderContents(folder.mPath), before);
}

// Ctrl-C, SIGTERM, any other signal whose default action ends a process, or the file-size limit in
// the middle of a render: the program ends by that signal, and the temporary files beside the
// targets go with it. So it does when a message written to a pipe nobody reads any more raises
// SIGPIPE.
TEST_F(HostFilesTest, ARenderEndedByASignalLeavesNoTemporaryFiles)
{
  const std::string longInput = folder.File("long.wav");
  ASSERT_TRUE(WriteWav(longInput, TestSignal(1, 960000), 48000));
  enum How { kSent, kSizeLimit, kMessageToClosedPipe };
  const struct
  {
    const char* what;
    int signal;
    How how;
  } cases[] = {
      {"Ctrl-C", SIGINT, kSent},
      {"SIGTERM", SIGTERM, kSent},
      {"file-size limit", SIGXFSZ, kSizeLimit},
      {"Ctrl-\\", SIGQUIT, kSent},
      {"SIGHUP", SIGHUP, kSent},
      {"SIGPIPE", SIGPIPE, kSent},
      {"a message to a closed pipe", SIGPIPE, kMessageToClosedPipe},
      {"SIGUSR1", SIGUSR1, kSent},
      {"SIGUSR2", SIGUSR2, kSent},
      {"SIGALRM", SIGALRM, kSent},
      {"SIGVTALRM", SIGVTALRM, kSent},
      {"SIGPROF", SIGPROF, kSent},
      {"CPU time limit", SIGXCPU, kSent},
      {"SIGIO", SIGIO, kSent},
      {"SIGPWR", SIGPWR, kSent},
      {"SIGSTKFLT", SIGSTKFLT, kSent},
      {"first real-time signal", SIGRTMIN, kSent},
      {"last real-time signal", SIGRTMAX, kSent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = FolderContents(folder.mPath);
    ProgramSetup setup;
    setup.coreFile = false;
    if (c.how != kSent) setup.fileSizeLimit = 1000000;  // the rendered file needs 3.8 MB
    setup.fileSizeSignal = c.how == kSizeLimit;
    setup.errToClosedPipe = c.how == kMessageToClosedPipe;  // where "cannot write" goes
    const RunningProgram running = StartProgram(
        BRELVO_HOST_PROGRAM,
        {"--module", TEST_MODULE_PATH, "render", longInput, output, "--block", "1", "--state-out", state}, setup);
    if (c.how == kSent) {
      // Sent once the temporary files are there, while the render runs.
      EXPECT_TRUE(WaitForTemporary(running.pid));
      kill(running.pid, c.signal);
    }
    const ProgramRun run = FinishProgram(running);
    EXPECT_EQ(run.status, 128 + c.signal) << run.err;
    EXPECT_EQ(FolderContents(folder.mPath), before);
  }
}

// A path as long as the system takes, past what the audio library takes as a file name, is
// written as any other: the same bytes, and no temporary file left.
TEST_F(HostFilesTest, AnOutputDeepInFoldersIsWrittenWhole)
{
  std::string deep = folder.mPath;
  for (char letter : {'a', 'b', 'c', 'd', 'e'}) deep += "/" + std::string(200, letter);
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  const std::vector<std::string> settings = {"--set", "Gain=6.0206", "--state-out"};
  std::vector<std::string> nearby = {"render", input, folder.File("near.wav")},
                           far = {"render", input, deep + "/far.wav"};
  nearby.insert(nearby.end(), settings.begin(), settings.end());
  far.insert(far.end(), settings.begin(), settings.end());
  nearby.push_back(folder.File("near.state"));
  far.push_back(deep + "/far.state");
  ASSERT_EQ(RunHost(nearby).status, 0);
  const ProgramRun run = RunHost(far);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadTextFile(deep + "/far.wav"), ReadTextFile(folder.File("near.wav")));
  EXPECT_EQ(ReadTextFile(deep + "/far.state"), ReadTextFile(folder.File("near.state")));
  EXPECT_EQ(FolderContents(deep).size(), 2u);
}

// The output's folder, or the file it is written to first, removed while the render writes it, or
// the folder renamed: the message names what is gone, the file that was there stays whole, and the
// file written first goes wherever its folder went.
TEST_F(HostFilesTest, WhatWasRemovedDuringARenderIsNamed)
{
  const std::string longInput = folder.File("long.wav"), sub = folder.File("sub"), moved = folder.File("moved");
  ASSERT_TRUE(WriteWav(longInput, TestSignal(1, 960000), 48000));
  enum Change { kFolderRemoved, kTemporaryRemoved, kFolderRenamed };
  const struct
  {
    const char* what;
    Change change;
    std::string message;
  } cases[] = {
      {"the folder", kFolderRemoved, "its folder @ no longer exists (removed or renamed while the file was written)"},
      {"the temporary file", kTemporaryRemoved, "the file it was written to first, @/.out.wav."},
      {"the folder renamed", kFolderRenamed,
       "its folder @ no longer exists (removed or renamed while the file was written)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    ASSERT_TRUE(std::filesystem::copy_file(output, sub + "/out.wav"));  // the file there before
    const auto before = FolderContents(sub);
    std::string message = c.message;
    message.replace(message.find('@'), 1, std::filesystem::canonical(sub).string());
    const RunningProgram running = StartProgram(
        BRELVO_HOST_PROGRAM, {"--module", TEST_MODULE_PATH, "render", longInput, sub + "/out.wav", "--block", "1"});
    EXPECT_TRUE(WaitForTemporary(running.pid, sub));
    if (c.change == kFolderRemoved)
      std::filesystem::remove_all(sub);
    else if (c.change == kFolderRenamed)
      std::filesystem::rename(sub, moved);
    else
      for (const auto& entry : FolderContents(sub))
        if (entry.first != "out.wav") std::filesystem::remove(sub + "/" + entry.first);
    const ProgramRun run = FinishProgram(running);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + sub + "/out.wav: " + message), std::string::npos) << run.err;
    if (c.change != kFolderRemoved) {
      EXPECT_EQ(FolderContents(c.change == kFolderRenamed ? moved : sub), before);
    }
    std::filesystem::remove_all(sub);
    std::filesystem::remove_all(moved);
  }
}

// A signal that comes just as the temporary file is made, before the program could have noted it
// for its handler, still leaves no file: the program is followed from one system call to the next
// and gets the signal as the call that made the file returns.
TEST_F(HostFilesTest, ASignalAsTheTemporaryFileIsMadeLeavesNoFile)
{
  const auto before = FolderContents(folder.mPath);
  ProgramSetup setup;
  setup.traced = true;
  const RunningProgram running =
      StartProgram(BRELVO_HOST_PROGRAM, {"--module", TEST_MODULE_PATH, "render", input, output}, setup);
  EXPECT_TRUE(SignalAsTemporaryIsMade(running.pid, folder.mPath, SIGTERM));
  const ProgramRun run = FinishProgram(running);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_EQ(FolderContents(folder.mPath), before);
}

TEST_F(HostFilesTest, ReplacedFilesKeepTheirModeAndLinks)
{
  ASSERT_EQ(chmod(output.c_str(), 0640), 0);
  ASSERT_EQ(symlink(output.c_str(), folder.File("out-symlink.wav").c_str()), 0);
  ASSERT_EQ(RunHost({"render", input, folder.File("out-symlink.wav"), "--set", "Gain=6.0206"}).status, 0);
  struct stat info;
  ASSERT_EQ(lstat(folder.File("out-symlink.wav").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));  // written through the link
  ASSERT_EQ(stat(output.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  const Planar rendered = ReadWav(output), source = TestSignal(2, 3000);
  ASSERT_EQ(rendered.size(), 2u);
  EXPECT_NEAR(rendered[0][100], 2.0f * source[0][100], 1e-6);
}

TEST_F(HostFilesTest, StateFilesAreReadWithinTheChunkBound)
{
  // The most a state can be: the framework's markup bound after the document's 4-byte length.
  const long long mostBytes = 4 + (long long)StateMarkupLimits::kMaxBytes;
  const std::string tooLong =
      "it holds more than " + std::to_string(mostBytes) + " bytes, the most a plug-in state can be";
  const std::string big = folder.File("big.state"), huge = folder.File("huge.state");
  const std::string gibibyte = folder.File("gibibyte.state"), over = folder.File("over.state");
  const std::string most = folder.File("most.state");
  // Sparse files: their size is set, nothing is written.
  const std::pair<std::string, long long> sizes[] = {
      {big, 1LL << 31}, {huge, (1LL << 32) + 7}, {gibibyte, 1LL << 30}, {over, mostBytes + 1}, {most, mostBytes}};
  for (const auto& file : sizes) {
    WriteBytes(file.first, "");
    ASSERT_EQ(truncate(file.first.c_str(), file.second), 0);
  }
  const struct
  {
    std::vector<std::string> options;
    int status;
    std::string message;
  } cases[] = {
      {{"--state-in", folder.mPath}, 1, "cannot read the state from " + folder.mPath + ": it is a folder"},
      {{"--state-in", big}, 1, tooLong},
      {{"--state-in", huge}, 1, tooLong},
      {{"--state-in", gibibyte}, 1, tooLong},  // refused unread
      {{"--state-in", over}, 1, tooLong},
      {{"--state-in", most}, 1, "the effect refused the state in " + most},
      {{"--state-in", "/dev/zero"}, 1, "it is not a regular file"},
      {{"--state-in", ""}, 2, "--state-in needs a value"},
      {{"--state-out", ""}, 2, "--state-out needs a value"},
      {{"--state-in="}, 2, "--state-in needs a value"},
      {{"--state-out", folder.mPath}, 1, "cannot write " + folder.mPath + ": it is a folder"},
      {{"--state-out", folder.File("no/such/folder")}, 1, "does not exist"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", input, folder.File("new.wav")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : ""));
    const ProgramRun run = RunHost(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.File("new.wav")));
  }
}

}  // namespace
