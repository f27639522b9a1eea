/*
 * Parses the command line against one table of options and builds its help text from the same
 * table. ParseCommandLine walks the arguments: the first that is not an option is the command,
 * later ones are positional, and each option is looked up, has its value taken from "=value" or
 * the next argument, and is stored through StoreOption. It also records every option given, in
 * order, so that CheckOptionsApply can later refuse those the chosen command does not take.
 * OptionsHelp formats every table entry with HelpEntry.
 */
#include "host/commands/CommandOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "host/output/HostText.h"

// One option: its name, the value it takes (as the help text names it; null for a switch), the
// commands that take it, its description in the help text, and where it is stored: a switch in a
// flag, a value kept as given in a text, any other value by a function that checks it.
struct OptionSpec
{
  const char* name;
  const char* value;
  unsigned commands;
  const char* description;
  // Every table entry is made by Switch, Text or Checked, each of which sets exactly one of flag,
  // text and store.
  bool CommandOptions::*flag;
  std::string CommandOptions::*text;
  bool (*store)(const std::string& value, CommandOptions* options, std::string* error);
};

namespace {

bool ParseInt(const std::string& text, int low, int high, int* value)
{
  char* end = nullptr;
  // strtol sets errno only on overflow, so it is cleared first or an earlier error would refuse a
  // good number.
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  // The empty check is needed because strtol on "" gives 0 with end already at the terminator. The
  // range is checked on the long, so the cast to int always fits.
  if (text.empty() || *end != '\0' || errno != 0 || number < low || number > high) return false;
  *value = int(number);
  return true;
}

bool ParseDouble(const std::string& text, double low, double high, double* value)
{
  std::istringstream stream(text);
  // The classic locale keeps "." as the decimal point whatever the global locale is.
  stream.imbue(std::locale::classic());
  double number = 0.0;
  // peek() not at EOF means text followed the number, as in "120bpm". On any refusal *value is
  // left untouched.
  if (!(stream >> number) || stream.peek() != EOF || !std::isfinite(number) || number < low || number > high)
    return false;
  *value = number;
  return true;
}

bool StoreBlock(const std::string& value, CommandOptions* options, std::string* error)
{
  // On failure block keeps its default of 1024, because ParseInt writes only when it accepts.
  if (ParseInt(value, 1, CommandOptions::kMaxBlock, &options->block)) return true;
  *error =
      "--block needs a whole number from 1 to " + std::to_string(CommandOptions::kMaxBlock) + ", not " + Quoted(value);
  return false;
}

bool StoreTransport(const std::string& value, CommandOptions* options, std::string* error)
{
  if (value != "play" && value != "stop") {
    *error = "--transport is play or stop, not " + Quoted(value);
    return false;
  }
  // Only "play" and "stop" reach this line, so "stop" is the only value that clears playing.
  options->playing = value == "play";
  return true;
}

bool StoreTempo(const std::string& value, CommandOptions* options, std::string* error)
{
  if (ParseDouble(value, 1.0, 999.0, &options->tempo)) return true;
  *error = "--tempo needs beats per minute from 1 to 999, not " + Quoted(value);
  return false;
}

// The scale is kept as given: the editor's "GUI Scale" parameter reads it as a user would type it.
bool StoreScale(const std::string& value, CommandOptions* options, std::string* error)
{
  double scale = 0.0;
  if (!ParseDouble(value, 0.5, 3.0, &scale)) {
    *error = "--scale needs a GUI scale from 0.5 to 3, not " + Quoted(value);
    return false;
  }
  // The checked number is dropped and the text is kept, so "1.50" stays "1.50".
  options->scale = value;
  return true;
}

bool StoreSeconds(const std::string& value, CommandOptions* options, std::string* error)
{
  // The bounds are 0.001 to 1e6 seconds, so "0" and "0.0001" are both refused.
  if (ParseDouble(value, 0.001, 1e6, &options->seconds)) return true;
  *error = "--seconds needs a time in seconds above 0, not " + Quoted(value);
  return false;
}

bool StoreSet(const std::string& value, CommandOptions* options, std::string*)
{
  // Any text is accepted here. Each repeat of --set appends one entry, keeping the command line's
  // order.
  options->sets.push_back(value);
  return true;
}

constexpr OptionSpec Switch(const char* name, unsigned commands, bool CommandOptions::*flag, const char* description)
{
  // A null value marks a switch: ParseOption refuses "=value" for it and takes no next argument.
  return {name, nullptr, commands, description, flag, nullptr, nullptr};
}

constexpr OptionSpec Text(const char* name, const char* value, unsigned commands, std::string CommandOptions::*text,
                          const char* description)
{
  return {name, value, commands, description, nullptr, text, nullptr};
}

constexpr OptionSpec Checked(const char* name, const char* value, unsigned commands,
                             bool (*store)(const std::string&, CommandOptions*, std::string*), const char* description)
{
  return {name, value, commands, description, nullptr, nullptr, store};
}

// A bit set over CommandSet. An option applies to a command when its commands share that command's
// bit.
constexpr unsigned kPlayingCommands = kRenderCommand | kMeasureCommand | kGuiCommand;

// Table order is both the help order and the order FindOption searches in.
const OptionSpec kOptions[] = {
    Text("--module", "PATH", kEveryCommand, &CommandOptions::module,
         "the module (.so) file to load (a name without a folder is one in the\n"
         "current folder); default: the Brelvo module of this build"),
    Checked("--block", "N", kPlayingCommands, StoreBlock, "frames per render call (1 to 1048576, default 1024)"),
    Checked("--set", "\"Name=value\"", kPlayingCommands, StoreSet,
            "set a parameter by its name to a display text or a number in its\n"
            "unit, before rendering; may be repeated. A list parameter takes one\n"
            "of its choices as shown (the case counts) or by number: where the\n"
            "choices show no numbers, a whole number counted from 0 (\"Type=EBU\"\n"
            "or \"Type=1\"); where they do, the number a choice shows\n"
            "(\"EBU Channel Config=4\" sets \"4.0\")"),
    Switch("--bypass", kRenderCommand | kGuiCommand, &CommandOptions::bypass, "switch \"Master Bypass\" on"),
    Checked("--transport", "play|stop", kPlayingCommands, StoreTransport,
            "the host transport while rendering (default play)"),
    Checked("--tempo", "BPM", kPlayingCommands, StoreTempo, "the host tempo (default 120)"),
    Text("--state-in", "FILE", kPlayingCommands, &CommandOptions::stateIn,
         "restore the plug-in state (chunk data, as --state-out saves it) before rendering"),
    Text("--state-out", "FILE", kRenderCommand, &CommandOptions::stateOut,
         "save the plug-in state (chunk data) after rendering"),
    Switch("--offline", kRenderCommand, &CommandOptions::offline, "tell the effect that it renders offline"),
    Checked("--scale", "S", kGuiCommand, StoreScale, "gui: set \"GUI Scale\" (0.5 to 3) before the editor opens"),
    Checked("--seconds", "N", kGuiCommand, StoreSeconds, "gui: close the window after N seconds"),
    Switch("--json", kMeasureCommand, &CommandOptions::json,
           "measure: print one JSON object: \"readouts\", caption to the text and\n"
           "unit shown, and \"outputs\", parameter name to value in its unit"),
    Text("--snapshot", "FILE.png", kMeasureCommand, &CommandOptions::snapshot,
         "measure: write the editor's window as it is on screen at the end"),
    Switch("--help", kEveryCommand, &CommandOptions::help, "show this text"),
};

// Stores the value of an option (empty for a switch); false with a message when it is wrong.
bool StoreOption(const OptionSpec& option, const std::string& value, CommandOptions* options, std::string* error)
{
  // The tests follow the table's invariant that exactly one member is set, so store is non-null
  // whenever flag and text are both null.
  if (option.flag) {
    options->*option.flag = true;
    return true;
  }
  if (option.text) {
    options->*option.text = value;
    return true;
  }
  return option.store(value, options, error);
}

const OptionSpec* FindOption(const std::string& name)
{
  // Names must match whole and exactly. Any "=value" has already been cut off by ParseOption.
  for (const OptionSpec& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// Arguments that look like options of other programs; false with a message for one.
bool RefuseForeignForm(const std::string& arg, std::string* error)
{
  // "--" and "-" are caught by exact match first. The third test then catches single-dash forms
  // such as "-h" or "-block".
  if (arg == "--")
    *error = "\"--\" is not an option of brelvo-host; a file whose name starts with \"-\" can be named ./NAME";
  else if (arg == "-")
    *error = "\"-\" (standard input or output) is not supported: name a file";
  else if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-')
    *error = "unknown option " + Quoted(arg) + " (options are long, like --help)";
  else
    return true;
  return false;
}

// The option at args[*at] ("--name", "--name=value" or "--name value", which moves *at past the
// value): looked up in the table, its value checked and stored.
bool ParseOption(const std::vector<std::string>& args, size_t* at, CommandOptions* options, std::string* error)
{
  // The split is at the first "=", so "--set=Gain=3" gives the name "--set" and the value
  // "Gain=3".
  std::string name = args[*at], value;
  const size_t equals = name.find('=');
  const bool hasValue = equals != std::string::npos;
  if (hasValue) {
    value = name.substr(equals + 1);
    name = name.substr(0, equals);
  }
  const OptionSpec* option = FindOption(name);
  if (!option) {
    *error = "unknown option " + Quoted(name);
    return false;
  }
  if (!option->value && hasValue) {
    *error = name + " takes no value";
    return false;
  }
  if (option->value && !hasValue) {
    // The next argument is taken as the value even when it looks like an option. For example,
    // "--block --tempo" passes "--tempo" to StoreBlock, which refuses it.
    if (*at + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    // The pre-increment moves the caller's index past the value, so the loop in ParseCommandLine
    // does not read it again.
    value = args[++*at];
  }
  // This catches "--module=" and an empty next argument alike.
  if (option->value && value.empty()) {
    *error = name + " needs a value, not an empty one";
    return false;
  }
  // The option is recorded before storing, but a failed store ends the parse anyway.
  options->given.push_back(option);
  return StoreOption(*option, value, options, error);
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandOptions* options, std::string* error)
{
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!RefuseForeignForm(arg, error)) return false;
    // Anything not starting with "--" is a command or a positional argument. The first such
    // argument is the command, even when options come before it.
    const bool isOption = arg.size() > 2 && arg.compare(0, 2, "--") == 0;
    if (isOption) {
      if (!ParseOption(args, &i, options, error)) return false;
    } else if (options->command.empty()) {
      options->command = arg;
    } else {
      options->positional.push_back(arg);
    }
  }
  return true;
}

bool CheckOptionsApply(const CommandOptions& options, const CommandSpec& command, std::string* error)
{
  for (const OptionSpec* option : options.given) {
    // An option is refused on the first command whose bit it lacks, and the error names only that
    // first option.
    if (option->commands & command.member) continue;
    *error = std::string(option->name) + " does not apply to " + command.name;
    return false;
  }
  return true;
}

std::string HelpEntry(const std::string& label, const std::string& description)
{
  // The label is padded out to column 25, or given one space when it already reaches it. For
  // example, "  --block N" is 11 characters, so 14 spaces follow it.
  constexpr size_t kDescriptionColumn = 25;
  std::string text = "  " + label;
  text.append(text.size() < kDescriptionColumn ? kDescriptionColumn - text.size() : 1, ' ');
  for (const char c : description) {
    text += c;
    // After each newline in the description, 25 spaces line the next line up under the first.
    if (c == '\n') text.append(kDescriptionColumn, ' ');
  }
  return text + "\n";
}

std::string OptionsHelp()
{
  std::string text;
  for (const OptionSpec& option : kOptions)
    text += HelpEntry(option.value ? std::string(option.name) + " " + option.value : option.name, option.description);
  return text;
}
