// Runs the real harness program in a child process, as a user's shell would.
#pragma once

#include <fcntl.h>
#include <signal.h>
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
  unsigned timeoutSeconds = 120;                                 // the program is ended after this
};

inline std::string ReadTextFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const ProgramSetup& setup = ProgramSetup())
{
  char outPath[] = "/tmp/brelvo-run-out-XXXXXX", errPath[] = "/tmp/brelvo-run-err-XXXXXX";
  const int outFile = mkstemp(outPath), errFile = mkstemp(errPath);
  ProgramRun run;
  if (outFile < 0 || errFile < 0) return run;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    dup2(outFile, 1);
    dup2(errFile, 2);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, 0);
    for (const auto& variable : setup.environment) setenv(variable.first.c_str(), variable.second.c_str(), 1);
    if (setup.fileSizeLimit >= 0) {
      // A write past the limit then fails with an error instead of ending the program.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {rlim_t(setup.fileSizeLimit), rlim_t(setup.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    alarm(setup.timeoutSeconds);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child)
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(outFile);
  close(errFile);
  run.out = ReadTextFile(outPath);
  run.err = ReadTextFile(errPath);
  unlink(outPath);
  unlink(errPath);
  return run;
}
