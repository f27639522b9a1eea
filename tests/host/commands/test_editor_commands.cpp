// The harness's editor commands through the real program: measure opens the editor (on a virtual
// display it starts itself when there is none), prints JSON and writes the window's pixels; gui
// plays through the open editor and closes cleanly, and says so when there is no display.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

// After the test framework: Xlib defines None and Bool as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef None
#undef Bool

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

using Clock = std::chrono::steady_clock;

ProgramRun RunHost(const std::vector<std::string>& args, const std::string& display)
{
  ProgramSetup setup;
  setup.environment.push_back({"DISPLAY", display});
  return RunProgram(BRELVO_HOST_PROGRAM, args, setup);
}

// Waits until done() holds, at most the given time; done()'s last answer.
template <typename Condition>
bool WaitUntil(Condition done, double seconds)
{
  const auto end = Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000.0));
  while (!done()) {
    if (Clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;  // not a process
    const std::string stat = ReadTextFile(std::string("/proc/") + entry->d_name + "/stat");
    const size_t end = stat.rfind(')');  // after the command name, which may hold anything
    int parent = 0;
    if (end != std::string::npos && std::sscanf(stat.c_str() + end + 1, " %*c %d", &parent) == 1 && parent == pid)
      children.push_back(pid_t(std::atoi(entry->d_name)));
  }
  if (proc) closedir(proc);
  return children;
}

// True once the process has ended (a zombie nobody reaped counts as ended).
bool Ended(pid_t pid)
{
  const std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end == std::string::npos || stat.compare(end + 1, 3, " Z ") == 0;
}

// The viewable top-level windows of process pid on the display (by _NET_WM_PID).
std::vector<Window> WindowsOf(Display* display, pid_t pid)
{
  std::vector<Window> windows;
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return windows;
  for (unsigned i = 0; i < count; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XWindowAttributes attributes;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && *reinterpret_cast<unsigned long*>(data) == (unsigned long)pid &&
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
      windows.push_back(children[i]);
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return windows;
}

// A click at (x, y) in the window, as the user's mouse makes it.
void Click(Display* display, Window window, int x, int y)
{
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 20);
  XFlush(display);
}

void PressKey(Display* display, KeySym key)
{
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, 20);
  XFlush(display);
}

std::string CurrentDisplay()
{
  const char* display = std::getenv("DISPLAY");
  return display ? display : "";
}

TEST(EditorCommands, MeasureStartsAVirtualDisplayWritesJSONAndASnapshot)
{
  TempFolder folder;
  const std::string snapshot = folder.File("editor.png");
  const ProgramRun run = RunHost({"measure", "--json", "--snapshot", snapshot}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("started a virtual display (Xvfb)"), std::string::npos) << run.err;
  // One JSON object: names as keys, values in their units; the RMS readings of the programme.
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.front(), '{');
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
  EXPECT_EQ(run.out.rfind("{\"readouts\": {\"RMS Integrated\": ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\"RMS Momentary Max\": \"-13.0 dBov\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("}, \"outputs\": {\"OUT:RMS IL\": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"OUT:RMS ML Max\": -13.00"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"OUT:RMS Peak Max\": -13.00"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Rendered"), std::string::npos);

  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(snapshot.c_str(), &error);
  ASSERT_TRUE(image) << (error ? error->message : "");
  EXPECT_EQ(gdk_pixbuf_get_width(image), 616);
  EXPECT_EQ(gdk_pixbuf_get_height(image), 352);
  g_object_unref(image);
}

TEST(EditorCommands, MeasureOnTheCurrentDisplayWritesTheMeters)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  const ProgramRun run = RunHost({"measure", "--block", "512"}, CurrentDisplay());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("virtual display"), std::string::npos);
  EXPECT_NE(run.out.find("The editor was open in a window of 616 x 352"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("-13.00 dBFS"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Readouts as the editor shows them in \"RMS\" mode:\n  RMS Integrated"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("OUT:EBU"), std::string::npos) << run.out;
}

TEST(EditorCommands, MeasureRendersAFileWithTheEditorOpen)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  TempFolder folder;
  const std::string input = folder.File("mono.wav");
  ASSERT_TRUE(WriteWav(input, TestSignal(1, 48000), 48000));
  const ProgramRun run = RunHost({"measure", input, "--json"}, CurrentDisplay());
  ASSERT_EQ(run.status, 0) << run.err;
  // A 0.25 amplitude sine: about -12 dBFS at its peak.
  EXPECT_NE(run.out.find("\"OUT:RMS Peak Max\": -12.0"), std::string::npos) << run.out;
  EXPECT_EQ(RunHost({"measure", folder.File("missing.wav")}, CurrentDisplay()).status, 1);
}

TEST(EditorCommands, GuiPlaysThroughTheOpenEditorAndCloses)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  TempFolder folder;
  const std::string input = folder.File("in.wav");
  ASSERT_TRUE(WriteWav(input, TestSignal(2, 4800), 48000));
  const ProgramRun run = RunHost({"gui", input, "--seconds", "3", "--scale", "1.5"}, CurrentDisplay());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("The editor is open in a window of 924 x 528"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("in.wav (0.10 s, 2 channels at 48000 Hz)"), std::string::npos) << run.out;
  // Real time: at most about three seconds of audio in three seconds (a busy machine may play less,
  // never more).
  const size_t played = run.out.find("Played ");
  ASSERT_NE(played, std::string::npos) << run.out;
  const double seconds = std::atof(run.out.c_str() + played + 7);
  EXPECT_GT(seconds, 0.0) << run.out;
  EXPECT_LT(seconds, 4.0) << run.out;
}

// A stream (a pipe) cannot go back to its start: gui says at its start that it plays it once, and
// ends by itself after that one pass, with success. A file loops.
TEST(EditorCommands, GuiPlaysAStreamOnceAndAFileRoundAndRound)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  TempFolder folder;
  const std::string input = folder.File("in.wav");
  ASSERT_TRUE(WriteWav(input, TestSignal(2, 9600), 48000));
  ProgramSetup setup;
  setup.environment.push_back({"DISPLAY", CurrentDisplay()});
  const auto playThroughCat = [&setup](const std::string& file) {
    return RunProgram("/bin/sh", {"-c", "cat '" + file + "' | '" BRELVO_HOST_PROGRAM "' gui /dev/stdin --seconds 60"},
                      setup);
  };
  const auto start = Clock::now();
  const ProgramRun run = playThroughCat(input);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "it ends after one pass, not at its time";
  EXPECT_EQ(run.err.find("brelvo-host:"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("/dev/stdin (0.20 s, 2 channels at 48000 Hz)\n  through the effect in real time, once"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("looping"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Played 0.2 s of audio"), std::string::npos) << run.out;

  // So does a short stream that the audio library opens only from the whole of it.
  const std::string mp3 = folder.File("in.mp3");
  ASSERT_TRUE(WriteWav(mp3, TestSignal(2, 9600), 48000, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
  const ProgramRun fromMP3 = playThroughCat(mp3);
  EXPECT_EQ(fromMP3.status, 0) << fromMP3.err;
  EXPECT_NE(fromMP3.out.find("Played 0.2 s of audio"), std::string::npos) << fromMP3.out;
  // One that ends before its header says is played to its end, and it says so there.
  const std::string cut = folder.File("cut.wav");
  std::ofstream(cut, std::ios::binary) << ReadTextFile(input).substr(0, 40000);
  const ProgramRun fromCut = playThroughCat(cut);
  EXPECT_EQ(fromCut.status, 0) << fromCut.err;
  EXPECT_NE(fromCut.err.find("ends early: its header promises 9600 frames; played the 4989 frames that are there"),
            std::string::npos)
      << fromCut.err;

  // A file goes round again, also in a format the audio library cannot seek in.
  const std::string gsm = folder.File("gsm.wav");
  ASSERT_TRUE(WriteWav(gsm, TestSignal(1, 4000), 8000, SF_FORMAT_WAV | SF_FORMAT_GSM610));
  const ProgramRun looped = RunHost({"gui", gsm, "--seconds", "2"}, CurrentDisplay());
  ASSERT_EQ(looped.status, 0) << looped.err;
  const size_t played = looped.out.find("Played ");
  ASSERT_NE(played, std::string::npos) << looped.out;
  EXPECT_GT(std::atof(looped.out.c_str() + played + 7), 1.0) << looped.out;
}

// gui opens its window as soon as the header of the pipe it plays is read, and ends when its window
// closes, also while the writer keeps the pipe open without writing more (the reader waits there for
// the stream's end), with the status it ends with otherwise; where not even the header came, it ends
// at the time --seconds gives without a window, as a window closed before any audio came does. Where
// no audio comes, half a second shows that as well as more would.
TEST(EditorCommands, GuiEndsWhileThePipesWriterKeepsItOpen)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  TempFolder folder;
  const std::string input = folder.File("in.wav");
  ASSERT_TRUE(WriteWav(input, TestSignal(2, 48000), 48000));
  const std::string bytes = ReadTextFile(input);
  struct Case
  {
    size_t bytes;  // written before the writer stops writing
    const char* seconds;
    const char* said;
  };
  const Case cases[] = {
      {bytes.size(), "2", "Played 1.0 s of audio"},
      {100000, "2", "Played 0."},  // less than the first look at a stream
      {20, "0.5", "No audio came from /dev/stdin within 0.5 s, so the editor was not opened."},
      {0, "0.5", "No audio came from /dev/stdin within 0.5 s, so the editor was not opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes written");
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // The bytes wait in the pipe; its writer, this test, keeps it open until the program ended.
    ASSERT_GE(fcntl(ends[1], F_SETPIPE_SZ, int(bytes.size())), int(bytes.size()));
    ASSERT_EQ(write(ends[1], bytes.data(), c.bytes), ssize_t(c.bytes));
    ProgramSetup setup;
    setup.environment.push_back({"DISPLAY", CurrentDisplay()});
    setup.input = ends[0];
    setup.timeoutSeconds = 30;
    const RunningProgram running =
        StartProgram(BRELVO_HOST_PROGRAM, {"gui", "/dev/stdin", "--seconds", c.seconds}, setup);
    close(ends[0]);
    const ProgramRun run = FinishProgram(running);
    close(ends[1]);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
}

// With the error output where the standard output goes (2>&1), a message comes after what was
// printed before it: here gui's account of what it played, then why playing stopped (a FLAC file
// damaged in its middle).
TEST(EditorCommands, AMessageFollowsTheOutputPrintedBeforeIt)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  TempFolder folder;
  const std::string input = folder.File("damaged.flac");
  ASSERT_TRUE(WriteWav(input, TestSignal(2, 96000), 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  std::string bytes = ReadTextFile(input);
  bytes.replace(bytes.size() / 2, bytes.size() / 8, bytes.size() / 8, '\0');
  std::ofstream(input, std::ios::binary | std::ios::trunc) << bytes;
  ProgramSetup setup;
  setup.environment.push_back({"DISPLAY", CurrentDisplay()});
  setup.errToOut = true;
  const ProgramRun run = RunProgram(BRELVO_HOST_PROGRAM, {"gui", input, "--seconds", "60"}, setup);
  EXPECT_EQ(run.status, 1);
  const size_t played = run.out.find("Played "), message = run.out.find("brelvo-host: playing stopped");
  ASSERT_NE(message, std::string::npos) << run.out;
  EXPECT_LT(played, message) << run.out;
}

// Started with a standard descriptor closed (0<&-, >&-, 2>&-), the harness puts /dev/null there, so
// that the display's connection takes another descriptor and nothing printed or read goes into it.
TEST(EditorCommands, AClosedStandardDescriptorIsNotTakenByTheDisplay)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  Display* display = XOpenDisplay(CurrentDisplay().c_str());
  ASSERT_TRUE(display);
  for (const int descriptor : {0, 1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(descriptor) + " closed");
    ProgramSetup setup;
    setup.environment.push_back({"DISPLAY", CurrentDisplay()});
    setup.closed = {descriptor};
    setup.timeoutSeconds = 120;
    const RunningProgram running = StartProgram(BRELVO_HOST_PROGRAM, {"gui", "--seconds", "1.5"}, setup);
    EXPECT_TRUE(WaitUntil([&] { return WindowsOf(display, running.pid).size() == 1; }, 120.0));
    char target[256] = {};
    const std::string link = "/proc/" + std::to_string(running.pid) + "/fd/" + std::to_string(descriptor);
    EXPECT_GT(readlink(link.c_str(), target, sizeof(target) - 1), 0);
    EXPECT_STREQ(target, "/dev/null");
    const ProgramRun run = FinishProgram(running);
    EXPECT_EQ(run.status, 0) << run.err;
  }
  XCloseDisplay(display);
}

// A 16-bit PCM WAV file whose data (silence) takes no room on disk: the header, then a hole.
void WriteSparseWav(const std::string& path, int channels, int sampleRate, int64_t frames)
{
  const uint32_t dataBytes = uint32_t(frames * channels * 2);
  auto little = [](std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(char((value >> (8 * i)) & 0xFF));
  };
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  little(out, 36 + dataBytes, 4);
  out << "WAVEfmt ";
  little(out, 16, 4);
  little(out, 1, 2);  // PCM
  little(out, uint32_t(channels), 2);
  little(out, uint32_t(sampleRate), 4);
  little(out, uint32_t(sampleRate * channels * 2), 4);
  little(out, uint32_t(channels * 2), 2);
  little(out, 16, 2);
  out << "data";
  little(out, dataBytes, 4);
  out.close();
  ASSERT_EQ(truncate(path.c_str(), off_t(44 + int64_t(dataBytes))), 0);
}

// A programme is played as it is read, however long: this one (93 minutes of stereo) holds more
// samples than were ever kept in memory.
TEST(EditorCommands, GuiPlaysAProgrammeLongerThanMemoryWouldHold)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  TempFolder folder;
  const std::string input = folder.File("long.wav");
  WriteSparseWav(input, 2, 48000, (int64_t(1) << 28) + 48000);
  const ProgramRun run = RunHost({"gui", input, "--seconds", "1"}, CurrentDisplay());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("long.wav (5593.41 s, 2 channels at 48000 Hz)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Played "), std::string::npos) << run.out;
}

TEST(EditorCommands, GuiWithoutADisplaySaysSo)
{
  const ProgramRun run = RunHost({"gui", "--seconds", "1"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("needs a display"), std::string::npos) << run.err;
  const ProgramRun wrong = RunHost({"gui", "a.wav", "b.wav"}, "");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("at most one audio file"), std::string::npos) << wrong.err;
  EXPECT_EQ(RunHost({"gui", "--scale", "4"}, "").status, 2);
  EXPECT_EQ(RunHost({"render", "--json"}, "").status, 2);
}

}  // namespace

namespace {

// The editor's popup menus and modal dialogs run loops of their own; gui closes at the time asked
// all the same, and says how long it played.
TEST(EditorCommands, GuiClosesAtTheTimeAskedWithAMenuOrADialogOpen)
{
  ASSERT_FALSE(CurrentDisplay().empty()) << "this test needs an X display (DISPLAY)";
  Display* display = XOpenDisplay(CurrentDisplay().c_str());
  ASSERT_TRUE(display);
  // The harness's windows (its menus, its dialogs) may go while they are looked at or clicked; Xlib's
  // default handler would end the test on that error.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const struct
  {
    const char* what;
    int x, y;                  // the control clicked, in the window
    std::vector<KeySym> keys;  // then typed into its menu
  } cases[] = {
      {"the mode's popup menu", 29, 74, {}},
      {"the About box of the help menu", 560, 56, {XK_Down, XK_Down, XK_Return}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSetup setup;
    setup.environment.push_back({"DISPLAY", CurrentDisplay()});
    const RunningProgram running = StartProgram(BRELVO_HOST_PROGRAM, {"gui", "--seconds", "4"}, setup);
    EXPECT_TRUE(WaitUntil([&] { return WindowsOf(display, running.pid).size() == 1; }, 120.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // drawn and taking input
    const std::vector<Window> windows = WindowsOf(display, running.pid);
    if (windows.size() == 1) {
      Click(display, windows[0], c.x, c.y);
      for (KeySym key : c.keys) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PressKey(display, key);
      }
      // The menu or the dialog is a window of its own.
      EXPECT_TRUE(WaitUntil([&] { return WindowsOf(display, running.pid).size() >= 2; }, 60.0));
    }
    const ProgramRun run = FinishProgram(running);
    // It ends at its own time with the menu or dialog open: the harness's time limit would end it
    // with a signal instead.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Played "), std::string::npos) << run.out;
  }
  XCloseDisplay(display);
}

// Output that cannot be written is a failure, for every command: a closed pipe ends the harness by
// SIGPIPE (also once GTK, which ignores it, has started), a full disk with exit status 1 and the
// reason.
TEST(EditorCommands, OutputThatCannotBeWrittenIsAFailure)
{
  TempFolder folder;
  const std::string input = folder.File("in.wav");
  ASSERT_TRUE(WriteWav(input, TestSignal(2, 4800), 48000));
  const struct
  {
    std::vector<std::string> args;
    bool onCurrentDisplay;  // else without a display: measure starts a virtual one of its own
  } commands[] = {
      {{"--help"}, false},
      {{"describe"}, false},
      {{"render", input, folder.File("out.wav")}, false},
      {{"measure", input, "--json"}, false},
      {{"measure", input}, true},
      {{"gui", input, "--seconds", "0.5"}, true},
  };
  for (const auto& command : commands) {
    const std::vector<std::string>& args = command.args;
    for (const bool fullDisk : {true, false}) {
      SCOPED_TRACE(args[0] + (fullDisk ? " to a full disk" : " to a closed pipe"));
      ProgramSetup setup;
      setup.environment.push_back({"DISPLAY", command.onCurrentDisplay ? CurrentDisplay() : ""});
      setup.outToFullDisk = fullDisk;
      setup.outToClosedPipe = !fullDisk;
      const ProgramRun run = RunProgram(BRELVO_HOST_PROGRAM, args, setup);
      if (fullDisk) {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("brelvo-host: cannot write the standard output: No space left on device\n"),
                  std::string::npos)
            << run.err;
      } else {
        EXPECT_EQ(run.status, 128 + SIGPIPE) << run.err;
      }
    }
  }
}

// The files of a folder by name.
std::vector<std::string> FolderNames(const std::string& folder)
{
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  while (dirent* entry = listing ? readdir(listing) : nullptr)
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
  if (listing) closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// A measure ended by a signal once its editor is open (GTK has started, which sets SIGPIPE to be
// ignored) ends by that signal and stops the virtual display it started; it leaves no temporary
// file (its snapshot's is made beside the snapshot). It measures a pipe whose writer keeps it open
// after its first bytes, so that it is still measuring when the signal comes.
TEST(EditorCommands, MeasureEndedByASignalStopsItsVirtualDisplay)
{
  TempFolder folder;
  const std::string input = folder.File("long.wav");
  ASSERT_TRUE(WriteWav(input, TestSignal(1, 480000), 48000));
  const std::string bytes = ReadTextFile(input).substr(0, 512 << 10);  // more than measure's first look
  const std::vector<std::string> before = FolderNames(folder.mPath);
  for (int signal : {SIGTERM, SIGINT, SIGPIPE, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_GE(fcntl(ends[1], F_SETPIPE_SZ, int(bytes.size())), int(bytes.size()));
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ProgramSetup setup;
    setup.environment.push_back({"DISPLAY", ""});
    setup.coreFile = false;
    setup.input = ends[0];
    const RunningProgram running = StartProgram(
        BRELVO_HOST_PROGRAM, {"measure", "/dev/stdin", "--block", "1", "--snapshot", folder.File("editor.png")}, setup);
    close(ends[0]);
    const std::string started = "started a virtual display (Xvfb) on ";
    std::string err;
    EXPECT_TRUE(WaitUntil(
        [&] { return (err = ReadTextFile(running.errPath)).find(" for the editor") != std::string::npos; }, 120.0));
    const size_t name = err.find(started) + started.size();
    const std::string displayName = err.substr(name, err.find(' ', name) - name);
    const std::vector<pid_t> children = ChildrenOf(running.pid);
    EXPECT_EQ(children.size(), 1u);
    // Sent once the editor's window is on the virtual display.
    Display* display = XOpenDisplay(displayName.c_str());
    EXPECT_TRUE(display) << displayName;
    if (display) {
      EXPECT_TRUE(WaitUntil([&] { return !WindowsOf(display, running.pid).empty(); }, 120.0));
      XCloseDisplay(display);
    }
    kill(running.pid, signal);
    const ProgramRun run = FinishProgram(running);
    close(ends[1]);
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    for (pid_t child : children) {
      EXPECT_TRUE(WaitUntil([&] { return Ended(child); }, 60.0)) << "the virtual display " << child << " still runs";
      if (!Ended(child)) kill(child, SIGKILL);
    }
    EXPECT_EQ(FolderNames(folder.mPath), before);
  }
}

// Without a display to show the editor on, measure reads nothing: it fails with the reason and
// prints no readings.
TEST(EditorCommands, MeasureWithoutItsEditorFailsAndPrintsNoReadings)
{
  const struct
  {
    const char* what;
    std::vector<std::pair<std::string, std::string>> environment;
    const char* reason;
  } cases[] = {
      {"a display that cannot be opened", {{"DISPLAY", ":97"}}, "cannot open the display :97"},
      {"no Xvfb on the PATH",
       {{"DISPLAY", ""}, {"PATH", "/nonexistent"}},
       "DISPLAY is not set, and Xvfb, which would give a virtual display, is not on the PATH"},
  };
  for (const auto& c : cases) {
    for (const char* format : {"--json", "--block=1024"}) {
      SCOPED_TRACE(std::string(c.what) + " " + format);
      ProgramSetup setup;
      setup.environment = c.environment;
      const ProgramRun run = RunProgram(BRELVO_HOST_PROGRAM, {"measure", format}, setup);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(std::string("cannot measure: the editor could not be opened: ") + c.reason),
                std::string::npos)
          << run.err;
    }
  }
}

// The largest editor window fits the virtual display whole, and closing the display leaves GTK
// nothing to warn about (the pointer would lie inside such a window).
TEST(EditorCommands, MeasureAtTheLargestScaleWritesTheWholeWindowAndClosesQuietly)
{
  TempFolder folder;
  const std::string snapshot = folder.File("large.png");
  const ProgramRun run = RunHost({"measure", "--set", "GUI Scale=3", "--snapshot", snapshot}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("CRITICAL"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << run.err;
  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(snapshot.c_str(), &error);
  ASSERT_TRUE(image) << (error ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(image), 1848);
  ASSERT_EQ(gdk_pixbuf_get_height(image), 1056);
  // The panel in the lower right corner, past 1280 x 1024, is drawn: not black.
  const guchar* pixel =
      gdk_pixbuf_get_pixels(image) + 1050 * gdk_pixbuf_get_rowstride(image) + 1840 * gdk_pixbuf_get_n_channels(image);
  EXPECT_GT(int(pixel[0]) + pixel[1] + pixel[2], 100);
  g_object_unref(image);
}

// A window the screen does not hold whole gives no picture: measure fails and the file that was
// there stays as it was.
TEST(EditorCommands, MeasureWritesNoPartOfAPictureAsAWhole)
{
  TempFolder folder;
  const std::string snapshot = folder.File("editor.png");
  WriteWav(snapshot, TestSignal(1, 10), 48000);  // any file that was there before
  const std::string before = ReadTextFile(snapshot);
  // The harness's own exit status, kept in a file: xvfb-run's status is its own where its clean-up
  // fails, which a busy machine has shown.
  const std::string status = folder.File("status");
  const ProgramRun run = RunProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 640x480x24", "/bin/sh", "-c",
                                                          "\"$0\" \"$@\"; echo $? > " + status, BRELVO_HOST_PROGRAM,
                                                          "measure", "--set", "GUI Scale=2", "--snapshot", snapshot});
  EXPECT_EQ(ReadTextFile(status), "1\n") << run.err;
  EXPECT_NE(run.err.find("does not lie wholly on the screen (640 x 480), so its picture would be cut off"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadTextFile(snapshot), before);
  EXPECT_EQ(run.out, "");
}

}  // namespace
