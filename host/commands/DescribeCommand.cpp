/*
 * Prints what the describe command reports about a module: the module's names and versions, then
 * each effect with its components' fields and properties, then the parameters. The parameters come
 * from one instance made from the first component of the module's effect at 48 kHz. Each text
 * passes through PrintableText before output. The only check on the command line is that no file
 * was given.
 */
#include "host/commands/DescribeCommand.h"

#include <cstdio>
#include <iomanip>

#include "host/commands/CommandSetup.h"
#include "host/output/HostText.h"

namespace {

// Eight hex digits with a prefix, zero-padded, so 5 gives "0x00000005"; the buffer holds the 10
// characters and the terminator.
std::string Hex(uint32_t value)
{
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

// Splits a packed version into the bits above 16, bits 8 to 15 and the low 8 bits, so 0x00010203
// reads "1.2.3".
std::string VersionText(uint32_t version)
{
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

// The raw format in hex followed by the channel count that AAX_StemChannelCount gives for it.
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
  // Properties without a name still show their number, which PrintComponent prints in front of
  // this.
  default: return "property";
  }
}

std::string PropertyValueText(uint32_t property, int32_t value)
{
  switch (property) {
  case kAAXProperty_ManufacturerID:
  case kAAXProperty_ProductID:
  case kAAXProperty_PlugInID_Native:
  // The four ID properties are shown as four-character codes, in quotes.
  case kAAXProperty_PlugInID_AudioSuite: return "'" + FourCCText(uint32_t(value)) + "'";
  case kAAXProperty_InputStemFormat:
  case kAAXProperty_OutputStemFormat: return StemText(AAX_EStemFormat(value));
  // Every other property shows its plain signed value.
  default: return std::to_string(value);
  }
}

std::string FieldText(const HostField& field)
{
  // mNodeType indexes this table directly, so it is only read when the value is at most
  // kAAX_MIDINode_Transport; a higher value prints "unknown".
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
  // A kind not handled above prints its index alone.
  return text;
}

void PrintModule(const HostModule& module, std::ostream& out)
{
  const HostCollection& collection = *module.Description();
  out << "Module: " << PrintableText(module.Path()) << " (interface version "
      << Hex(uint32_t(module.InterfaceVersion() >> 32)) << ")\n";
  for (const std::string& name : collection.mManufacturerNames) out << "Manufacturer: " << PrintableText(name) << "\n";
  for (const std::string& name : collection.mPackageNames) out << "Package: " << PrintableText(name) << "\n";
  out << "Package version: " << VersionText(collection.mPackageVersion) << " (" << Hex(collection.mPackageVersion)
      << ")\n";
}

void PrintComponent(const HostComponent& component, int number, std::ostream& out)
{
  out << "  component " << number << ": input " << StemText(component.InputStemFormat()) << ", output "
      << StemText(component.OutputStemFormat()) << "\n    fields:";
  for (const HostField& field : component.mFields) out << "\n      " << PrintableText(FieldText(field));
  out << "\n    properties:";
  // A component may have no property set: then the heading stands with nothing under it.
  if (component.mProperties)
    for (const auto& entry : component.mProperties->mProperties)
      out << "\n      " << entry.first << " " << PropertyName(entry.first) << " = "
          << PrintableText(PropertyValueText(entry.first, entry.second));
  out << "\n";
}

void PrintEffect(const HostEffect& effect, std::ostream& out)
{
  out << "Effect: " << PrintableText(effect.mEffectID) << "\n";
  for (const std::string& name : effect.mNames) out << "  name: " << PrintableText(name) << "\n";
  for (uint32_t category : effect.mCategories) out << "  category: " << Hex(category) << "\n";
  out << "  creation callbacks: effect parameters " << (effect.Proc(kAAXProcPtr_CreateEffectParameters) ? "yes" : "no")
      << ", GUI " << (effect.Proc(kAAXProcPtr_CreateEffectGUI) ? "yes" : "no") << "\n";
  int number = 0;
  // Components are numbered from 1 in the order the effect lists them.
  for (const HostComponent* component : effect.mComponents) PrintComponent(*component, ++number, out);
}

void PrintParameters(const HostInstance& instance, std::ostream& out)
{
  const std::vector<HostParameterInfo> parameters = instance.ListParameters();
  out << "Parameters (" << parameters.size() << "):\n";
  for (const HostParameterInfo& p : parameters) {
    // std::left stays set on the stream, so every ID is padded to 15 columns on the left.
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

int RunDescribe(const CommandOptions& options, std::ostream& out, std::ostream& err)
{
  HostModule module;
  if (!LoadModule(&module, options.module, err)) return kExitFailure;
  PrintModule(module, out);
  // Every effect the module describes is printed, but only module.Effect() is used for the
  // parameters below.
  for (const HostEffect* effect : module.Description()->mEffects) PrintEffect(*effect, out);

  // The parameters as an instance of the first component lists them.
  const HostEffect& effect = *module.Effect();
  if (effect.mComponents.empty()) {
    err << "brelvo-host: the effect describes no component\n";
    return kExitFailure;
  }
  std::string error;
  // The rate is fixed at 48000 because describe plays no audio that would set it.
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *effect.mComponents.front(), 48000.0, &error);
  if (!instance) {
    err << "brelvo-host: " << PrintableText(error) << "\n";
    return kExitFailure;
  }
  PrintParameters(*instance, out);
  return kExitOK;
}

bool CheckNoFile(const CommandOptions& options, std::string* error)
{
  if (options.positional.empty()) return true;
  *error = "describe takes no file, not " + Quoted(options.positional[0]);
  return false;
}

}  // namespace

// The entries are, in order, the name, the synopsis and help text that UsageText lists, the
// command's ID, the check on its files, and the function that runs it.
const CommandSpec kDescribe = {
    "describe",
    "describe",
    "the effect, its components (stem formats, IDs, properties) and\n"
    "every host parameter with its range, steps and display",
    kDescribeCommand,
    CheckNoFile,
    RunDescribe,
};
