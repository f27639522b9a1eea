#include "host/commands/CommandSetup.h"

#include <charconv>
#include <cmath>

#include "engine/levels/SampleRateRange.h"
#include "host/audio/HostAudioFile.h"
#include "host/output/HostFiles.h"
#include "host/output/HostText.h"
#include "plug/StateMarkup.h"

namespace {

// The most a state can be: the plug-in framework reads a state document of at most its markup
// bound after the document's 4-byte length, and refuses anything larger unread.
constexpr size_t kMaxStateBytes = 4 + StateMarkupLimits::kMaxBytes;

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

// Restores the state saved in path; false with a message naming the file and why it was refused.
bool LoadStateFile(const std::string& path, HostInstance* instance, std::ostream& err)
{
  std::vector<uint8_t> state;
  std::string reason;
  if (!ReadWholeFile(path, kMaxStateBytes, "the most a plug-in state can be", &state, &reason)) {
    err << "brelvo-host: cannot read the state from " << PrintableText(path) << ": " << PrintableText(reason) << "\n";
    return false;
  }
  const AAX_Result result = instance->LoadState(state);
  if (result == AAX_SUCCESS) return true;
  err << "brelvo-host: the effect refused the state in " << PrintableText(path) << ": "
      << (state.empty() ? std::string("the file is empty") : StateResultText(result)) << "\n";
  return false;
}

// Applies the settings of the command line: transport, state, parameters, bypass. Returns the exit
// status: a wrong --set is a command-line error.
int ApplySettings(const CommandOptions& options, HostInstance* instance, std::ostream& err)
{
  instance->Transport().mPlaying = options.playing;
  instance->Transport().mTempo = options.tempo;
  if (!options.stateIn.empty() && !LoadStateFile(options.stateIn, instance, err)) return kExitFailure;
  for (const std::string& assignment : options.sets) {
    std::string error;
    const HostInstance::Assignment result = instance->SetParameterFromAssignment(assignment, &error);
    if (result != HostInstance::Assignment::kApplied) {
      err << "brelvo-host: " << PrintableText(error) << "\n";
      return result == HostInstance::Assignment::kWrong ? kExitUsage : kExitFailure;
    }
  }
  if (options.bypass) instance->SetParameter(kAAX_ParameterID_MasterBypass, 1.0);
  return kExitOK;
}

// Sets "GUI Scale" as --scale gives it; false with a message.
bool ApplyScale(const std::string& scale, HostInstance* instance, std::ostream& err)
{
  if (scale.empty()) return true;
  std::string error;
  const HostInstance::Assignment result = instance->SetParameterFromAssignment("GUI Scale=" + scale, &error);
  if (result == HostInstance::Assignment::kApplied) return true;
  err << "brelvo-host: --scale: " << PrintableText(error) << "\n";
  return false;
}

// A sample rate as a header holds it: in its shortest decimal form, or what it is when not a number.
std::string SampleRateText(double sampleRate)
{
  if (std::isnan(sampleRate)) return "not a number";
  if (std::isinf(sampleRate)) return sampleRate > 0 ? "infinite" : "minus infinity";
  char text[400];  // room for every finite double written out in full
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, sampleRate, std::chars_format::fixed);
  if (end.ec != std::errc()) return "unreadable";
  return std::string(text, end.ptr) + " Hz";
}

// Audio is played only at the rates the plug-in measures at; true (with a message) for any other.
bool RefuseSampleRate(const std::string& path, double sampleRate, std::ostream& err)
{
  if (IsSupportedSampleRate(sampleRate)) return false;
  err << "brelvo-host: " << PrintableText(path) << " has a sample rate of " << SampleRateText(sampleRate)
      << "; the plug-in supports " << kLowestSampleRate << " Hz to " << kHighestSampleRate << " Hz\n";
  return true;
}

// What the end of an Ogg input shows of the part read: to where one cut short ends, or the first
// of chained streams alone.
void WarnOfOggEnd(const std::string& warning, OggPages::End end, int64_t frames, const char* done, std::ostream& err)
{
  const std::string count = frames >= 0 ? " the " + std::to_string(frames) + " frames" : "";
  if (end == OggPages::End::kChained)
    err << warning << " holds chained Ogg streams; " << done << (frames >= 0 ? count + " of" : "")
        << " the first one only\n";
  else if (end != OggPages::End::kWhole)
    err << warning
        << (end == OggPages::End::kWithinPage ? " ends within an Ogg page"
                                              : " ends without the Ogg page that ends its stream")
        << ": it was cut short; " << done << (frames >= 0 ? count + " that are there\n" : " it to where it ends\n");
}

}  // namespace

bool LoadModule(HostModule* module, const std::string& path, std::ostream& err)
{
  std::string error;
  if (module->Load(path, &error)) return true;
  err << "brelvo-host: " << PrintableText(error) << "\n";
  return false;
}

bool OpenAudioInput(const std::string& path, AudioInputFile* file, std::ostream& err, bool live)
{
  std::string reason;
  const bool opened = file->Open(path, &reason, live);
  double sampleRate = 0.0;
  if (file->HeaderSampleRate(&sampleRate) && RefuseSampleRate(path, sampleRate, err)) return false;
  if (opened) return true;
  err << "brelvo-host: cannot open " << PrintableText(path) << ": " << PrintableText(reason) << "\n";
  return false;
}

void ReportNoAudio(const std::string& path, std::ostream& err)
{
  err << "brelvo-host: " << PrintableText(path) << " holds no audio\n";
}

void WarnIfEndedEarly(const std::string& path, const AudioInputFile& file, int64_t frames, const char* done,
                      std::ostream& err)
{
  const int64_t promised = file.PromisedFrames();
  const std::string warning = "brelvo-host: warning: " + PrintableText(path);
  if (file.WrappedDataBytes() >= 0)
    err << warning << " gives its audio data a size of " << file.WrappedDataBytes()
        << " bytes, wrapped round at 4 GiB; " << done << " the " << frames << " frames to its end\n";
  if (file.BytesNotRead() > 0)
    err << warning << " holds " << file.BytesNotRead() << " bytes after its audio data that are not "
        << file.BytesNotReadAreNot() << "; " << done << " the " << frames << " frames before them\n";
  WarnOfOggEnd(warning, file.OggEnd(), frames, done, err);
  if (promised < 0 || frames >= promised) return;
  err << warning << " ends early: its header promises " << promised << " frames; " << done << " the " << frames
      << " frames that are there\n";
}

std::unique_ptr<HostInstance> MakeInstance(const CommandOptions& options, const HostModule& module,
                                           const std::string& sourceName, int channels, double sampleRate, int* status,
                                           std::ostream& err)
{
  *status = kExitFailure;
  const HostEffect& effect = *module.Effect();
  const HostComponent* component = FindComponentForInputs(effect, channels);
  if (!component) {
    err << "brelvo-host: " << sourceName << " has " << channels << " channels; the effect describes components for "
        << DescribedInputCounts(effect) << " input channels\n";
    return nullptr;
  }
  std::string error;
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *component, sampleRate, &error);
  if (!instance) {
    err << "brelvo-host: " << PrintableText(error) << "\n";
    return nullptr;
  }
  *status = ApplySettings(options, instance.get(), err);
  if (*status != kExitOK) return nullptr;
  if (!ApplyScale(options.scale, instance.get(), err)) {
    *status = kExitFailure;
    return nullptr;
  }
  return instance;
}

std::string StateResultText(AAX_Result result)
{
  switch (result) {
  case AAX_ERROR_INVALID_CHUNK_INDEX: return "the effect keeps no state chunk";
  case AAX_ERROR_INVALID_CHUNK_ID: return "the effect could not give or take its state";
  case AAX_ERROR_CHUNK_REFUSED:
    return "it is not a state the effect can load (damaged, cut short, or saved by another effect)";
  default: return "the effect answered with code " + std::to_string(result);
  }
}

bool EditorHasView(const HostInstance& instance, std::string* reason)
{
  const AAX_Point view = instance.ViewSize();
  if (view.horz > 0.0f && view.vert > 0.0f) return true;
  *reason = "the effect's GUI object reports no view";
  return false;
}

std::unique_ptr<HostEditorWindow> OpenEditor(HostInstance* instance, std::string* reason, double closeAfter)
{
  if (!instance->CreateGUI(reason) || !EditorHasView(*instance, reason)) return nullptr;
  const AAX_Point view = instance->ViewSize();
  std::unique_ptr<HostEditorWindow> window(new HostEditorWindow("Brelvo"));
  if (instance->SetViewContainer(window.get()) != AAX_SUCCESS || !window->HasChild()) {
    instance->SetViewContainer(nullptr);
    *reason = "the editor did not open in the window";
    return nullptr;
  }
  window->SetViewSize(view);
  // Counted from when the window is on the screen; set before it shows too, so that a menu the user
  // opens while it comes up ends as well.
  const auto endEditor = [instance] { instance->SetViewContainer(nullptr); };
  if (closeAfter > 0.0) window->CloseAfter(closeAfter, endEditor);
  window->Show();
  if (closeAfter > 0.0) window->CloseAfter(closeAfter, endEditor);
  return window;
}
