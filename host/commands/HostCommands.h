// The commands of the harness program brelvo-host.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs brelvo-host with its arguments (without the program name); returns the exit status.
// defaultModule is the module path used without --module.
int RunBrelvoHost(const std::vector<std::string>& args, const std::string& defaultModule, std::ostream& out,
                  std::ostream& err);
