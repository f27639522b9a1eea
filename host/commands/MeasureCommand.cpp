#include "host/commands/MeasureCommand.h"

#include <chrono>
#include <iomanip>
#include <sstream>
#include <thread>

#include "host/commands/CommandFiles.h"
#include "host/commands/CommandSetup.h"
#include "host/commands/MeasuringEditor.h"
#include "host/commands/PlaySource.h"
#include "host/editor/HostPlayer.h"
#include "host/output/HostText.h"
#include "host/output/JSONWriter.h"

namespace {

// One readout as the editor shows it.
struct ShownReadout
{
  std::string mCaption, mText, mUnit;
  std::string Shown() const { return mUnit.empty() ? mText : mText + " " + mUnit; }
};

// What a measurement found, as the report gives it.
struct Measurement
{
  std::string writeID;  // the switch that makes the plug-in write its meters; empty when it has none
  bool editorOpened = false;
  std::string editorError;  // why the editor was not opened
  AAX_Point view;
  std::vector<ShownReadout> readouts;
  std::string mode;                        // the plug-in's current mode ("Type"); empty without modes
  std::vector<HostParameterInfo> outputs;  // the output parameters of that mode
};

// The snapshot of measure by what it is on disk, checked before anything is read: it must not be
// the audio file or the state file read, whatever paths or links name them.
bool IdentifySnapshot(const CommandOptions& options, FileIdentity* snapshot, std::ostream& err)
{
  if (options.snapshot.empty()) return true;
  const std::string inPath = options.positional.empty() ? std::string() : options.positional[0];
  FileIdentity input, stateIn;
  std::string reason;
  if (!inPath.empty()) IdentifyFile(inPath, &input, &reason);
  if (!options.stateIn.empty()) IdentifyFile(options.stateIn, &stateIn, &reason);
  if (!IdentifyOutputFile(options.snapshot, snapshot, err)) return false;
  return CheckFilesDistinct(
      {
          {"the snapshot must not be the input file", options.snapshot, *snapshot, inPath, input, true},
          {"the snapshot must not be the state file read", options.snapshot, *snapshot, options.stateIn, stateIn, true},
      },
      err);
}

// Loads the module; false with a message that says how to get one.
bool LoadMeasuredModule(const CommandOptions& options, HostModule* module, std::ostream& err)
{
  std::string error;
  if (module->Load(options.module, &error)) return true;
  err << "brelvo-host: cannot measure: the plug-in module is not available (" << PrintableText(error)
      << "). Build it first (target Brelvo), or name another with --module.\n";
  return false;
}

// The meters are written to the "OUT:" parameters from the editor's timer while
// "WriteAutomationData" is on. Returns its ID; empty when the plug-in has no such switch.
std::string SwitchOnMeterWrites(HostInstance* instance)
{
  const std::string writeID = instance->FindParameterByName("WriteAutomationData");
  if (!writeID.empty()) instance->SetParameter(writeID.c_str(), 1.0);
  return writeID;
}

// The readings reach a host only while the editor is open, so measuring opens it; without a display
// the harness starts a virtual one for it. An effect without an editor is rendered all the same,
// and says so. False with a message when its editor cannot be opened, or when --snapshot asks for
// one that is not there.
bool OpenEditorToMeasure(const CommandOptions& options, HostInstance* instance, MeasuringEditor* editor,
                         Measurement* measurement, std::ostream& err)
{
  std::string& reason = measurement->editorError;
  const bool hasEditor = instance->CreateGUI(&reason) && EditorHasView(*instance, &reason);
  if (hasEditor && !editor->Open(instance, err, &reason)) {
    editor->Close(instance);
    err << "brelvo-host: cannot measure: the editor could not be opened: " << PrintableText(reason)
        << " (the meters reach the host only while the editor is open)\n";
    return false;
  }
  measurement->editorOpened = editor->Window() != nullptr;
  measurement->view = instance->ViewSize();
  if (options.snapshot.empty() || measurement->editorOpened) return true;
  err << "brelvo-host: --snapshot needs the editor on a display: " << PrintableText(reason) << "\n";
  return false;
}

// Renders the whole source as fast as it goes, with the editor's timer running while the editor is
// open; then the transport stops, as a host's does at the end of its playback. With the editor open,
// that makes the plug-in refresh the readings with the audio after its last refresh period at the
// timer's next tick, which is waited for, so that the readings hold every frame however the audio
// came in.
void PlayToEnd(HostPlayer* player, HostInstance* instance, bool withEditor)
{
  player->Start(false, false);
  if (withEditor) {
    HostEditorWindow::Pump(0.0);
    while (!player->Ended()) HostEditorWindow::Pump(0.005);
  } else {
    while (!player->Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  player->Stop();
  instance->Transport().mPlaying = false;
  instance->Notify(kAAXNotification_TransportStopped);
  std::string pending;
  while (withEditor && instance->GetCustomText(kAAX_CustomData_StopRefreshPending, &pending) && pending == "1")
    HostEditorWindow::Pump(0.005);
}

// The readouts of the open editor's current mode, from the effect's "caption<TAB>text<TAB>unit"
// lines; empty when the effect gives none.
std::vector<ShownReadout> ReadShownReadouts(const HostInstance& instance)
{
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

// Reads what the editor shows at the end on this thread, which runs the editor, writes its window
// to the snapshot when asked and the source was measured, and closes it. False with a message when
// the snapshot cannot be written.
bool CloseEditorAfterMeasuring(const CommandOptions& options, const FileIdentity& snapshot, bool measured,
                               HostInstance* instance, MeasuringEditor* editor, Measurement* measurement,
                               std::ostream& err)
{
  HostEditorWindow* window = editor->Window();
  if (window) measurement->readouts = ReadShownReadouts(*instance);
  std::string error;
  const bool snapshotFailed =
      window && !options.snapshot.empty() && measured && !window->Snapshot(snapshot.mPath, &error);
  editor->Close(instance);
  if (!snapshotFailed) return true;
  err << "brelvo-host: cannot write the snapshot " << PrintableText(options.snapshot) << ": " << PrintableText(error)
      << "\n";
  return false;
}

// False with a message when the source could not be played; a warning when it held fewer frames
// than it said.
bool CheckPlayed(const HostPlayer& player, const PlaySource& source, std::ostream& err)
{
  if (!player.Finished()) {
    err << "brelvo-host: cannot measure " << PrintableText(source.mPath) << ": " << PrintableText(player.Failure())
        << "\n";
    return false;
  }
  if (source.mFromFile && player.FramesRendered() == 0) {
    ReportNoAudio(source.mPath, err);
    return false;
  }
  if (source.mFromFile) WarnIfEndedEarly(source.mPath, source.mFile, player.FramesRendered(), "measured", err);
  return true;
}

// The plug-in writes the outputs of its current mode ("Type"): those are the ones reported; all
// of them for a plug-in without modes.
void SelectModeOutputs(const HostInstance& instance, Measurement* measurement)
{
  const std::vector<HostParameterInfo> all = instance.ListParameters();
  for (const HostParameterInfo& p : all)
    if (p.mName == "Type") measurement->mode = p.mText;
  std::vector<HostParameterInfo> ofMode, every;
  for (const HostParameterInfo& p : all) {
    if (!p.IsOutput()) continue;
    every.push_back(p);
    if (p.mName.rfind("OUT:" + measurement->mode + " ", 0) == 0) ofMode.push_back(p);
  }
  measurement->outputs = ofMode.empty() || measurement->mode.empty() ? every : ofMode;
}

void PrintJSON(const Measurement& measurement, std::ostream& out)
{
  JSONWriter json(out);
  json.BeginObject();
  json.BeginObject("readouts");
  for (const ShownReadout& readout : measurement.readouts) json.StringMember(readout.mCaption, readout.Shown());
  json.EndObject();
  json.BeginObject("outputs");
  for (const HostParameterInfo& p : measurement.outputs) json.NumberMember(p.mName, p.mText);
  json.EndObject();
  json.EndObject();
  out << "\n";
}

void PrintHowMeasured(const CommandOptions& options, const PlaySource& source, const HostModule& module,
                      const Measurement& measurement, int64_t frames, std::ostream& out)
{
  out << "Rendered " << source.Description(frames) << "\n  through " << PrintableText(module.Path())
      << " via its entry points and render callback.\n";
  if (!measurement.writeID.empty()) out << "\"WriteAutomationData\" was switched on before rendering.\n";
  if (measurement.editorOpened)
    out << "The editor was open in a window of " << measurement.view.horz << " x " << measurement.view.vert
        << " while rendering; its timer wrote the meters to the host.\n";
  else
    out << "The editor could not be opened (" << PrintableText(measurement.editorError)
        << "), so the meter output parameters were not written: they keep the values below.\n";
  if (!options.snapshot.empty())
    out << "The editor's window as it was on screen at the end: " << PrintableText(options.snapshot) << "\n";
}

void PrintReadouts(const Measurement& measurement, std::ostream& out)
{
  if (measurement.readouts.empty()) return;
  const std::string& mode = measurement.mode;
  out << "Readouts as the editor shows them" << (mode.empty() ? "" : " in \"" + PrintableText(mode) + "\" mode")
      << ":\n";
  for (const ShownReadout& readout : measurement.readouts)
    out << "  " << std::left << std::setw(28) << PrintableText(readout.mCaption) << std::right << std::setw(8)
        << PrintableText(readout.mText) << " " << PrintableText(readout.mUnit) << "\n";
  out << std::left;
}

void PrintOutputs(const Measurement& measurement, std::ostream& out)
{
  const std::string& mode = measurement.mode;
  out << "Output parameters as the host sees them" << (mode.empty() ? "" : " of \"" + PrintableText(mode) + "\" mode")
      << " (" << measurement.outputs.size() << "):\n";
  for (const HostParameterInfo& p : measurement.outputs) {
    out << "  " << std::left << std::setw(4) << PrintableText(p.mID) << " " << std::setw(28)
        << ("\"" + PrintableText(p.mName) + "\"") << " " << std::setw(16) << PrintableText(p.mText) << " (normalised "
        << std::fixed << std::setprecision(6) << p.mNormalized << ")\n";
    out.unsetf(std::ios::fixed);
  }
}

int RunMeasure(const CommandOptions& options, std::ostream& out, std::ostream& err)
{
  FileIdentity snapshot;
  if (!IdentifySnapshot(options, &snapshot, err)) return kExitFailure;
  PlaySource source;
  if (!LoadPlaySource(options, &source, err)) return kExitFailure;
  HostModule module;
  if (!LoadMeasuredModule(options, &module, err)) return kExitFailure;
  int status = kExitOK;
  std::unique_ptr<HostInstance> instance =
      MakeInstance(options, module, source.Name(), source.Channels(), source.SampleRate(), &status, err);
  if (!instance) return status;

  Measurement measurement;
  measurement.writeID = SwitchOnMeterWrites(instance.get());
  MeasuringEditor editor;
  if (!OpenEditorToMeasure(options, instance.get(), &editor, &measurement, err)) return kExitFailure;
  HostPlayer player(instance.get(), source.File(), options.block);
  PlayToEnd(&player, instance.get(), measurement.editorOpened);
  // A stream shows that it holds no audio only once it is read.
  const bool measured = player.Finished() && (!source.mFromFile || player.FramesRendered() > 0);
  if (!CloseEditorAfterMeasuring(options, snapshot, measured, instance.get(), &editor, &measurement, err) ||
      !CheckPlayed(player, source, err))
    return kExitFailure;

  SelectModeOutputs(*instance, &measurement);
  if (options.json) {
    PrintJSON(measurement, out);
    return kExitOK;
  }
  PrintHowMeasured(options, source, module, measurement, player.FramesRendered(), out);
  PrintReadouts(measurement, out);
  PrintOutputs(measurement, out);
  out << "Automation writes received from the plug-in: " << instance->Automation().Count() << "\n";
  return kExitOK;
}

}  // namespace

const CommandSpec kMeasure = {
    "measure",
    "measure [IN.wav]",
    "render the file, or the built-in programme (20 s stereo at 48 kHz), with\n"
    "the editor open, as a host does, and print the current mode's readouts\n"
    "as the editor shows them and the \"OUT:\" parameters as the host sees\n"
    "them; without a display it starts a virtual one (Xvfb)",
    kMeasureCommand,
    CheckAtMostOneFile,
    RunMeasure,
};
