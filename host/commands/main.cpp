// brelvo-host: the harness host program.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "host/commands/CommandSetup.h"
#include "host/commands/HostCommands.h"
#include "host/output/DescriptorOutput.h"
#include "host/output/SignalCleanup.h"

namespace {

// A standard descriptor closed at the start (2>&-) would be taken by the next file opened, the
// display's connection or an audio file, and what is printed to it written there: each one closed
// gets /dev/null instead, before anything else opens a file.
void OpenClosedStandardDescriptors()
{
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    // Those before it are open, so open gives this one, the lowest free.
    if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  OpenClosedStandardDescriptors();
  SignalCleanup::Install();
  DescriptorOutput output(STDOUT_FILENO);
  std::ostream out(&output);
  // A message comes after what was printed before it, also where both go to one place (2>&1).
  std::cerr.tie(&out);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = RunBrelvoHost(args, BRELVO_DEFAULT_MODULE, out, std::cerr);
  // What could not be printed is a failure, as for the system's own tools.
  const int error = output.Finish();
  std::cerr.tie(nullptr);
  if (error == 0) return status;
  std::cerr << "brelvo-host: cannot write the standard output: " << std::strerror(error) << "\n";
  return status == kExitOK ? kExitFailure : status;
}
