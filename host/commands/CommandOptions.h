// The command line of brelvo-host: one table of its options says what each is called, what value
// it takes, which commands take it and how the help text describes it; parsing, the per-command
// check and the help text all read that table.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// The commands, as a set an option is taken by.
enum CommandSet : unsigned {
  kDescribeCommand = 1u << 0,
  kRenderCommand = 1u << 1,
  kMeasureCommand = 1u << 2,
  kGuiCommand = 1u << 3,
  kEveryCommand = kDescribeCommand | kRenderCommand | kMeasureCommand | kGuiCommand,
};

struct OptionSpec;

// What the command line asks for.
struct CommandOptions
{
  static constexpr int kDefaultBlock = 1024;
  static constexpr int kMaxBlock = 1 << 20;

  std::string command;
  std::vector<std::string> positional;
  std::string module;
  int block = kDefaultBlock;
  std::vector<std::string> sets;
  bool bypass = false;
  bool playing = true;
  double tempo = 120.0;
  std::string stateIn, stateOut;
  bool offline = false;
  std::string scale;
  double seconds = 0.0;
  bool json = false;
  std::string snapshot;
  bool help = false;
  std::vector<const OptionSpec*> given;  // options given, in order, for the per-command check
};

// A command: its name, how the help text shows and describes it, its member of CommandSet, the
// files it takes and what it does.
struct CommandSpec
{
  const char* name;
  const char* synopsis;  // "render IN.wav OUT.wav"
  const char* description;
  unsigned member;
  // False with a message when the files named on the command line are not the ones it takes.
  bool (*checkFiles)(const CommandOptions& options, std::string* error);
  // Returns the exit status.
  int (*run)(const CommandOptions& options, std::ostream& out, std::ostream& err);
};

// Reads the command line into options; false with a message for anything wrong.
bool ParseCommandLine(const std::vector<std::string>& args, CommandOptions* options, std::string* error);

// False with a message when an option given is not one the command takes.
bool CheckOptionsApply(const CommandOptions& options, const CommandSpec& command, std::string* error);

// One entry of the help text: the label in a column of its own, then the description, whose
// further lines ("\n") line up under its first.
std::string HelpEntry(const std::string& label, const std::string& description);

// The options part of the help text, every option in the table's order.
std::string OptionsHelp();
