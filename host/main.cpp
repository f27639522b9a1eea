// brelvo-host: the harness host program.
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "host/CommandSetup.h"
#include "host/DescriptorOutput.h"
#include "host/HostCommands.h"
#include "host/SignalCleanup.h"

int main(int argc, char** argv)
{
  SignalCleanup::Install();
  DescriptorOutput output(STDOUT_FILENO);
  std::ostream out(&output);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = RunBrelvoHost(args, BRELVO_DEFAULT_MODULE, out, std::cerr);
  // What could not be printed is a failure, as for the system's own tools.
  const int error = output.Finish();
  if (error == 0) return status;
  std::cerr << "brelvo-host: cannot write the standard output: " << std::strerror(error) << "\n";
  return status == kExitOK ? kExitFailure : status;
}
