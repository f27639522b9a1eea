#include "host/commands/GuiCommand.h"

#include <chrono>
#include <future>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "host/commands/CommandSetup.h"
#include "host/commands/PlaySource.h"
#include "host/editor/HostPlayer.h"
#include "host/output/HostText.h"

namespace {

// A file or the built-in programme plays round and round; a stream (a pipe) once.
bool Looping(const PlaySource& source)
{
  return !source.mFromFile || source.mFile.CanRewind();
}

void PrintPlaying(const CommandOptions& options, const PlaySource& source, const HostInstance& instance,
                  std::ostream& out)
{
  const AAX_Point view = instance.ViewSize();
  std::ostringstream closing;
  if (options.seconds > 0.0) closing << " (it closes by itself after " << options.seconds << " s)";
  out << "The editor is open in a window of " << view.horz << " x " << view.vert << ".\nPlaying "
      << source.Description(source.mFile.Frames()) << "\n  through the effect in real time, "
      << (Looping(source) ? "looping; close the window to stop"
                          : "once, as a stream cannot go back to its start; it stops at its end or when the window "
                            "is closed")
      << closing.str() << ".\n"
      << std::flush;
}

int ReportPlayed(const PlaySource& source, const HostPlayer& player, HostInstance* instance, std::ostream& out,
                 std::ostream& err)
{
  out << "Played " << std::fixed << std::setprecision(1) << double(player.FramesRendered()) / source.SampleRate()
      << " s of audio; the plug-in sent " << instance->Automation().Count() << " automation writes.\n";
  out.unsetf(std::ios::fixed);
  // A reader still running, or stopped as the window closed, met neither the source's end nor a
  // failure while it played.
  if (!player.SourceEndMet()) return kExitOK;
  if (!player.Failure().empty()) {
    err << "brelvo-host: playing stopped: cannot read " << PrintableText(source.mPath) << ": "
        << PrintableText(player.Failure()) << "\n";
    return kExitFailure;
  }
  // Judged from what was read: a busy machine may close the window before it renders a block.
  if (source.mFromFile && !player.SourceGaveAudio()) {
    ReportNoAudio(source.mPath, err);
    return kExitFailure;
  }
  // A stream shows where its audio ends only when it has been played to its end.
  if (source.mFromFile && !Looping(source) && player.Finished())
    WarnIfEndedEarly(source.mPath, source.mFile, player.FramesRendered(), "played", err);
  return kExitOK;
}

// The player's reader may be held up reading a stream whose writer keeps it open without writing:
// then the reader, the player and the source are stopped and freed on a thread of their own, which
// the program does not wait for, so that gui ends when its window closes.
void FinishPlaying(std::unique_ptr<HostPlayer> player, std::unique_ptr<PlaySource> source)
{
  const bool waitsForNothing = Looping(*source) || player->ReaderStopped();
  auto finish = [player = std::move(player), source = std::move(source)]() mutable {
    player.reset();  // waits for the reader, before the source it reads goes
    source.reset();
  };
  if (waitsForNothing)
    finish();
  else
    std::thread(std::move(finish)).detach();
}

// What opening the source on a thread of its own gave: the source when it opened, and the messages.
struct OpenedSource
{
  std::unique_ptr<PlaySource> mSource;
  std::string mMessages;
};

// Opens the source as soon as its header is read, on a thread of its own: a stream whose writer
// has not sent that yet holds it up in a read, and the wait for it ends at the time --seconds gives
// too. False when the time ran out first: that thread is then left to end with the program.
bool OpenSourceInTime(const CommandOptions& options, OpenedSource* opened)
{
  std::promise<OpenedSource> promise;
  std::future<OpenedSource> result = promise.get_future();
  std::thread([options, promise = std::move(promise)]() mutable {
    OpenedSource opening;
    auto source = std::make_unique<PlaySource>();
    std::ostringstream messages;
    if (LoadPlaySource(options, source.get(), messages, true)) opening.mSource = std::move(source);
    opening.mMessages = messages.str();
    promise.set_value(std::move(opening));
  }).detach();
  if (options.seconds > 0.0 && !options.positional.empty() &&
      result.wait_for(std::chrono::duration<double>(options.seconds)) != std::future_status::ready)
    return false;
  *opened = result.get();
  return true;
}

int RunGui(const CommandOptions& options, std::ostream& out, std::ostream& err)
{
  OpenedSource opened;
  if (!OpenSourceInTime(options, &opened)) {
    out << "No audio came from " << PrintableText(options.positional[0]) << " within " << options.seconds
        << " s, so the editor was not opened.\n";
    return kExitOK;
  }
  err << opened.mMessages;
  std::unique_ptr<PlaySource> source = std::move(opened.mSource);
  if (!source) return kExitFailure;
  // A file that ends early says so at the start, a stream once played (ReportPlayed).
  if (source->mFromFile && Looping(*source))
    WarnIfEndedEarly(source->mPath, source->mFile, source->mFile.Frames(), "playing", err);
  std::string error;
  if (!HostEditorWindow::OpenDisplay(&error)) {
    err << "brelvo-host: gui shows the editor in a window and needs a display: " << PrintableText(error) << "\n";
    return kExitFailure;
  }
  HostModule module;
  if (!LoadModule(&module, options.module, err)) return kExitFailure;
  int status = kExitOK;
  std::unique_ptr<HostInstance> instance =
      MakeInstance(options, module, source->Name(), source->Channels(), source->SampleRate(), &status, err);
  if (!instance) return status;
  std::unique_ptr<HostEditorWindow> window = OpenEditor(instance.get(), &error, options.seconds);
  if (!window) {
    err << "brelvo-host: cannot open the editor: " << PrintableText(error) << "\n";
    return kExitFailure;
  }

  auto player = std::make_unique<HostPlayer>(instance.get(), source->File(), options.block);
  // Said before the reader starts, which learns the length of a stream as it reads it.
  PrintPlaying(options, *source, *instance, out);
  player->Start(true, Looping(*source));
  window->Run([&player] { return player->Ended(); });
  // As a host ends: the editor first, then the audio, then the instance and the module.
  instance->SetViewContainer(nullptr);
  player->StopAudio();
  window.reset();
  const int played = ReportPlayed(*source, *player, instance.get(), out, err);
  FinishPlaying(std::move(player), std::move(source));
  return played;
}

}  // namespace

const CommandSpec kGui = {
    "gui",
    "gui [IN.wav]",
    "open the editor in a window and play the file, or the built-in\n"
    "programme, through the effect in real time, looping, until the window\n"
    "is closed (a stream plays once)",
    kGuiCommand,
    CheckAtMostOneFile,
    RunGui,
};
