// brelvo-host: the harness host program.
#include <iostream>

#include "host/HostCommands.h"
#include "host/SignalCleanup.h"

int main(int argc, char** argv)
{
  SignalCleanup::Install();
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunBrelvoHost(args, BRELVO_DEFAULT_MODULE, std::cout, std::cerr);
}
