/*
 * Runs the render command. First it checks that exactly two files are named. Then it identifies
 * every file by what it is on disk, so that nothing written is also read. It opens the input,
 * loads the module and makes an instance sized to the input's channels and rate. Rendering runs
 * block by block into an output made beside its target. After it, the state is saved and written,
 * and then the audio and the state are put in their targets' places, in that order. Any failure on
 * the way returns kExitFailure, or MakeInstance's own status.
 */
#include "host/commands/RenderCommand.h"

#include "host/audio/AudioOutputFile.h"
#include "host/audio/BlockBuffers.h"
#include "host/audio/HostAudioFile.h"
#include "host/commands/CommandFiles.h"
#include "host/commands/CommandSetup.h"
#include "host/output/HostText.h"

namespace {

// Too few files and too many give different messages, and the extra one is named by quoting the
// third argument.
bool CheckInputAndOutput(const CommandOptions& options, std::string* error)
{
  if (options.positional.size() < 2)
    *error = "render needs an input and an output file";
  else if (options.positional.size() > 2)
    *error = "render takes an input and an output file; " + Quoted(options.positional[2]) + " is one too many";
  else
    return true;
  return false;
}

// The files of a render by what they are on disk, checked before anything is read or written:
// nothing written may be a file that is read, whatever paths or links name it.
struct RenderFiles
{
  std::string inPath, outPath;
  FileIdentity input, output, stateIn, stateOut;
};

// Output files must be identified for the render to go on. The input and the state read are
// identified, but their results do not stop it here.
bool IdentifyRenderFiles(const CommandOptions& options, RenderFiles* files, std::ostream& err)
{
  files->inPath = options.positional[0];
  files->outPath = options.positional[1];
  const std::string &inPath = files->inPath, &outPath = files->outPath;
  std::string reason;
  if (RefuseFolderInput(inPath, err)) return false;
  IdentifyFile(inPath, &files->input, &reason);
  if (!options.stateIn.empty()) IdentifyFile(options.stateIn, &files->stateIn, &reason);
  if (!IdentifyOutputFile(outPath, &files->output, err)) return false;
  if (!options.stateOut.empty() && !IdentifyOutputFile(options.stateOut, &files->stateOut, err)) return false;
  // The four pairs cover each way a file written could be the input, the state read, or the other
  // file written.
  return CheckFilesDistinct(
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

void ReportCannotWriteState(const std::string& path, const std::string& error, std::ostream& err)
{
  err << "brelvo-host: cannot write the state to " << PrintableText(path) << ": " << PrintableText(error) << "\n";
}

// What a render writes: the audio and, with --state-out, the state, each made beside its target
// first and put in its place only once complete.
struct RenderOutputs
{
  AudioOutputFile audio;
  ReplacingFile state;

  // The files are opened at their resolved paths (FileIdentity::mPath), while messages use the
  // paths as given. The audio is opened first, so a state file that cannot be opened fails the
  // render after the audio output is already open.
  bool Open(const CommandOptions& options, const RenderFiles& files, int sampleRate, int channels, std::ostream& err)
  {
    std::string error;
    if (!audio.Open(files.output.mPath, sampleRate, channels, &error)) {
      ReportCannotWrite(files.outPath, error, err);
      return false;
    }
    if (options.stateOut.empty() || state.Open(files.stateOut.mPath, &error)) return true;
    ReportCannotWriteState(options.stateOut, error, err);
    return false;
  }

  // The instance's state, saved after rendering, into the state file.
  bool WriteState(const CommandOptions& options, HostInstance* instance, std::ostream& err)
  {
    // The state is saved after rendering, so it holds what the instance has after processing the
    // whole input.
    if (options.stateOut.empty()) return true;
    std::vector<uint8_t> data;
    const AAX_Result result = instance->SaveState(&data);
    if (result != AAX_SUCCESS) {
      err << "brelvo-host: cannot save the state: " << StateResultText(result) << "\n";
      return false;
    }
    std::string error;
    if (state.Write(data.data(), data.size(), &error)) return true;
    ReportCannotWriteState(options.stateOut, error, err);
    return false;
  }

  // Puts the audio, then the state, in their targets' places.
  bool Finish(const CommandOptions& options, const RenderFiles& files, std::ostream& err)
  {
    std::string error;
    // The audio replaces its target before the state is committed, so a state commit that fails
    // still leaves the new audio in place.
    if (!audio.Finish(&error)) {
      ReportCannotWrite(files.outPath, error, err);
      return false;
    }
    if (options.stateOut.empty() || state.Commit(&error)) return true;
    ReportCannotWriteState(options.stateOut, error, err);
    return false;
  }
};

// Renders the whole input through the instance into the audio output, block by block; the frames
// rendered in *rendered. False with a message when a block cannot be read or written.
bool RenderBlocks(const CommandOptions& options, const RenderFiles& files, AudioInputFile* input,
                  HostInstance* instance, AudioOutputFile* output, int64_t* rendered, std::ostream& err)
{
  const int outChannels = instance->NumOutputs();
  // Every buffer holds options.block frames. For example, a block of 512 with 2 outputs makes an
  // interleaved buffer of 1024 floats.
  BlockBuffers in(input->Channels(), options.block), out(outChannels, options.block);
  std::vector<float> interleaved(size_t(options.block) * size_t(outChannels));
  std::string error;
  for (;;) {
    const int frames = input->Read(in.mPointers.data(), options.block, &error);
    if (frames < 0) {
      err << "brelvo-host: cannot read " << PrintableText(files.inPath) << ": " << PrintableText(error) << "\n";
      return false;
    }
    // Zero frames on the first read means the input holds no audio, which is a failure. Zero
    // frames later is the normal end.
    if (frames == 0 && *rendered == 0) {
      // A stream shows that it holds no audio only once it is read.
      ReportNoAudio(files.inPath, err);
      return false;
    }
    if (frames == 0) return true;
    instance->Render(in.mPointers.data(), out.mPointers.data(), frames);
    // Frame i of channel c goes to index i * outChannels + c. With 2 channels, frame 3 of channel
    // 1 lands at 7.
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < outChannels; ++c) interleaved[size_t(i * outChannels + c)] = out.mData[size_t(c)][size_t(i)];
    if (!output->Write(interleaved.data(), frames, &error)) {
      ReportCannotWrite(files.outPath, error, err);
      return false;
    }
    *rendered += frames;
  }
}

void ReportRendered(const CommandOptions& options, const RenderFiles& files, const AudioInputFile& input,
                    int outChannels, int64_t rendered, std::ostream& out, std::ostream& err)
{
  // Compares the frames rendered with the length the input gave, so a file that ends before its
  // header says draws a warning.
  WarnIfEndedEarly(files.inPath, input, rendered, "rendered", err);
  out << "Rendered " << rendered << " frames at " << input.SampleRate() << " Hz, " << input.Channels() << " in / "
      << outChannels << " out, in blocks of " << options.block << ", to " << PrintableText(files.outPath) << "\n";
}

int RunRender(const CommandOptions& options, std::ostream& out, std::ostream& err)
{
  RenderFiles files;
  if (!IdentifyRenderFiles(options, &files, err)) return kExitFailure;
  AudioInputFile input;
  if (!OpenAudioInput(files.inPath, &input, err)) return kExitFailure;
  // A header that says zero frames is refused before the module is loaded. Input that shows it is
  // empty only when read is caught in RenderBlocks.
  if (input.Frames() == 0) {
    ReportNoAudio(files.inPath, err);
    return kExitFailure;
  }
  HostModule module;
  if (!LoadModule(&module, options.module, err)) return kExitFailure;
  int status = kExitOK;
  std::unique_ptr<HostInstance> instance =
      MakeInstance(options, module, PrintableText(files.inPath), input.Channels(), input.SampleRate(), &status, err);
  // MakeInstance sets status when it fails, and that status is returned as it is.
  if (!instance) return status;
  RenderOutputs outputs;
  if (!outputs.Open(options, files, input.SampleRate(), instance->NumOutputs(), err)) return kExitFailure;

  // With the offline option, the two notifications bracket the rendering of all blocks.
  if (options.offline) instance->Notify(kAAXNotification_EnteringOfflineMode);
  int64_t rendered = 0;
  if (!RenderBlocks(options, files, &input, instance.get(), &outputs.audio, &rendered, err)) return kExitFailure;
  if (options.offline) instance->Notify(kAAXNotification_ExitingOfflineMode);

  // The || stops at the first failure: when the state cannot be saved or written, Finish is not
  // called and neither target is replaced.
  if (!outputs.WriteState(options, instance.get(), err) || !outputs.Finish(options, files, err)) return kExitFailure;
  ReportRendered(options, files, input, instance->NumOutputs(), rendered, out, err);
  return kExitOK;
}

}  // namespace

// The command's name, usage, help text, kind, option check and run function, in that order.
const CommandSpec kRender = {
    "render",
    "render IN.wav OUT.wav",
    "render an audio file through the effect in host-sized blocks;\n"
    "the output is a 32-bit float WAV file with the effect's output channels\n"
    "(RF64 past 4 GiB); it replaces OUT.wav only once complete",
    kRenderCommand,
    CheckInputAndOutput,
    RunRender,
};
