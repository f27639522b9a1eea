#include "host/HostCommands.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

#include "host/HostAudioFile.h"
#include "host/HostFiles.h"
#include "host/HostInstance.h"
#include "host/HostModule.h"
#include "host/HostText.h"
#include "host/MeasureProgramme.h"

namespace {

constexpr int kExitOK = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kDefaultBlock = 1024;
constexpr int kMaxBlock = 1 << 20;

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
    "  measure                render the built-in programme (20 s stereo at 48 kHz) and print the\n"
    "                         \"OUT:\" parameters as the host sees them\n"
    "\n"
    "Options:\n"
    "  --module PATH          the module (.so) to load; default: the Brelvo module of this build\n"
    "  --block N              frames per render call (1 to 1048576, default 1024)\n"
    "  --set \"Name=value\"     set a parameter by its name to a display text or a number in its\n"
    "                         unit, before rendering; may be repeated\n"
    "  --bypass               switch \"Master Bypass\" on\n"
    "  --transport play|stop  the host transport while rendering (default play)\n"
    "  --tempo BPM            the host tempo (default 120)\n"
    "  --state-in FILE        restore the plug-in state (chunk data) before rendering\n"
    "  --state-out FILE       save the plug-in state (chunk data) after rendering\n"
    "  --offline              tell the effect that it renders offline\n"
    "  --help                 show this text\n"
    "\n"
    "Exit status: 0 on success, 1 when the work failed, 2 for a wrong command line.\n";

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
  bool help = false;
  std::vector<std::string> given;  // options given, for the per-command check
};

bool ParseInt(const std::string& text, int low, int high, int* value)
{
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || number < low || number > high) return false;
  *value = int(number);
  return true;
}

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
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      *error = "unknown option " + Quoted(arg) + " (options are long, like --help)";
      return false;
    }
    const bool isOption = arg.size() > 2 && arg.compare(0, 2, "--") == 0;
    if (!isOption) {
      if (options->command.empty())
        options->command = arg;
      else
        options->positional.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    bool hasValue = false;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    static const char* kWithValue[] = {"--module", "--block",    "--set",      "--transport",
                                       "--tempo",  "--state-in", "--state-out"};
    static const char* kFlags[] = {"--bypass", "--offline", "--help"};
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
    if (takesValue && !hasValue) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (takesValue && value.empty()) {
      *error = arg + " needs a value, not an empty one";
      return false;
    }
    options->given.push_back(arg);
    if (arg == "--module")
      options->module = value;
    else if (arg == "--block") {
      if (!ParseInt(value, 1, kMaxBlock, &options->block)) {
        *error = "--block needs a whole number from 1 to " + std::to_string(kMaxBlock) + ", not " + Quoted(value);
        return false;
      }
    } else if (arg == "--set")
      options->sets.push_back(value);
    else if (arg == "--transport") {
      if (value != "play" && value != "stop") {
        *error = "--transport is play or stop, not " + Quoted(value);
        return false;
      }
      options->playing = value == "play";
    } else if (arg == "--tempo") {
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
    else if (arg == "--help")
      options->help = true;
  }
  return true;
}

// Every option given must be one the command takes.
bool CheckOptionsFor(const Options& options, const std::vector<std::string>& allowed, std::string* error)
{
  for (const std::string& option : options.given) {
    if (option == "--module" || option == "--help") continue;
    if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
      *error = option + " does not apply to " + options.command;
      return false;
    }
  }
  return true;
}

std::string Hex(uint32_t value)
{
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

std::string VersionText(uint32_t version)
{
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

std::string StemText(AAX_EStemFormat format)
{
  return Hex(format) + " (" + std::to_string(AAX_StemChannelCount(format)) + " ch)";
}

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
  return text;
}

const HostComponent* FindComponentForInputs(const HostEffect& effect, int inputs)
{
  for (const HostComponent* component : effect.mComponents)
    if (AAX_StemChannelCount(component->InputStemFormat()) == inputs) return component;
  return nullptr;
}

std::string DescribedInputCounts(const HostEffect& effect)
{
  std::string counts;
  for (const HostComponent* component : effect.mComponents)
    counts += (counts.empty() ? "" : ", ") + std::to_string(AAX_StemChannelCount(component->InputStemFormat()));
  return counts.empty() ? "none" : counts;
}

bool LoadModule(HostModule* module, const std::string& path, std::ostream& err)
{
  std::string error;
  if (module->Load(path, &error)) return true;
  err << "brelvo-host: " << error << "\n";
  return false;
}

void PrintParameters(const HostInstance& instance, std::ostream& out)
{
  const std::vector<HostParameterInfo> parameters = instance.ListParameters();
  out << "Parameters (" << parameters.size() << "):\n";
  for (const HostParameterInfo& p : parameters) {
    out << "  " << std::left << std::setw(15) << p.mID << " \"" << p.mName
        << "\": " << (p.mType == 0 ? "discrete" : "continuous") << ", " << p.mSteps << " steps, "
        << (p.mAutomatable ? "automatable" : "not automatable") << ", range " << p.mMinText << " .. " << p.mMaxText
        << ", default " << p.mDefaultText << ", value " << p.mText << "\n";
    // Its texts read like a button's label and lamp, so say which is which.
    if (p.mID == kAAX_ParameterID_MasterBypass)
      out << std::setw(18) << ""
          << "the host's bypass switch: off shows \"" << p.mMinText << "\" and the effect processes; on shows \""
          << p.mMaxText << "\" and the audio passes through unchanged\n";
  }
}

int Describe(const Options& options, std::ostream& out, std::ostream& err)
{
  HostModule module;
  if (!LoadModule(&module, options.module, err)) return kExitFailure;
  const HostCollection& collection = *module.Description();
  out << "Module: " << module.Path() << " (interface version " << Hex(uint32_t(module.InterfaceVersion() >> 32))
      << ")\n";
  for (const std::string& name : collection.mManufacturerNames) out << "Manufacturer: " << name << "\n";
  for (const std::string& name : collection.mPackageNames) out << "Package: " << name << "\n";
  out << "Package version: " << VersionText(collection.mPackageVersion) << " (" << Hex(collection.mPackageVersion)
      << ")\n";
  for (const HostEffect* effect : collection.mEffects) {
    out << "Effect: " << effect->mEffectID << "\n";
    for (const std::string& name : effect->mNames) out << "  name: " << name << "\n";
    for (uint32_t category : effect->mCategories) out << "  category: " << Hex(category) << "\n";
    out << "  creation callbacks: effect parameters "
        << (effect->Proc(kAAXProcPtr_CreateEffectParameters) ? "yes" : "no") << ", GUI "
        << (effect->Proc(kAAXProcPtr_CreateEffectGUI) ? "yes" : "no") << "\n";
    int number = 0;
    for (const HostComponent* component : effect->mComponents) {
      out << "  component " << ++number << ": input " << StemText(component->InputStemFormat()) << ", output "
          << StemText(component->OutputStemFormat()) << "\n    fields:";
      for (const HostField& field : component->mFields) out << "\n      " << FieldText(field);
      out << "\n    properties:";
      if (component->mProperties)
        for (const auto& entry : component->mProperties->mProperties)
          out << "\n      " << entry.first << " " << PropertyName(entry.first) << " = "
              << PropertyValueText(entry.first, entry.second);
      out << "\n";
    }
  }

  const HostEffect& effect = *module.Effect();
  if (effect.mComponents.empty()) {
    err << "brelvo-host: the effect describes no component\n";
    return kExitFailure;
  }
  std::string error;
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *effect.mComponents.front(), 48000.0, &error);
  if (!instance) {
    err << "brelvo-host: " << error << "\n";
    return kExitFailure;
  }
  PrintParameters(*instance, out);
  return kExitOK;
}

// The most a state chunk carries: its size field is a signed 32-bit count.
constexpr size_t kMaxStateBytes = size_t(INT32_MAX);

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
  if (!ReadWholeFile(path, kMaxStateBytes, "the most a state chunk can carry", &state, &reason)) {
    err << "brelvo-host: cannot read the state from " << path << ": " << reason << "\n";
    return false;
  }
  const AAX_Result result = instance->LoadState(state);
  if (result == AAX_SUCCESS) return true;
  err << "brelvo-host: the effect refused the state in " << path << ": "
      << (state.empty() ? std::string("the file is empty") : ResultText(result)) << "\n";
  return false;
}

// Applies the settings common to render and measure: state, parameters, bypass. Returns the exit
// status: a wrong --set is a command-line error.
int ApplySettings(const Options& options, HostInstance* instance, std::ostream& err)
{
  instance->Transport().mPlaying = options.playing;
  instance->Transport().mTempo = options.tempo;
  if (!options.stateIn.empty() && !LoadStateFile(options.stateIn, instance, err)) return kExitFailure;
  for (const std::string& assignment : options.sets) {
    std::string error;
    const HostInstance::Assignment result = instance->SetParameterFromAssignment(assignment, &error);
    if (result != HostInstance::Assignment::kApplied) {
      err << "brelvo-host: " << error << "\n";
      return result == HostInstance::Assignment::kWrong ? kExitUsage : kExitFailure;
    }
  }
  if (options.bypass) instance->SetParameter(kAAX_ParameterID_MasterBypass, 1.0);
  return kExitOK;
}

// Names the file an output path will make or replace; false with a message when it cannot be one.
bool IdentifyOutput(const std::string& path, FileIdentity* identity, std::ostream& err)
{
  std::string reason;
  if (!IdentifyFile(path, identity, &reason)) {
  } else if (identity->IsFolder()) {
    reason = "it is a folder";
  } else if (identity->mExists && !identity->IsRegular()) {
    reason = "it is not a regular file";
  } else {
    return true;
  }
  err << "brelvo-host: cannot write " << path << ": " << reason << "\n";
  return false;
}

// The files of a render by what they are on disk, checked before anything is read or written:
// nothing written may be a file that is read, whatever paths or links name it.
struct RenderFiles
{
  FileIdentity input, output, stateIn, stateOut;
};

bool IdentifyRenderFiles(const Options& options, RenderFiles* files, std::ostream& err)
{
  const std::string& inPath = options.positional[0];
  const std::string& outPath = options.positional[1];
  std::string reason;
  if (IdentifyFile(inPath, &files->input, &reason) && files->input.IsFolder()) {
    err << "brelvo-host: " << inPath << " is a folder, not an audio file\n";
    return false;
  }
  if (!options.stateIn.empty()) IdentifyFile(options.stateIn, &files->stateIn, &reason);
  if (!IdentifyOutput(outPath, &files->output, err)) return false;
  if (!options.stateOut.empty() && !IdentifyOutput(options.stateOut, &files->stateOut, err)) return false;

  const struct
  {
    const FileIdentity& written;
    const FileIdentity& other;
    bool otherIsRead;
    const char* rule;
    const std::string& writtenPath;
    const std::string& otherPath;
  } pairs[] = {
      {files->output, files->input, true, "the output file must not be the input file", outPath, inPath},
      {files->output, files->stateIn, true, "the output file must not be the state file read", outPath,
       options.stateIn},
      {files->stateOut, files->input, true, "the state output must not be the input file", options.stateOut, inPath},
      {files->stateOut, files->output, false, "the state output must not be the output file", options.stateOut,
       outPath},
  };
  for (const auto& pair : pairs) {
    if (pair.writtenPath.empty() || pair.otherPath.empty()) continue;
    if (pair.otherIsRead && !pair.other.mExists) continue;  // a missing input gets the reader's message
    if (!SameFile(pair.written, pair.other)) continue;
    err << "brelvo-host: " << pair.rule << ": " << pair.writtenPath << " and " << pair.otherPath
        << " are the same file\n";
    return false;
  }
  return true;
}

// Planar float buffers for one block of a number of channels.
struct BlockBuffers
{
  BlockBuffers(int channels, int frames) : mData(size_t(channels), std::vector<float>(size_t(frames), 0.0f))
  {
    for (auto& channel : mData) mPointers.push_back(channel.data());
  }
  std::vector<std::vector<float>> mData;
  std::vector<float*> mPointers;
};

int Render(const Options& options, std::ostream& out, std::ostream& err)
{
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
  if (!IdentifyRenderFiles(options, &files, err)) return kExitFailure;

  SF_INFO inInfo{};
  SndFile input(sf_open(inPath.c_str(), SFM_READ, &inInfo));
  if (!input) {
    err << "brelvo-host: cannot open " << inPath << ": " << sf_strerror(nullptr) << "\n";
    return kExitFailure;
  }

  HostModule module;
  if (!LoadModule(&module, options.module, err)) return kExitFailure;
  const HostEffect& effect = *module.Effect();
  const HostComponent* component = FindComponentForInputs(effect, inInfo.channels);
  if (!component) {
    err << "brelvo-host: " << inPath << " has " << inInfo.channels << " channels; the effect describes components for "
        << DescribedInputCounts(effect) << " input channels\n";
    return kExitFailure;
  }
  std::string error;
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *component, inInfo.samplerate, &error);
  if (!instance) {
    err << "brelvo-host: " << error << "\n";
    return kExitFailure;
  }
  const int settings = ApplySettings(options, instance.get(), err);
  if (settings != kExitOK) return settings;

  // Both outputs are made beside their targets first and replace them only once complete.
  const int inChannels = inInfo.channels, outChannels = instance->NumOutputs();
  AudioOutputFile output;
  if (!output.Open(files.output.mPath, inInfo.samplerate, outChannels, &error)) {
    err << "brelvo-host: cannot write " << outPath << ": " << error << "\n";
    return kExitFailure;
  }
  ReplacingFile stateFile;
  if (!options.stateOut.empty() && !stateFile.Open(files.stateOut.mPath, &error)) {
    err << "brelvo-host: cannot write the state to " << options.stateOut << ": " << error << "\n";
    return kExitFailure;
  }

  if (options.offline) instance->Notify(kAAXNotification_EnteringOfflineMode);
  BlockBuffers in(inChannels, options.block), outBlock(outChannels, options.block);
  std::vector<float> interleaved(size_t(options.block) * size_t(std::max(inChannels, outChannels)));
  int64_t rendered = 0;
  for (;;) {
    const sf_count_t frames = sf_readf_float(input.get(), interleaved.data(), options.block);
    if (frames <= 0) break;
    for (sf_count_t i = 0; i < frames; ++i)
      for (int c = 0; c < inChannels; ++c) in.mData[size_t(c)][size_t(i)] = interleaved[size_t(i * inChannels + c)];
    instance->Render(in.mPointers.data(), outBlock.mPointers.data(), int(frames));
    for (sf_count_t i = 0; i < frames; ++i)
      for (int c = 0; c < outChannels; ++c)
        interleaved[size_t(i * outChannels + c)] = outBlock.mData[size_t(c)][size_t(i)];
    if (!output.Write(interleaved.data(), frames, &error)) {
      err << "brelvo-host: cannot write " << outPath << ": " << error << "\n";
      return kExitFailure;
    }
    rendered += frames;
  }
  if (options.offline) instance->Notify(kAAXNotification_ExitingOfflineMode);

  if (!options.stateOut.empty()) {
    std::vector<uint8_t> state;
    const AAX_Result result = instance->SaveState(&state);
    if (result != AAX_SUCCESS) {
      err << "brelvo-host: cannot save the state: " << ResultText(result) << "\n";
      return kExitFailure;
    }
    if (!stateFile.Write(state.data(), state.size(), &error)) {
      err << "brelvo-host: cannot write the state to " << options.stateOut << ": " << error << "\n";
      return kExitFailure;
    }
  }
  if (!output.Finish(&error)) {
    err << "brelvo-host: cannot write " << outPath << ": " << error << "\n";
    return kExitFailure;
  }
  if (!options.stateOut.empty() && !stateFile.Commit(&error)) {
    err << "brelvo-host: cannot write the state to " << options.stateOut << ": " << error << "\n";
    return kExitFailure;
  }

  const std::string shortData = ShortDataNote(input.get());
  if (!shortData.empty())
    err << "brelvo-host: warning: " << inPath << " ends early: " << shortData << "; rendered the " << rendered
        << " frames that are there\n";
  out << "Rendered " << rendered << " frames at " << inInfo.samplerate << " Hz, " << inChannels << " in / "
      << outChannels << " out, in blocks of " << options.block << ", to " << outPath << "\n";
  return kExitOK;
}

bool IsOutputParameter(const HostParameterInfo& info)
{
  return info.IsOutput();
}

int Measure(const Options& options, std::ostream& out, std::ostream& err)
{
  HostModule module;
  std::string error;
  if (!module.Load(options.module, &error)) {
    err << "brelvo-host: cannot measure: the plug-in module is not available (" << error
        << "). Build it first (target Brelvo), or name another with --module.\n";
    return kExitFailure;
  }
  const HostEffect& effect = *module.Effect();
  const HostComponent* component = FindComponentForInputs(effect, MeasureProgramme::kChannels);
  if (!component) {
    err << "brelvo-host: the effect describes no stereo component (it describes " << DescribedInputCounts(effect)
        << " input channels)\n";
    return kExitFailure;
  }
  std::unique_ptr<HostInstance> instance =
      HostInstance::Create(effect, *component, MeasureProgramme::kSampleRate, &error);
  if (!instance) {
    err << "brelvo-host: " << error << "\n";
    return kExitFailure;
  }
  const int settings = ApplySettings(options, instance.get(), err);
  if (settings != kExitOK) return settings;

  // The readings reach a host only as the "OUT:" parameters, written from the editor's timer
  // while "WriteAutomationData" is on.
  const std::string writeID = instance->FindParameterByName("WriteAutomationData");
  if (!writeID.empty()) instance->SetParameter(writeID.c_str(), 1.0);
  const bool hasGUI = instance->CreateGUI(&error);
  const AAX_Point view = instance->ViewSize();
  const bool editorAvailable = hasGUI && view.horz > 0.0f && view.vert > 0.0f;

  const int outChannels = instance->NumOutputs();
  BlockBuffers in(MeasureProgramme::kChannels, options.block), outBlock(outChannels, options.block);
  const int64_t total = MeasureProgramme::TotalFrames();
  for (int64_t first = 0; first < total; first += options.block) {
    const int frames = int(std::min<int64_t>(options.block, total - first));
    MeasureProgramme::Fill(first, frames, in.mPointers.data());
    instance->Render(in.mPointers.data(), outBlock.mPointers.data(), frames);
  }

  out << "Rendered the built-in programme through " << module.Path() << " via its entry points and render callback:\n  "
      << MeasureProgramme::Description() << "\n";
  if (!writeID.empty()) out << "\"WriteAutomationData\" was switched on before rendering.\n";
  if (editorAvailable)
    out << "The editor reports a view of " << view.horz << " x " << view.vert
        << ", but this harness cannot open editor windows yet, so the meters were not written to the host.\n";
  else
    out << "The editor is not available yet (the GUI object reports no view), so the meter output parameters "
           "were not written: they keep the values below.\n";

  const std::vector<HostParameterInfo> parameters = instance->ListParameters();
  int outputs = 0;
  for (const HostParameterInfo& p : parameters) outputs += IsOutputParameter(p) ? 1 : 0;
  out << "Output parameters as the host sees them (" << outputs << "):\n";
  for (const HostParameterInfo& p : parameters) {
    if (!IsOutputParameter(p)) continue;
    out << "  " << std::left << std::setw(4) << p.mID << " " << std::setw(28) << ("\"" + p.mName + "\"") << " "
        << std::setw(16) << p.mText << " (normalised " << std::fixed << std::setprecision(6) << p.mNormalized << ")\n";
    out.unsetf(std::ios::fixed);
  }
  out << "Automation writes received from the plug-in: " << instance->Automation().Count() << "\n";
  return kExitOK;
}

}  // namespace

int RunBrelvoHost(const std::vector<std::string>& args, const std::string& defaultModule, std::ostream& out,
                  std::ostream& err)
{
  Options options;
  options.module = defaultModule;
  std::string error;
  if (!ParseArguments(args, &options, &error)) {
    err << "brelvo-host: " << error << "\n(brelvo-host --help shows the usage)\n";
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

  const std::vector<std::string> renderOptions = {"--block", "--set",      "--bypass",    "--transport",
                                                  "--tempo", "--state-in", "--state-out", "--offline"};
  const std::vector<std::string> measureOptions = {"--block", "--set", "--state-in", "--transport", "--tempo"};
  int status = kExitUsage;
  if (options.command == "describe") {
    if (!CheckOptionsFor(options, {}, &error) || !options.positional.empty()) {
      err << "brelvo-host: " << (error.empty() ? "describe takes no file, not " + Quoted(options.positional[0]) : error)
          << "\n";
      return kExitUsage;
    }
    status = Describe(options, out, err);
  } else if (options.command == "render") {
    if (!CheckOptionsFor(options, renderOptions, &error)) {
      err << "brelvo-host: " << error << "\n";
      return kExitUsage;
    }
    status = Render(options, out, err);
  } else if (options.command == "measure") {
    if (!CheckOptionsFor(options, measureOptions, &error) || !options.positional.empty()) {
      err << "brelvo-host: " << (error.empty() ? "measure takes no file, not " + Quoted(options.positional[0]) : error)
          << "\n";
      return kExitUsage;
    }
    status = Measure(options, out, err);
  } else {
    err << "brelvo-host: unknown command " << Quoted(options.command) << "\n(brelvo-host --help shows the usage)\n";
  }
  return status;
}
