// Runs the real harness program in a child process, as a user's shell would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

struct ProgramRun
{
  int status = -1;  // the exit status, or 128 + the signal that ended the program
  std::string out, err;
};

struct ProgramSetup
{
  std::vector<std::pair<std::string, std::string>> environment;  // variables to set
  long long fileSizeLimit = -1;                                  // bytes; writes past it fail as a full disk would
  bool fileSizeSignal = false;    // at the limit the program gets SIGXFSZ instead, as under a shell's ulimit
  bool coreFile = true;           // false: a signal that dumps core leaves no core file
  bool errToClosedPipe = false;   // the error output goes to a pipe nobody reads (its output is lost)
  bool outToClosedPipe = false;   // so does the standard output
  bool outToFullDisk = false;     // the standard output is /dev/full: every write fails as on a full disk
  bool errToOut = false;          // the error output goes where the standard output does (2>&1)
  int input = -1;                 // the standard input: this descriptor (a pipe's end), -1 for /dev/null
  std::vector<int> closed;        // standard descriptors closed at the start, as a shell's 2>&-
  bool traced = false;            // the program stops at its start for the test to trace it (ptrace)
  std::string folder;             // the working folder; empty: the test's own
  unsigned timeoutSeconds = 600;  // the program is ended after this: a guard against a hang
};

// A program started in the background: its process and where its output goes.
struct RunningProgram
{
  pid_t pid = -1;
  std::string outPath, errPath;
};

inline std::string ReadTextFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                                   const ProgramSetup& setup = ProgramSetup())
{
  char outPath[] = "/tmp/brelvo-run-out-XXXXXX", errPath[] = "/tmp/brelvo-run-err-XXXXXX";
  const int outFile = mkstemp(outPath), errFile = mkstemp(errPath);
  RunningProgram running;
  if (outFile < 0 || errFile < 0) return running;
  running.outPath = outPath;
  running.errPath = errPath;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  running.pid = fork();
  if (running.pid == 0) {
    dup2(outFile, 1);
    dup2(errFile, 2);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(setup.input >= 0 ? setup.input : nothing, 0);
    for (const auto& variable : setup.environment) setenv(variable.first.c_str(), variable.second.c_str(), 1);
    if (!setup.folder.empty() && chdir(setup.folder.c_str()) != 0) _exit(126);
    if (setup.fileSizeLimit >= 0 || !setup.coreFile) {
      const rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
    }
    if (setup.fileSizeLimit >= 0) {
      // A write past the limit then fails with an error instead of ending the program, unless the
      // signal is asked for (without a core file).
      signal(SIGXFSZ, setup.fileSizeSignal ? SIG_DFL : SIG_IGN);
      const rlimit limit = {rlim_t(setup.fileSizeLimit), rlim_t(setup.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int full = setup.outToFullDisk ? open("/dev/full", O_WRONLY) : -1;
    if (full >= 0) dup2(full, 1);
    int closedPipe[2];
    if ((setup.errToClosedPipe || setup.outToClosedPipe) && pipe(closedPipe) == 0) {
      if (setup.errToClosedPipe) dup2(closedPipe[1], 2);
      if (setup.outToClosedPipe) dup2(closedPipe[1], 1);
      close(closedPipe[0]);
      close(closedPipe[1]);
    }
    if (setup.errToOut) dup2(1, 2);
    for (int descriptor : setup.closed) close(descriptor);
    alarm(setup.timeoutSeconds);
    if (setup.traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(outFile);
  close(errFile);
  return running;
}

// Waits for a program started in the background (its own alarm ends it at its time limit).
inline ProgramRun FinishProgram(const RunningProgram& running)
{
  ProgramRun run;
  int status = 0;
  if (running.pid > 0 && waitpid(running.pid, &status, 0) == running.pid)
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (running.outPath.empty()) return run;
  run.out = ReadTextFile(running.outPath);
  run.err = ReadTextFile(running.errPath);
  if (run.status == 128 + SIGALRM) run.err += "\n(the test ended the program at its time limit)";
  unlink(running.outPath.c_str());
  unlink(running.errPath.c_str());
  return run;
}

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const ProgramSetup& setup = ProgramSetup())
{
  return FinishProgram(StartProgram(program, args, setup));
}
