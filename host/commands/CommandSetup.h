// What the commands of brelvo-host share: their exit status, the module, an instance of its effect
// set up as the command line says, and the editor opened in a window as a host opens it.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "host/commands/CommandOptions.h"
#include "host/editor/HostEditorWindow.h"
#include "host/plugin/HostInstance.h"
#include "host/plugin/HostModule.h"

class AudioInputFile;

enum ExitStatus {
  kExitOK = 0,
  kExitFailure = 1,
  kExitUsage = 2,  // a wrong command line
};

// Loads the module at path; false with a message.
bool LoadModule(HostModule* module, const std::string& path, std::ostream& err);

// Opens the audio file at path to play through the plug-in: false with a message when it cannot be
// opened, or when its header gives a rate the plug-in does not measure at (named with the range).
// live: a stream is opened once its header is read (AudioInputFile::Open).
bool OpenAudioInput(const std::string& path, AudioInputFile* file, std::ostream& err, bool live = false);

// Says that the input at path holds no audio: as its header says, or as reading it showed.
void ReportNoAudio(const std::string& path, std::ostream& err);

// Warns when fewer frames came from the file at path than its header promises (when it can know),
// saying how many it promised, and what the command did ("rendered") with the frames there were;
// when a WAV's size of its audio wrapped round past 4 GiB, read to its end; and when bytes after
// a WAV's audio, neither audio nor chunks, were not read; and when an Ogg stream was cut short.
void WarnIfEndedEarly(const std::string& path, const AudioInputFile& file, int64_t frames, const char* done,
                      std::ostream& err);

// An instance of the module's effect for the audio a command plays (named as messages show it),
// with the command line's settings applied: transport, state, parameters, bypass, GUI scale. Null,
// with a message and the exit status in *status, on failure: a wrong --set is a command-line error.
std::unique_ptr<HostInstance> MakeInstance(const CommandOptions& options, const HostModule& module,
                                           const std::string& sourceName, int channels, double sampleRate, int* status,
                                           std::ostream& err);

// What the effect's answer to a state chunk call means.
std::string StateResultText(AAX_Result result);

// True when the instance's GUI object reports a view to show; false with the reason.
bool EditorHasView(const HostInstance& instance, std::string* reason);

// Opens the editor in a new window as a host does, to close after closeAfter seconds when above 0;
// null with the reason when it cannot.
std::unique_ptr<HostEditorWindow> OpenEditor(HostInstance* instance, std::string* reason, double closeAfter = 0.0);
