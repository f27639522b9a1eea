/*
 * Runs a brelvo-host command line. It parses the options, answers --help, finds the named command
 * in a fixed table, checks the options and files against that command, and then hands over to it.
 * Each failure before the run writes a message and returns the usage status.
 */
#include "host/commands/HostCommands.h"

#include "host/commands/CommandOptions.h"
#include "host/commands/CommandSetup.h"
#include "host/commands/DescribeCommand.h"
#include "host/commands/GuiCommand.h"
#include "host/commands/MeasureCommand.h"
#include "host/commands/RenderCommand.h"
#include "host/output/HostText.h"

namespace {

// This order is both the order of the help listing and the order FindCommand searches.
const CommandSpec* const kCommands[] = {&kDescribe, &kRender, &kMeasure, &kGui};

const CommandSpec* FindCommand(const std::string& name)
{
  // An exact, case-sensitive match on the name; null when no command has it.
  for (const CommandSpec* command : kCommands)
    if (name == command->name) return command;
  return nullptr;
}

std::string UsageText()
{
  std::string text = "Usage: brelvo-host [--module PATH] COMMAND [OPTIONS]\n"
                     "\n"
                     "A small AAX host: loads the plug-in module through its entry points and runs it.\n"
                     "\n"
                     "Commands:\n";
  // Each command contributes its own synopsis and description.
  for (const CommandSpec* command : kCommands) text += HelpEntry(command->synopsis, command->description);
  return text + "\nOptions:\n" + OptionsHelp() +
         "\nExit status: 0 on success, 1 when the work failed, 2 for a wrong command line.\n";
}

}  // namespace

int RunBrelvoHost(const std::vector<std::string>& args, const std::string& defaultModule, std::ostream& out,
                  std::ostream& err)
{
  CommandOptions options;
  options.module = defaultModule;
  std::string error;
  if (!ParseCommandLine(args, &options, &error)) {
    err << "brelvo-host: " << PrintableText(error) << "\n(brelvo-host --help shows the usage)\n";
    return kExitUsage;
  }
  // Checked before the command, so --help works alone and ignores any command given with it.
  if (options.help) {
    out << UsageText();
    return kExitOK;
  }
  if (options.command.empty()) {
    err << "brelvo-host: no command given\n" << UsageText();
    return kExitUsage;
  }
  const CommandSpec* command = FindCommand(options.command);
  if (!command) {
    err << "brelvo-host: " << PrintableText("unknown command " + Quoted(options.command))
        << "\n(brelvo-host --help shows the usage)\n";
    return kExitUsage;
  }
  // The option check runs first, and if it fails the file check is skipped, so error holds the
  // reason from whichever check failed.
  if (!CheckOptionsApply(options, *command, &error) || !command->checkFiles(options, &error)) {
    err << "brelvo-host: " << PrintableText(error) << "\n";
    return kExitUsage;
  }
  return command->run(options, out, err);
}
