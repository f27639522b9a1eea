/*
 * Runs the harness's command line: RunBrelvoHost parses the arguments into Options, answers
 * --help, checks that every option given belongs to the command, and dispatches to Describe,
 * Render, Measure or Gui, whose return value becomes the exit status. Render, and Measure for its
 * snapshot, first identify each file they will read or write by what it is on disk, so that
 * nothing written can be something read. The commands then share one path: load the module, pick
 * the component whose input channel count matches the audio, create an instance at the audio's
 * sample rate, and apply the state, --set and --bypass through ApplySettings. Render streams
 * blocks from AudioInputFile through the instance into AudioOutputFile. Measure and Gui play a
 * PlaySource through HostPlayer with the editor open, and Measure then reads the editor's readouts
 * and the output parameters.
 */
#include "host/HostCommands.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>
#include <thread>

#include "host/HostAudioFile.h"
#include "host/HostEditorWindow.h"
#include "host/HostFiles.h"
#include "host/HostInstance.h"
#include "host/HostModule.h"
#include "host/HostPlayer.h"
#include "host/HostText.h"
#include "host/MeasureProgramme.h"
#include "host/VirtualDisplay.h"
#include "plug/StateMarkup.h"

#include "engine/levels/SampleRateRange.h"

namespace {

// The three exit statuses the usage text promises. RunBrelvoHost also returns the usage status for
// an unknown command, because its status starts out as kExitUsage.
constexpr int kExitOK = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kDefaultBlock = 1024;
// 2^20 = 1048576 frames, the top of --block's range. The block sizes every buffer of Render: a
// stereo block at this size is 2 × 1048576 floats, 8 MiB, for each of the in, out and interleaved
// buffers.
constexpr int kMaxBlock = 1 << 20;

// Printed to out on --help, and to err after "no command given".
const char* kUsage =
    "Usage: brelvo-host [--module PATH] COMMAND [OPTIONS]\n"
    "\n"
    "A small AAX host: loads the plug-in module through its entry points and runs it.\n"
    "\n"
    "Commands:\n"
    "  describe               the effect, its components (stem formats, IDs, properties) and\n"
    "                         every host parameter with its range, steps and display\n"
    "  render IN.wav OUT.wav  render an audio file through the effect in host-sized blocks;\n"
    "                         the output is a 32-bit float WAV file with the effect's output channels\n"
    "                         (RF64 past 4 GiB); it replaces OUT.wav only once complete\n"
    "  measure [IN.wav]       render the file, or the built-in programme (20 s stereo at 48 kHz), with\n"
    "                         the editor open, as a host does, and print the current mode's readouts\n"
    "                         as the editor shows them and the \"OUT:\" parameters as the host sees\n"
    "                         them; without a display it starts a virtual one (Xvfb)\n"
    "  gui [IN.wav]           open the editor in a window and play the file, or the built-in\n"
    "                         programme, through the effect in real time, looping, until the window\n"
    "                         is closed\n"
    "\n"
    "Options:\n"
    "  --module PATH          the module (.so) file to load (a name without a folder is one in the\n"
    "                         current folder); default: the Brelvo module of this build\n"
    "  --block N              frames per render call (1 to 1048576, default 1024)\n"
    "  --set \"Name=value\"     set a parameter by its name to a display text or a number in its\n"
    "                         unit, before rendering; may be repeated. A list parameter (one with\n"
    "                         words among its choices) takes one of its choices as shown (the case\n"
    "                         counts) or the choice's number, a whole number counted from 0:\n"
    "                         \"Type=EBU\" or \"Type=1\"\n"
    "  --bypass               switch \"Master Bypass\" on\n"
    "  --transport play|stop  the host transport while rendering (default play)\n"
    "  --tempo BPM            the host tempo (default 120)\n"
    "  --state-in FILE        restore the plug-in state (chunk data, as --state-out saves it) before rendering\n"
    "  --state-out FILE       save the plug-in state (chunk data) after rendering\n"
    "  --offline              tell the effect that it renders offline\n"
    "  --scale S              gui: set \"GUI Scale\" (0.5 to 3) before the editor opens\n"
    "  --seconds N            gui: close the window after N seconds\n"
    "  --json                 measure: print one JSON object: \"readouts\", caption to the text and\n"
    "                         unit shown, and \"outputs\", parameter name to value in its unit\n"
    "  --snapshot FILE.png    measure: write the editor's window as it is on screen at the end\n"
    "  --help                 show this text\n"
    "\n"
    "Exit status: 0 on success, 1 when the work failed, 2 for a wrong command line.\n";

// Filled by ParseArguments. The values here are what a command sees for any option not given: a
// block of 1024 frames, transport playing, tempo 120, no timer.
struct Options
{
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
  // Kept as the text given once ParseDouble has checked it from 0.5 to 3, because MakeInstance
  // hands it on as "GUI Scale=<text>" to the same assignment parser that --set uses.
  std::string scale;
  // 0 means the gui window stays open until it is closed; ParseArguments only ever stores values
  // from 0.001 up.
  double seconds = 0.0;
  bool json = false;
  std::string snapshot;
  bool help = false;
  // Each option's name, without its value, once for each time it is given. CheckOptionsFor walks
  // this list after parsing, so options may come before the command word.
  std::vector<std::string> given;  // options given, for the per-command check
};

// Reads a base-10 whole number in low..high. The whole text must be used: "12x" stops strtol at x
// and fails the *end check, and an empty text is refused because strtol would read it as 0. *value
// changes only on success.
bool ParseInt(const std::string& text, int low, int high, int* value)
{
  char* end = nullptr;
  // strtol sets errno only on failure, so errno is cleared first: a stale ERANGE left over from
  // earlier would otherwise refuse a good number.
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || number < low || number > high) return false;
  *value = int(number);
  return true;
}

// The classic locale keeps '.' as the decimal point whatever the process locale is. peek() == EOF
// requires the number to be the whole text, so "1.5 " fails on its trailing space. Non-finite
// values are refused before the range check.
bool ParseDouble(const std::string& text, double low, double high, double* value)
{
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  double number = 0.0;
  if (!(stream >> number) || stream.peek() != EOF || !std::isfinite(number) || number < low || number > high)
    return false;
  *value = number;
  return true;
}

// Reads the command line into options; false with a message for anything wrong.
bool ParseArguments(const std::vector<std::string>& args, Options* options, std::string* error)
{
  // Options and words may be mixed in any order. The first word that is not an option becomes the
  // command and every later one a positional: "--block 512 render a.wav b.wav" gives the command
  // render and the positionals a.wav and b.wav.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i], value;
    if (arg == "--") {
      *error = "\"--\" is not an option of brelvo-host; a file whose name starts with \"-\" can be named ./NAME";
      return false;
    }
    if (arg == "-") {
      *error = "\"-\" (standard input or output) is not supported: name a file";
      return false;
    }
    // A single dash followed by more text, such as -h, is refused here rather than taken as a file
    // or a command; a lone "-" was refused just above.
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      *error = "unknown option " + Quoted(arg) + " (options are long, like --help)";
      return false;
    }
    // Exactly "--" was refused above, so anything longer that starts with "--" is an option. Every
    // other word, "./-name" included, is the command or a positional.
    const bool isOption = arg.size() > 2 && arg.compare(0, 2, "--") == 0;
    if (!isOption) {
      if (options->command.empty())
        options->command = arg;
      else
        options->positional.push_back(arg);
      continue;
    }
    // Both "--name=value" and "--name value" are accepted. The split is at the first '=', so
    // "--set=Gain=3" gives the option --set and the value "Gain=3".
    const size_t equals = arg.find('=');
    bool hasValue = false;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    static const char* kWithValue[] = {"--module",   "--block",     "--set",   "--transport", "--tempo",
                                       "--state-in", "--state-out", "--scale", "--seconds",   "--snapshot"};
    static const char* kFlags[] = {"--bypass", "--offline", "--json", "--help"};
    // A name found in neither table is unknown. No name is in both tables, so at most one of these
    // two is true.
    const bool takesValue = std::find(std::begin(kWithValue), std::end(kWithValue), arg) != std::end(kWithValue);
    const bool isFlag = std::find(std::begin(kFlags), std::end(kFlags), arg) != std::end(kFlags);
    if (!takesValue && !isFlag) {
      *error = "unknown option " + Quoted(arg);
      return false;
    }
    if (isFlag && hasValue) {
      *error = arg + " takes no value";
      return false;
    }
    // The value is then the next argument, taken whole even when it starts with "-" (as in --set
    // -x), and the loop index steps past it.
    if (takesValue && !hasValue) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      value = args[++i];
    }
    // Both forms can give an empty value ("--module=" or --module ""); it is refused here for
    // every option that takes a value.
    if (takesValue && value.empty()) {
      *error = arg + " needs a value, not an empty one";
      return false;
    }
    // Recorded before the value's own check; a value that then fails that check still ends parsing
    // with an error.
    options->given.push_back(arg);
    if (arg == "--module")
      options->module = value;
    else if (arg == "--block") {
      // The range check and the conversion happen in one call: "0", "2000000" or "1k" all end here
      // with the same message.
      if (!ParseInt(value, 1, kMaxBlock, &options->block)) {
        *error = "--block needs a whole number from 1 to " + std::to_string(kMaxBlock) + ", not " + Quoted(value);
        return false;
      }
    } else if (arg == "--set")
      options->sets.push_back(value);
    else if (arg == "--transport") {
      // Only the two exact words are accepted, and the case counts; "Play" is refused.
      if (value != "play" && value != "stop") {
        *error = "--transport is play or stop, not " + Quoted(value);
        return false;
      }
      options->playing = value == "play";
    } else if (arg == "--tempo") {
      // Beats per minute from 1 to 999, fractions allowed, so 120.5 is taken as given.
      if (!ParseDouble(value, 1.0, 999.0, &options->tempo)) {
        *error = "--tempo needs beats per minute from 1 to 999, not " + Quoted(value);
        return false;
      }
    } else if (arg == "--state-in")
      options->stateIn = value;
    else if (arg == "--state-out")
      options->stateOut = value;
    else if (arg == "--bypass")
      options->bypass = true;
    else if (arg == "--offline")
      options->offline = true;
    else if (arg == "--scale") {
      double scale = 0.0;
      if (!ParseDouble(value, 0.5, 3.0, &scale)) {
        *error = "--scale needs a GUI scale from 0.5 to 3, not " + Quoted(value);
        return false;
      }
      options->scale = value;
    } else if (arg == "--seconds") {
      // The floor of 0.001 s leaves 0, the field's default, free to mean that the window stays
      // open; 1e6 s is the top.
      if (!ParseDouble(value, 0.001, 1e6, &options->seconds)) {
        *error = "--seconds needs a time in seconds above 0, not " + Quoted(value);
        return false;
      }
    } else if (arg == "--json")
      options->json = true;
    else if (arg == "--snapshot")
      options->snapshot = value;
    else if (arg == "--help")
      options->help = true;
  }
  return true;
}

// Every option given must be one the command takes.
bool CheckOptionsFor(const Options& options, const std::vector<std::string>& allowed, std::string* error)
{
  // --module and --help pass for every command: --module picks the module whichever command loads
  // it, and --help is answered before any command runs. An option given twice is simply checked
  // twice.
  for (const std::string& option : options.given) {
    if (option == "--module" || option == "--help") continue;
    if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
      *error = option + " does not apply to " + options.command;
      return false;
    }
  }
  return true;
}

// Eight upper-case hex digits after 0x, so 255 prints as 0x000000FF; the 16-byte buffer holds
// those 10 characters and the terminator.
std::string Hex(uint32_t value)
{
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

// Reads the 32-bit version as a major number in the bits above 16, then one byte each for the
// minor and patch numbers: 0x00010203 prints "1.2.3".
std::string VersionText(uint32_t version)
{
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

// The stem format's raw value together with the channel count the SDK helper derives from it, so a
// stereo format prints its hex value followed by "(2 ch)".
std::string StemText(AAX_EStemFormat format)
{
  return Hex(format) + " (" + std::to_string(AAX_StemChannelCount(format)) + " ch)";
}

// Only the properties listed here have names. Every other ID prints in Describe as the word
// "property" next to its number.
const char* PropertyName(uint32_t property)
{
  switch (property) {
  case kAAXProperty_ManufacturerID: return "manufacturer ID";
  case kAAXProperty_ProductID: return "product ID";
  case kAAXProperty_PlugInID_Native: return "native plug-in ID";
  case kAAXProperty_PlugInID_AudioSuite: return "AudioSuite plug-in ID";
  case kAAXProperty_InputStemFormat: return "input stem format";
  case kAAXProperty_OutputStemFormat: return "output stem format";
  case kAAXProperty_AlgorithmLocation: return "algorithm location";
  case kAAXProperty_CanBypass: return "can bypass";
  case kAAXProperty_SupportsSideChain: return "side chain";
  default: return "property";
  }
}

// IDs print as quoted four-character codes, stem formats as StemText does, and anything else as a
// signed number.
std::string PropertyValueText(uint32_t property, int32_t value)
{
  switch (property) {
  case kAAXProperty_ManufacturerID:
  case kAAXProperty_ProductID:
  case kAAXProperty_PlugInID_Native:
  case kAAXProperty_PlugInID_AudioSuite: return "'" + FourCCText(uint32_t(value)) + "'";
  case kAAXProperty_InputStemFormat:
  case kAAXProperty_OutputStemFormat: return StemText(AAX_EStemFormat(value));
  default: return std::to_string(value);
  }
}

// Each line starts with the field's index. A MIDI node type past the transport type prints
// "unknown" rather than indexing kNodeTypes.
std::string FieldText(const HostField& field)
{
  static const char* kNodeTypes[] = {"local input", "local output", "global", "transport"};
  std::string text = std::to_string(field.mIndex) + " ";
  switch (field.mKind) {
  case HostField::kAudioIn: return text + "audio in";
  case HostField::kAudioOut: return text + "audio out";
  case HostField::kBufferLength: return text + "buffer length";
  case HostField::kSideChainIn: return text + "side-chain in";
  case HostField::kMeters: return text + "meters (" + std::to_string(field.mMeterIDs.size()) + ")";
  case HostField::kMIDINode:
    return text + "MIDI node \"" + field.mName + "\" (" +
           (field.mNodeType <= kAAX_MIDINode_Transport ? kNodeTypes[field.mNodeType] : "unknown") + ", mask " +
           Hex(field.mOptions) + ")";
  case HostField::kPrivateData: return text + "private data (" + std::to_string(field.mSize) + " bytes)";
  }
  // Reached only for a kind the switch does not name; the line then shows the index alone.
  return text;
}

// The first component, in the effect's order, whose input stem has that many channels. It is null
// when none has, for example a 6-channel file against components for 1 and 2 channels.
const HostComponent* FindComponentForInputs(const HostEffect& effect, int inputs)
{
  for (const HostComponent* component : effect.mComponents)
    if (AAX_StemChannelCount(component->InputStemFormat()) == inputs) return component;
  return nullptr;
}

// The input channel counts of every component, in order and with repeats, such as "1, 2", or
// "none"; they go into the message shown when no component fits.
std::string DescribedInputCounts(const HostEffect& effect)
{
  std::string counts;
  for (const HostComponent* component : effect.mComponents)
    counts += (counts.empty() ? "" : ", ") + std::to_string(AAX_StemChannelCount(component->InputStemFormat()));
  return counts.empty() ? "none" : counts;
}

// Audio is played only at the rates the plug-in measures at; true (with a message) for any other.
bool RefuseSampleRate(const std::string& path, int sampleRate, std::ostream& err)
{
  // Returns true to refuse, so callers write "if (RefuseSampleRate(...)) return". The same rate
  // test applies to a file for render, measure or gui.
  if (IsSupportedSampleRate(sampleRate)) return false;
  err << "brelvo-host: " << PrintableText(path) << " has a sample rate of " << sampleRate
      << " Hz; the plug-in supports " << kLowestSampleRate << " Hz to " << kHighestSampleRate << " Hz\n";
  return true;
}

// Prints the loader's reason and leaves the exit status to the caller. Measure loads the module
// itself instead so that its message can say how to get one.
bool LoadModule(HostModule* module, const std::string& path, std::ostream& err)
{
  std::string error;
  if (module->Load(path, &error)) return true;
  err << "brelvo-host: " << PrintableText(error) << "\n";
  return false;
}

// One line per parameter with the ID padded to 15 columns. mType 0 prints as discrete and any
// other value as continuous.
void PrintParameters(const HostInstance& instance, std::ostream& out)
{
  const std::vector<HostParameterInfo> parameters = instance.ListParameters();
  out << "Parameters (" << parameters.size() << "):\n";
  for (const HostParameterInfo& p : parameters) {
    out << "  " << std::left << std::setw(15) << PrintableText(p.mID) << " \"" << PrintableText(p.mName)
        << "\": " << (p.mType == 0 ? "discrete" : "continuous") << ", " << p.mSteps << " steps, "
        << (p.mAutomatable ? "automatable" : "not automatable") << ", range " << PrintableText(p.mMinText) << " .. "
        << PrintableText(p.mMaxText) << ", default " << PrintableText(p.mDefaultText) << ", value "
        << PrintableText(p.mText) << "\n";
    // Its texts read like a button's label and lamp, so say which is which.
    if (p.mID == kAAX_ParameterID_MasterBypass)
      out << std::setw(18) << ""
          << "the host's bypass switch: off shows \"" << PrintableText(p.mMinText)
          << "\" and the effect processes; on shows \"" << PrintableText(p.mMaxText)
          << "\" and the audio passes through unchanged\n";
  }
}

// Prints what the module's description holds for every effect and component. The parameter list,
// which comes from a live instance, is printed for the single effect module.Effect() returns, made
// from its first component.
int Describe(const Options& options, std::ostream& out, std::ostream& err)
{
  HostModule module;
  if (!LoadModule(&module, options.module, err)) return kExitFailure;
  const HostCollection& collection = *module.Description();
  out << "Module: " << PrintableText(module.Path()) << " (interface version "
      << Hex(uint32_t(module.InterfaceVersion() >> 32)) << ")\n";
  for (const std::string& name : collection.mManufacturerNames) out << "Manufacturer: " << PrintableText(name) << "\n";
  for (const std::string& name : collection.mPackageNames) out << "Package: " << PrintableText(name) << "\n";
  out << "Package version: " << VersionText(collection.mPackageVersion) << " (" << Hex(collection.mPackageVersion)
      << ")\n";
  for (const HostEffect* effect : collection.mEffects) {
    out << "Effect: " << PrintableText(effect->mEffectID) << "\n";
    for (const std::string& name : effect->mNames) out << "  name: " << PrintableText(name) << "\n";
    for (uint32_t category : effect->mCategories) out << "  category: " << Hex(category) << "\n";
    out << "  creation callbacks: effect parameters "
        << (effect->Proc(kAAXProcPtr_CreateEffectParameters) ? "yes" : "no") << ", GUI "
        << (effect->Proc(kAAXProcPtr_CreateEffectGUI) ? "yes" : "no") << "\n";
    int number = 0;
    for (const HostComponent* component : effect->mComponents) {
      out << "  component " << ++number << ": input " << StemText(component->InputStemFormat()) << ", output "
          << StemText(component->OutputStemFormat()) << "\n    fields:";
      for (const HostField& field : component->mFields) out << "\n      " << PrintableText(FieldText(field));
      out << "\n    properties:";
      if (component->mProperties)
        for (const auto& entry : component->mProperties->mProperties)
          out << "\n      " << entry.first << " " << PropertyName(entry.first) << " = "
              << PrintableText(PropertyValueText(entry.first, entry.second));
      out << "\n";
    }
  }

  // The parameters need an instance, and an instance needs a component, so an effect that
  // describes none fails here with exit 1 after its description has already been printed.
  const HostEffect& effect = *module.Effect();
  if (effect.mComponents.empty()) {
    err << "brelvo-host: the effect describes no component\n";
    return kExitFailure;
  }
  std::string error;
  // The rate is fixed at 48000 Hz because describe reads no audio to take one from.
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *effect.mComponents.front(), 48000.0, &error);
  if (!instance) {
    err << "brelvo-host: " << PrintableText(error) << "\n";
    return kExitFailure;
  }
  PrintParameters(*instance, out);
  return kExitOK;
}

// The most a state can be: the plug-in framework reads a state document of at most its markup
// bound after the document's 4-byte length, and refuses anything larger unread.
constexpr size_t kMaxStateBytes = 4 + StateMarkupLimits::kMaxBytes;

// Gives words a user can act on for the three chunk results that LoadState and SaveState can
// return here; any other code is printed as its number.
std::string ResultText(AAX_Result result)
{
  switch (result) {
  case AAX_ERROR_INVALID_CHUNK_INDEX: return "the effect keeps no state chunk";
  case AAX_ERROR_INVALID_CHUNK_ID: return "the effect could not give or take its state";
  case AAX_ERROR_CHUNK_REFUSED:
    return "it is not a state the effect can load (damaged, cut short, or saved by another effect)";
  default: return "the effect answered with code " + std::to_string(result);
  }
}

// Restores the state saved in path; false with a message naming the file and why it was refused.
bool LoadStateFile(const std::string& path, HostInstance* instance, std::ostream& err)
{
  std::vector<uint8_t> state;
  std::string reason;
  // The cap is kMaxStateBytes, the most the effect would accept; a larger file is refused here
  // before it reaches the instance.
  if (!ReadWholeFile(path, kMaxStateBytes, "the most a plug-in state can be", &state, &reason)) {
    err << "brelvo-host: cannot read the state from " << PrintableText(path) << ": " << PrintableText(reason) << "\n";
    return false;
  }
  const AAX_Result result = instance->LoadState(state);
  if (result == AAX_SUCCESS) return true;
  err << "brelvo-host: the effect refused the state in " << PrintableText(path) << ": "
      << (state.empty() ? std::string("the file is empty") : ResultText(result)) << "\n";
  return false;
}

// Applies the settings common to render and measure: state, parameters, bypass. Returns the exit
// status: a wrong --set is a command-line error.
int ApplySettings(const Options& options, HostInstance* instance, std::ostream& err)
{
  // The order matters: transport first, then the state, then each --set in the order given, then
  // --bypass. So a --set overrides what the state restored, a later --set of the same parameter
  // wins, and --bypass overrides any --set of Master Bypass.
  instance->Transport().mPlaying = options.playing;
  instance->Transport().mTempo = options.tempo;
  if (!options.stateIn.empty() && !LoadStateFile(options.stateIn, instance, err)) return kExitFailure;
  for (const std::string& assignment : options.sets) {
    std::string error;
    const HostInstance::Assignment result = instance->SetParameterFromAssignment(assignment, &error);
    if (result != HostInstance::Assignment::kApplied) {
      err << "brelvo-host: " << PrintableText(error) << "\n";
      // kWrong means the assignment is a wrong command line, so it exits 2. Any other refusal is
      // work that failed and exits 1. The first bad --set stops the rest from being applied.
      return result == HostInstance::Assignment::kWrong ? kExitUsage : kExitFailure;
    }
  }
  if (options.bypass) instance->SetParameter(kAAX_ParameterID_MasterBypass, 1.0);
  return kExitOK;
}

// True, with a message, when an input path names a folder.
bool RefuseFolderInput(const std::string& path, std::ostream& err)
{
  FileIdentity identity;
  std::string reason;
  // An input that cannot be identified is not refused here; opening it later gives the reason.
  if (!IdentifyFile(path, &identity, &reason) || !identity.IsFolder()) return false;
  err << "brelvo-host: " << PrintableText(path) << " is a folder, not an audio file\n";
  return true;
}

// Names the file an output path will make or replace; false with a message when it cannot be one.
bool IdentifyOutput(const std::string& path, FileIdentity* identity, std::ostream& err)
{
  // Calls the HostFiles overload, which fills a reason; this wrapper only prints that reason.
  std::string reason;
  if (IdentifyOutput(path, identity, &reason)) return true;
  err << "brelvo-host: cannot write " << PrintableText(path) << ": " << PrintableText(reason) << "\n";
  return false;
}

// False with a message when a file written is a file read or another file written.
bool RefuseSameFiles(const std::vector<DistinctFiles>& rules, std::ostream& err)
{
  std::string message;
  // CheckDistinctFiles returns true when every pair is distinct, so this returns true to go on,
  // unlike the Refuse helpers above, which return true to stop.
  if (CheckDistinctFiles(rules, &message)) return true;
  err << "brelvo-host: " << PrintableText(message) << "\n";
  return false;
}

// The files of a render by what they are on disk, checked before anything is read or written:
// nothing written may be a file that is read, whatever paths or links name it.
struct RenderFiles
{
  FileIdentity input, output, stateIn, stateOut;
};

// Needs at least two positionals, which Render checks before calling. Failures to identify the
// input and the state file are ignored: their later open reports the reason. Only the outputs must
// be identifiable here.
bool IdentifyRenderFiles(const Options& options, RenderFiles* files, std::ostream& err)
{
  const std::string& inPath = options.positional[0];
  const std::string& outPath = options.positional[1];
  std::string reason;
  if (RefuseFolderInput(inPath, err)) return false;
  IdentifyFile(inPath, &files->input, &reason);
  if (!options.stateIn.empty()) IdentifyFile(options.stateIn, &files->stateIn, &reason);
  if (!IdentifyOutput(outPath, &files->output, err)) return false;
  if (!options.stateOut.empty() && !IdentifyOutput(options.stateOut, &files->stateOut, err)) return false;
  // Each rule pairs a file written with another. The last field is true for the three pairs whose
  // other file is read, and false only for the pair of the two files written.
  return RefuseSameFiles(
      {
          {"the output file must not be the input file", outPath, files->output, inPath, files->input, true},
          {"the output file must not be the state file read", outPath, files->output, options.stateIn, files->stateIn,
           true},
          {"the state output must not be the input file", options.stateOut, files->stateOut, inPath, files->input,
           true},
          {"the state output must not be the output file", options.stateOut, files->stateOut, outPath, files->output,
           false},
      },
      err);
}

// The snapshot of measure by what it is on disk, checked before anything is read: it must not be
// the audio file or the state file read, whatever paths or links name them.
bool IdentifySnapshot(const Options& options, FileIdentity* snapshot, std::ostream& err)
{
  // Nothing to check without a snapshot. An empty input path is passed when measure plays the
  // built-in programme.
  if (options.snapshot.empty()) return true;
  const std::string inPath = options.positional.empty() ? std::string() : options.positional[0];
  FileIdentity input, stateIn;
  std::string reason;
  if (!inPath.empty()) IdentifyFile(inPath, &input, &reason);
  if (!options.stateIn.empty()) IdentifyFile(options.stateIn, &stateIn, &reason);
  if (!IdentifyOutput(options.snapshot, snapshot, err)) return false;
  return RefuseSameFiles(
      {
          {"the snapshot must not be the input file", options.snapshot, *snapshot, inPath, input, true},
          {"the snapshot must not be the state file read", options.snapshot, *snapshot, options.stateIn, stateIn, true},
      },
      err);
}

// Planar float buffers for one block of a number of channels.
struct BlockBuffers
{
  // One zeroed vector for each channel. The pointer array is filled only after every vector
  // exists, so no pointer is left dangling by a vector being moved or resized.
  BlockBuffers(int channels, int frames) : mData(size_t(channels), std::vector<float>(size_t(frames), 0.0f))
  {
    for (auto& channel : mData) mPointers.push_back(channel.data());
  }
  std::vector<std::vector<float>> mData;
  std::vector<float*> mPointers;
};

// Nothing is written until the input is opened, its rate and channels are matched to a component,
// and the instance is made and set up. Both targets are replaced only by Finish and Commit at the
// very end.
int Render(const Options& options, std::ostream& out, std::ostream& err)
{
  // Exactly two positionals, the input and then the output; fewer or more is a usage error with
  // exit 2.
  if (options.positional.size() < 2) {
    err << "brelvo-host: render needs an input and an output file\n";
    return kExitUsage;
  }
  if (options.positional.size() > 2) {
    err << "brelvo-host: render takes an input and an output file; " << Quoted(options.positional[2])
        << " is one too many\n";
    return kExitUsage;
  }
  const std::string& inPath = options.positional[0];
  const std::string& outPath = options.positional[1];
  RenderFiles files;
  // Checked before the input is opened, so an output that names the input, even through a link, is
  // refused before anything is read or written.
  if (!IdentifyRenderFiles(options, &files, err)) return kExitFailure;

  AudioInputFile input;
  std::string error;
  if (!input.Open(inPath, &error)) {
    err << "brelvo-host: cannot open " << PrintableText(inPath) << ": " << PrintableText(error) << "\n";
    return kExitFailure;
  }
  // The instance is made, and the output written, at the file's own rate: no resampling takes
  // place.
  if (RefuseSampleRate(inPath, input.SampleRate(), err)) return kExitFailure;

  HostModule module;
  if (!LoadModule(&module, options.module, err)) return kExitFailure;
  const HostEffect& effect = *module.Effect();
  // The component is chosen by the file's channel count. The output channel count is then taken
  // from the instance, and it need not equal the input's.
  const HostComponent* component = FindComponentForInputs(effect, input.Channels());
  if (!component) {
    err << "brelvo-host: " << PrintableText(inPath) << " has " << input.Channels()
        << " channels; the effect describes components for " << DescribedInputCounts(effect) << " input channels\n";
    return kExitFailure;
  }
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *component, input.SampleRate(), &error);
  if (!instance) {
    err << "brelvo-host: " << PrintableText(error) << "\n";
    return kExitFailure;
  }
  const int settings = ApplySettings(options, instance.get(), err);
  if (settings != kExitOK) return settings;

  // Both outputs are made beside their targets first and replace them only once complete.
  const int inChannels = input.Channels(), outChannels = instance->NumOutputs();
  AudioOutputFile output;
  // files.output.mPath is the resolved path IdentifyOutput found, so the file is written exactly
  // where it was checked.
  if (!output.Open(files.output.mPath, input.SampleRate(), outChannels, &error)) {
    err << "brelvo-host: cannot write " << PrintableText(outPath) << ": " << PrintableText(error) << "\n";
    return kExitFailure;
  }
  ReplacingFile stateFile;
  // The state file is opened before rendering, so a state output that cannot be made fails before
  // the audio work rather than after it.
  if (!options.stateOut.empty() && !stateFile.Open(files.stateOut.mPath, &error)) {
    err << "brelvo-host: cannot write the state to " << PrintableText(options.stateOut) << ": " << PrintableText(error)
        << "\n";
    return kExitFailure;
  }

  // The entering and exiting notices bracket the render loop.
  if (options.offline) instance->Notify(kAAXNotification_EnteringOfflineMode);
  // Both sides are sized for a full block; a shorter last block uses only its first frames.
  BlockBuffers in(inChannels, options.block), outBlock(outChannels, options.block);
  std::vector<float> interleaved(size_t(options.block) * size_t(outChannels));
  int64_t rendered = 0;
  for (;;) {
    // Up to one block of frames. A short count comes only at the end, 0 when nothing is left, and
    // -1 with a reason when the file fails or turns out to be cut short while it is read.
    const int frames = input.Read(in.mPointers.data(), options.block, &error);
    if (frames < 0) {
      err << "brelvo-host: cannot read " << PrintableText(inPath) << ": " << PrintableText(error) << "\n";
      return kExitFailure;
    }
    if (frames == 0) break;
    // The effect renders planar input to planar output, which is then interleaved frame by frame:
    // for stereo, frame i goes to interleaved[2i] and interleaved[2i+1].
    instance->Render(in.mPointers.data(), outBlock.mPointers.data(), frames);
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < outChannels; ++c)
        interleaved[size_t(i * outChannels + c)] = outBlock.mData[size_t(c)][size_t(i)];
    if (!output.Write(interleaved.data(), frames, &error)) {
      err << "brelvo-host: cannot write " << PrintableText(outPath) << ": " << PrintableText(error) << "\n";
      return kExitFailure;
    }
    rendered += frames;
  }
  if (options.offline) instance->Notify(kAAXNotification_ExitingOfflineMode);

  // The state is saved after the last block, so it holds the effect as it was at the end of the
  // render.
  if (!options.stateOut.empty()) {
    std::vector<uint8_t> state;
    const AAX_Result result = instance->SaveState(&state);
    if (result != AAX_SUCCESS) {
      err << "brelvo-host: cannot save the state: " << ResultText(result) << "\n";
      return kExitFailure;
    }
    if (!stateFile.Write(state.data(), state.size(), &error)) {
      err << "brelvo-host: cannot write the state to " << PrintableText(options.stateOut) << ": "
          << PrintableText(error) << "\n";
      return kExitFailure;
    }
  }
  // The audio is finished (closed, read back and renamed) before the state is committed, so a
  // failed audio output leaves the old state file in place too.
  if (!output.Finish(&error)) {
    err << "brelvo-host: cannot write " << PrintableText(outPath) << ": " << PrintableText(error) << "\n";
    return kExitFailure;
  }
  if (!options.stateOut.empty() && !stateFile.Commit(&error)) {
    err << "brelvo-host: cannot write the state to " << PrintableText(options.stateOut) << ": " << PrintableText(error)
        << "\n";
    return kExitFailure;
  }

  // A file whose data ends before its header says is rendered as far as it goes and reported, not
  // refused. The warning goes to err, and the summary still goes to out.
  const std::string& shortData = input.ShortData();
  if (!shortData.empty())
    err << "brelvo-host: warning: " << PrintableText(inPath) << " ends early: " << shortData << "; rendered the "
        << rendered << " frames that are there\n";
  out << "Rendered " << rendered << " frames at " << input.SampleRate() << " Hz, " << inChannels << " in / "
      << outChannels << " out, in blocks of " << options.block << ", to " << PrintableText(outPath) << "\n";
  return kExitOK;
}

bool IsOutputParameter(const HostParameterInfo& info)
{
  return info.IsOutput();
}

// The number at the start of a display text ("-23.41 LUFS"), as JSON; null when there is none.
std::string JSONNumber(const std::string& text)
{
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  double value = 0.0;
  if (!(stream >> value) || !std::isfinite(value)) return "null";
  const size_t end = text.find_first_of(" \t");
  return text.substr(0, end);
}

std::string JSONString(const std::string& text)
{
  std::string quoted = "\"";
  char escaped[8];
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Control characters as escapes: C0, DEL, and the C1 controls (U+0080 to U+009F in UTF-8).
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80;
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += char(c);
    } else if (c < 0x20 || c == 0x7F || c1) {
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c1 ? unsigned(static_cast<unsigned char>(text[++i])) : c);
      quoted += escaped;
    } else {
      quoted += char(c);
    }
  }
  return quoted + "\"";
}

// The audio a command plays: the file named on its command line, read as it plays, or the
// built-in programme.
struct PlaySource
{
  bool mFromFile = false;
  std::string mPath;
  AudioInputFile mFile;

  // Without a file, the built-in programme's fixed channel count and sample rate are used.
  int Channels() const { return mFromFile ? mFile.Channels() : MeasureProgramme::kChannels; }
  double SampleRate() const { return mFromFile ? mFile.SampleRate() : MeasureProgramme::kSampleRate; }
  // Null when the built-in programme plays; HostPlayer is given this pointer.
  AudioInputFile* File() { return mFromFile ? &mFile : nullptr; }
  std::string Description() const
  {
    if (!mFromFile) return std::string("the built-in programme: ") + MeasureProgramme::Description();
    std::ostringstream text;
    // The duration is frames over rate to two decimals: 960000 frames at 48000 Hz print 20.00 s.
    text << PrintableText(mPath) << " (" << std::fixed << std::setprecision(2)
         << double(mFile.Frames()) / mFile.SampleRate() << " s, " << mFile.Channels() << " channels at "
         << mFile.SampleRate() << " Hz)";
    return text.str();
  }
};

// With no positional, the built-in programme is used and nothing is opened. A named file must
// open, hold at least one frame and have a supported rate; a short file is accepted with a
// warning.
bool LoadPlaySource(const Options& options, PlaySource* source, std::ostream& err)
{
  if (options.positional.empty()) return true;
  source->mFromFile = true;
  source->mPath = options.positional[0];
  if (RefuseFolderInput(source->mPath, err)) return false;
  std::string error;
  if (!source->mFile.Open(source->mPath, &error)) {
    err << "brelvo-host: cannot open " << PrintableText(source->mPath) << ": " << PrintableText(error) << "\n";
    return false;
  }
  if (source->mFile.Frames() <= 0) {
    err << "brelvo-host: " << PrintableText(source->mPath) << " holds no audio\n";
    return false;
  }
  if (RefuseSampleRate(source->mPath, source->mFile.SampleRate(), err)) return false;
  if (!source->mFile.ShortData().empty())
    err << "brelvo-host: warning: " << PrintableText(source->mPath) << " ends early: " << source->mFile.ShortData()
        << "; playing the " << source->mFile.Frames() << " frames that are there\n";
  return true;
}

// An instance of the effect for the source's channel count and sample rate, with the command
// line's settings applied; null (and the exit status in *status) on failure.
std::unique_ptr<HostInstance> MakeInstance(const Options& options, const HostModule& module, const PlaySource& source,
                                           int* status, std::ostream& err)
{
  *status = kExitFailure;
  // *status was set to failure first, so each early null return reports exit 1 unless
  // ApplySettings has set its own status.
  const HostEffect& effect = *module.Effect();
  const HostComponent* component = FindComponentForInputs(effect, source.Channels());
  if (!component) {
    err << "brelvo-host: " << (source.mFromFile ? PrintableText(source.mPath) : std::string("the built-in programme"))
        << " has " << source.Channels() << " channels; the effect describes components for "
        << DescribedInputCounts(effect) << " input channels\n";
    return nullptr;
  }
  std::string error;
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *component, source.SampleRate(), &error);
  if (!instance) {
    err << "brelvo-host: " << PrintableText(error) << "\n";
    return nullptr;
  }
  *status = ApplySettings(options, instance.get(), err);
  if (*status != kExitOK) return nullptr;
  // --scale is applied after every --set through the same assignment parser, so it wins over a
  // --set of "GUI Scale". A refusal here exits 1, not 2, because ParseArguments has already
  // checked the value's range.
  if (!options.scale.empty()) {
    const HostInstance::Assignment result = instance->SetParameterFromAssignment("GUI Scale=" + options.scale, &error);
    if (result != HostInstance::Assignment::kApplied) {
      err << "brelvo-host: --scale: " << PrintableText(error) << "\n";
      *status = kExitFailure;
      return nullptr;
    }
  }
  return instance;
}

// True when the instance's GUI object reports a view to show; false with the reason.
bool EditorHasView(const HostInstance& instance, std::string* reason)
{
  // Both sides must be above zero; a 0 x 0 size counts as having no view.
  const AAX_Point view = instance.ViewSize();
  if (view.horz > 0.0f && view.vert > 0.0f) return true;
  *reason = "the effect's GUI object reports no view";
  return false;
}

// Opens the editor in a new window as a host does, to close after closeAfter seconds when above 0;
// null with the reason when it cannot.
std::unique_ptr<HostEditorWindow> OpenEditor(HostInstance* instance, std::string* reason, double closeAfter = 0.0)
{
  // The GUI is created and found to have a view before any window exists. On failure the view's
  // container is set back to null before the window is destroyed, so the view is never left
  // holding a window that is gone.
  if (!instance->CreateGUI(reason) || !EditorHasView(*instance, reason)) return nullptr;
  const AAX_Point view = instance->ViewSize();
  std::unique_ptr<HostEditorWindow> window(new HostEditorWindow("Brelvo"));
  if (instance->SetViewContainer(window.get()) != AAX_SUCCESS || !window->HasChild()) {
    instance->SetViewContainer(nullptr);
    *reason = "the editor did not open in the window";
    return nullptr;
  }
  // The window is sized to the view the effect reported.
  window->SetViewSize(view);
  // Counted from when the window is on the screen; set before it shows too, so that a menu the user
  // opens while it comes up ends as well.
  const auto endEditor = [instance] { instance->SetViewContainer(nullptr); };
  if (closeAfter > 0.0) window->CloseAfter(closeAfter, endEditor);
  window->Show();
  if (closeAfter > 0.0) window->CloseAfter(closeAfter, endEditor);
  return window;
}

// One readout as the editor shows it.
struct ShownReadout
{
  std::string mCaption, mText, mUnit;
  std::string Shown() const { return mUnit.empty() ? mText : mText + " " + mUnit; }
};

// The readouts of the open editor's current mode, from the effect's "caption<TAB>text<TAB>unit"
// lines; empty when the effect gives none.
std::vector<ShownReadout> ReadShownReadouts(const HostInstance& instance)
{
  // A line needs a caption and a text separated by a tab. A missing unit leaves mUnit empty, and a
  // line with no tab is skipped.
  std::vector<ShownReadout> readouts;
  std::string text;
  if (!instance.GetCustomText(kAAX_CustomData_DisplayedReadouts, &text)) return readouts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    ShownReadout readout;
    std::istringstream fields(line);
    if (std::getline(fields, readout.mCaption, '\t') && std::getline(fields, readout.mText, '\t')) {
      std::getline(fields, readout.mUnit);
      readouts.push_back(readout);
    }
  }
  return readouts;
}

// The editor open on a display for measuring: on the one named by DISPLAY, or on a virtual display
// started for it when none is named. Closes the window before the display, and a display the
// harness started before it stops.
struct MeasuringEditor
{
  VirtualDisplay virtualDisplay;
  bool displayOpen = false;
  std::unique_ptr<HostEditorWindow> window;

  // Opens the editor of instance; false with the reason.
  bool Open(HostInstance* instance, std::ostream& err, std::string* reason)
  {
    // A DISPLAY that is unset or empty starts a virtual display sized to the editor's view.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      const AAX_Point view = instance->ViewSize();
      if (!virtualDisplay.Start(int(view.horz), int(view.vert), reason)) return false;
      err << "brelvo-host: no display (DISPLAY is not set): started a virtual display (Xvfb) on "
          << virtualDisplay.Name() << " for the editor, stopped again at the end\n";
    }
    displayOpen = HostEditorWindow::OpenDisplay(reason);
    if (!displayOpen) return false;
    // The pointer starts in the middle of the screen: in the corner it shows no tooltip over a
    // large editor, in its picture or torn down with the display.
    if (!virtualDisplay.Name().empty())
      HostEditorWindow::MovePointer(virtualDisplay.Width() - 1, virtualDisplay.Height() - 1);
    window = OpenEditor(instance, reason);
    return window != nullptr;
  }

  // Tears down in order: the view loses its container, then the window goes, then a display the
  // harness started is closed, and Stop is called in every case. This also serves after a partial
  // Open, which is how Measure uses it on failure.
  void Close(HostInstance* instance)
  {
    if (window) {
      instance->SetViewContainer(nullptr);
      window.reset();
    }
    if (displayOpen && !virtualDisplay.Name().empty()) HostEditorWindow::CloseDisplay();
    displayOpen = false;
    virtualDisplay.Stop();
  }
};

// Checks the snapshot path, loads the source, module and instance, switches automation writing on,
// opens the editor, and plays the source to its end while the window's events are pumped. It then
// reads the readouts and output parameters and prints them as JSON or as text.
int Measure(const Options& options, std::ostream& out, std::ostream& err)
{
  FileIdentity snapshot;
  if (!IdentifySnapshot(options, &snapshot, err)) return kExitFailure;
  PlaySource source;
  if (!LoadPlaySource(options, &source, err)) return kExitFailure;

  HostModule module;
  std::string error;
  // Loaded directly rather than through LoadModule, so that the message can say how to build or
  // name a module.
  if (!module.Load(options.module, &error)) {
    err << "brelvo-host: cannot measure: the plug-in module is not available (" << PrintableText(error)
        << "). Build it first (target Brelvo), or name another with --module.\n";
    return kExitFailure;
  }
  int status = kExitOK;
  std::unique_ptr<HostInstance> instance = MakeInstance(options, module, source, &status, err);
  if (!instance) return status;

  // The meters are written to the "OUT:" parameters from the editor's timer while
  // "WriteAutomationData" is on.
  const std::string writeID = instance->FindParameterByName("WriteAutomationData");
  // Looked up by name. When the effect has no such parameter nothing is switched on, and the text
  // report leaves out its line.
  if (!writeID.empty()) instance->SetParameter(writeID.c_str(), 1.0);

  // The readings reach a host only while the editor is open, so measuring opens it; without a
  // display the harness starts a virtual one for it. An effect without an editor is rendered all
  // the same, and says so.
  std::string editorError;
  // CreateGUI may fail or report a zero-size view. hasEditor is then false: the editor is not
  // opened, the audio is still rendered, and editorError is kept for the report.
  const bool hasEditor = instance->CreateGUI(&editorError) && EditorHasView(*instance, &editorError);
  MeasuringEditor editor;
  // Close undoes whatever Open got as far as, a started virtual display included, before
  // returning.
  if (hasEditor && !editor.Open(instance.get(), err, &editorError)) {
    editor.Close(instance.get());
    err << "brelvo-host: cannot measure: the editor could not be opened: " << PrintableText(editorError)
        << " (the meters reach the host only while the editor is open)\n";
    return kExitFailure;
  }
  HostEditorWindow* window = editor.window.get();
  const AAX_Point view = instance->ViewSize();
  // A snapshot needs a window, which is missing whenever the effect has no editor. Nothing was
  // opened in that case, so there is nothing to close.
  if (!options.snapshot.empty() && !window) {
    err << "brelvo-host: --snapshot needs the editor on a display: " << PrintableText(editorError) << "\n";
    return kExitFailure;
  }

  HostPlayer player(instance.get(), source.File(), options.block);
  // Measure passes false for both flags, while Gui, which plays in real time and loops, passes
  // true for both.
  player.Start(false, false);
  if (window) {
    // Rendered as fast as it goes while the editor's timer runs, then a few more frames, so the
    // last readings reach the host.
    HostEditorWindow::Pump(0.0);
    while (!player.Ended()) HostEditorWindow::Pump(0.005);
    HostEditorWindow::Pump(0.2);
  } else {
    while (!player.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  player.Stop();
  // False when the player stopped on a failure; its reason is printed only once the editor and
  // display are closed.
  const bool measured = player.Finished();

  // What the editor shows at the end, read on this thread, which runs the editor.
  const std::vector<ShownReadout> readouts = window ? ReadShownReadouts(*instance) : std::vector<ShownReadout>();
  // Taken only after a complete play, while the window is still on screen, that is, before Close.
  if (window && !options.snapshot.empty() && measured && !window->Snapshot(snapshot.mPath, &error)) {
    editor.Close(instance.get());
    err << "brelvo-host: cannot write the snapshot " << PrintableText(options.snapshot) << ": " << PrintableText(error)
        << "\n";
    return kExitFailure;
  }
  // Recorded before Close resets the window, for the report below.
  const bool editorOpened = window != nullptr;
  editor.Close(instance.get());
  if (!measured) {
    err << "brelvo-host: cannot measure " << PrintableText(source.mPath) << ": " << PrintableText(player.Failure())
        << "\n";
    return kExitFailure;
  }
  // A file that turns out shorter than it claimed is measured as far as it goes, with a warning.
  if (player.FramesRendered() < player.SourceFrames())
    err << "brelvo-host: warning: " << PrintableText(source.mPath) << " ended after " << player.FramesRendered()
        << " of the " << player.SourceFrames() << " frames it said it holds; measured those\n";

  const std::vector<HostParameterInfo> all = instance->ListParameters();
  // The plug-in writes the outputs of its current mode ("Type"): those are the ones shown; all of
  // them for a plug-in without modes.
  std::string mode;
  // The last parameter named "Type" gives the mode text. With a mode of EBU, only the output
  // parameters whose names start with "OUT:EBU " are kept.
  for (const HostParameterInfo& p : all)
    if (p.mName == "Type") mode = p.mText;
  std::vector<HostParameterInfo> parameters;
  for (const HostParameterInfo& p : all)
    if (IsOutputParameter(p) && p.mName.rfind("OUT:" + mode + " ", 0) == 0) parameters.push_back(p);
  // With no mode, or no output matching it, every parameter is kept; the loops below still print
  // only the output ones.
  if (parameters.empty() || mode.empty()) parameters = all;
  // The JSON is a single line on out and nothing else: readouts keyed by caption, outputs keyed by
  // name with the number that leads their text, or null.
  if (options.json) {
    out << "{\"readouts\": {";
    for (size_t i = 0; i < readouts.size(); ++i)
      out << (i ? ", " : "") << JSONString(readouts[i].mCaption) << ": " << JSONString(readouts[i].Shown());
    out << "}, \"outputs\": {";
    bool first = true;
    for (const HostParameterInfo& p : parameters) {
      if (!IsOutputParameter(p)) continue;
      out << (first ? "" : ", ") << JSONString(p.mName) << ": " << JSONNumber(p.mText);
      first = false;
    }
    out << "}}\n";
    return kExitOK;
  }

  // The text report says what was rendered and how, then lists the readouts and the outputs.
  out << "Rendered " << source.Description() << "\n  through " << PrintableText(module.Path())
      << " via its entry points and render callback.\n";
  if (!writeID.empty()) out << "\"WriteAutomationData\" was switched on before rendering.\n";
  if (editorOpened)
    out << "The editor was open in a window of " << view.horz << " x " << view.vert
        << " while rendering; its timer wrote the meters to the host.\n";
  else
    out << "The editor could not be opened (" << PrintableText(editorError)
        << "), so the meter output parameters were not written: they keep the values below.\n";
  if (!options.snapshot.empty())
    out << "The editor's window as it was on screen at the end: " << PrintableText(options.snapshot) << "\n";

  if (!readouts.empty()) {
    out << "Readouts as the editor shows them" << (mode.empty() ? "" : " in \"" + PrintableText(mode) + "\" mode")
        << ":\n";
    for (const ShownReadout& readout : readouts)
      out << "  " << std::left << std::setw(28) << PrintableText(readout.mCaption) << std::right << std::setw(8)
          << PrintableText(readout.mText) << " " << PrintableText(readout.mUnit) << "\n";
    out << std::left;
  }
  int outputs = 0;
  // Counted apart from the list because the fallback above may put non-output parameters into it.
  for (const HostParameterInfo& p : parameters) outputs += IsOutputParameter(p) ? 1 : 0;
  out << "Output parameters as the host sees them" << (mode.empty() ? "" : " of \"" + PrintableText(mode) + "\" mode")
      << " (" << outputs << "):\n";
  for (const HostParameterInfo& p : parameters) {
    if (!IsOutputParameter(p)) continue;
    // Fixed notation is set on each line for the normalised value and cleared afterwards; unsetf
    // leaves the precision of 6 on the stream.
    out << "  " << std::left << std::setw(4) << PrintableText(p.mID) << " " << std::setw(28)
        << ("\"" + PrintableText(p.mName) + "\"") << " " << std::setw(16) << PrintableText(p.mText) << " (normalised "
        << std::fixed << std::setprecision(6) << p.mNormalized << ")\n";
    out.unsetf(std::ios::fixed);
  }
  // How many automation writes the instance recorded from the plug-in over the whole run.
  out << "Automation writes received from the plug-in: " << instance->Automation().Count() << "\n";
  return kExitOK;
}

// The display is opened before the module is loaded, so a missing display fails first. The player
// starts before Run, which blocks on this thread until the window is closed or the --seconds timer
// ends it.
int Gui(const Options& options, std::ostream& out, std::ostream& err)
{
  PlaySource source;
  if (!LoadPlaySource(options, &source, err)) return kExitFailure;
  std::string error;
  if (!HostEditorWindow::OpenDisplay(&error)) {
    err << "brelvo-host: gui shows the editor in a window and needs a display: " << PrintableText(error) << "\n";
    return kExitFailure;
  }
  HostModule module;
  if (!LoadModule(&module, options.module, err)) return kExitFailure;
  int status = kExitOK;
  std::unique_ptr<HostInstance> instance = MakeInstance(options, module, source, &status, err);
  if (!instance) return status;
  std::unique_ptr<HostEditorWindow> window = OpenEditor(instance.get(), &error, options.seconds);
  if (!window) {
    err << "brelvo-host: cannot open the editor: " << PrintableText(error) << "\n";
    return kExitFailure;
  }

  HostPlayer player(instance.get(), source.File(), options.block);
  player.Start(true, true);
  const AAX_Point view = instance->ViewSize();
  std::ostringstream closing;
  if (options.seconds > 0.0) closing << " (it closes by itself after " << options.seconds << " s)";
  out << "The editor is open in a window of " << view.horz << " x " << view.vert << ".\nPlaying "
      << source.Description() << "\n  through the effect in real time, looping; close the window to stop"
      << closing.str() << ".\n"
      << std::flush;
  window->Run();

  // As a host ends: the editor first, then the audio, then the instance and the module.
  instance->SetViewContainer(nullptr);
  player.Stop();
  window.reset();
  // Seconds played are frames rendered over the source's rate: 96000 frames at 48000 Hz print 2.0
  // s. Because playing loops, this can be longer than the source.
  out << "Played " << std::fixed << std::setprecision(1) << double(player.FramesRendered()) / source.SampleRate()
      << " s of audio; the plug-in sent " << instance->Automation().Count() << " automation writes.\n";
  out.unsetf(std::ios::fixed);
  // A read failure ends playing early; the summary above is printed either way, and then the
  // reason with exit 1.
  if (player.Failure().empty()) return kExitOK;
  err << "brelvo-host: playing stopped: cannot read " << PrintableText(source.mPath) << ": "
      << PrintableText(player.Failure()) << "\n";
  return kExitFailure;
}

}  // namespace

// Parses the arguments, answers --help before any command check, then checks the command's options
// and positional count and runs it. --help therefore wins over everything after parsing, so
// "render --help" prints the usage without needing any files.
int RunBrelvoHost(const std::vector<std::string>& args, const std::string& defaultModule, std::ostream& out,
                  std::ostream& err)
{
  Options options;
  options.module = defaultModule;
  std::string error;
  if (!ParseArguments(args, &options, &error)) {
    err << "brelvo-host: " << PrintableText(error) << "\n(brelvo-host --help shows the usage)\n";
    return kExitUsage;
  }
  if (options.help) {
    out << kUsage;
    return kExitOK;
  }
  if (options.command.empty()) {
    err << "brelvo-host: no command given\n" << kUsage;
    return kExitUsage;
  }

  // The options each command accepts besides --module and --help; describe accepts no others.
  const std::vector<std::string> renderOptions = {"--block", "--set",      "--bypass",    "--transport",
                                                  "--tempo", "--state-in", "--state-out", "--offline"};
  const std::vector<std::string> measureOptions = {"--block", "--set",  "--state-in", "--transport",
                                                   "--tempo", "--json", "--snapshot"};
  const std::vector<std::string> guiOptions = {"--block", "--set",   "--state-in", "--transport",
                                               "--tempo", "--scale", "--seconds",  "--bypass"};
  // Starts as a usage error, so an unknown command returns exit 2.
  int status = kExitUsage;
  if (options.command == "describe") {
    // error stays empty when the options pass, which is how the message tells a stray file from a
    // wrong option; positional[0] is read only in that case, when it exists.
    if (!CheckOptionsFor(options, {}, &error) || !options.positional.empty()) {
      err << "brelvo-host: " << (error.empty() ? "describe takes no file, not " + Quoted(options.positional[0]) : error)
          << "\n";
      return kExitUsage;
    }
    status = Describe(options, out, err);
  } else if (options.command == "render") {
    if (!CheckOptionsFor(options, renderOptions, &error)) {
      err << "brelvo-host: " << PrintableText(error) << "\n";
      return kExitUsage;
    }
    status = Render(options, out, err);
  } else if (options.command == "measure" || options.command == "gui") {
    const bool gui = options.command == "gui";
    // As with describe, positional[1] is read only when the options passed, which here means more
    // than one positional was given.
    if (!CheckOptionsFor(options, gui ? guiOptions : measureOptions, &error) || options.positional.size() > 1) {
      err << "brelvo-host: "
          << (error.empty() ? options.command + " takes at most one audio file; " + Quoted(options.positional[1]) +
                                  " is one too many"
                            : error)
          << "\n";
      return kExitUsage;
    }
    status = gui ? Gui(options, out, err) : Measure(options, out, err);
  } else {
    err << "brelvo-host: unknown command " << Quoted(options.command) << "\n(brelvo-host --help shows the usage)\n";
  }
  return status;
}
