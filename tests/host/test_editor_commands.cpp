// The harness's editor commands through the real program: measure opens the editor (on a virtual
// display it starts itself when there is none), prints JSON and writes the window's pixels; gui
// plays through the open editor and closes cleanly, and says so when there is no display.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

ProgramRun RunHost(const std::vector<std::string>& args, const std::string& display)
{
  ProgramSetup setup;
  setup.environment.push_back({"DISPLAY", display});
  return RunProgram(BRELVO_HOST_PROGRAM, args, setup);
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
  // Real time: about three seconds of audio in three seconds (a loaded machine may lag a little).
  const size_t played = run.out.find("Played ");
  ASSERT_NE(played, std::string::npos) << run.out;
  const double seconds = std::atof(run.out.c_str() + played + 7);
  EXPECT_GT(seconds, 2.0) << run.out;
  EXPECT_LT(seconds, 4.0) << run.out;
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
