// The help menu: its items and check marks, the About text, the web addresses and the two
// switches, which reach the host as a user's gesture.
#include <gtest/gtest.h>

#include "graphics/controls/IMyHelpMenuExt_SVG1.h"
#include "product/BrelvoIdentity.h"
#include "tests/controls/PresetFixture.h"

namespace {

using Lines = std::vector<std::string>;
constexpr int kTooltips = 2, kTruePeak = 3;

struct HelpFixture
{
  HelpFixture() : gui(0)
  {
    for (int idx : {kTooltips, kTruePeak}) {
      IParam* param = gui.plug->FreshParam(idx);
      param->InitEnum(idx == kTooltips ? "Tooltips" : "TruePeak", 1, 2);
    }
    menu = gui.Attach(new IMyHelpMenuExt_SVG1(gui.plug, "https://example.com/manual.pdf", "https://example.com/changes",
                                              kTooltips, kTruePeak, Layout(504, 32, 112, 48)));
  }

  void Choose(std::vector<int> path)
  {
    gui.graphics->menuPath = path;
    menu->ShowHelpMenu();
  }

  PresetFixture gui;
  IMyHelpMenuExt_SVG1* menu;
};

Lines MenuLines(bool tooltips, bool truePeak)
{
  return {"Info (title)",
          "---",
          "About ...",
          "Open Manual ...",
          "Check Version ...",
          "---",
          std::string("Enable Tooltips") + (tooltips ? " [x]" : ""),
          "---",
          std::string("Enable TruePeak") + (truePeak ? " [x]" : "")};
}

}  // namespace

// The check marks follow the two parameters at every opening.
TEST(HelpMenu, ItemsAndCheckMarksFollowTheParameters)
{
  HelpFixture help;
  const struct
  {
    double tooltips, truePeak;
  } cases[] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    help.gui.plug->GetParam(kTooltips)->Set(c.tooltips);
    help.gui.plug->GetParam(kTruePeak)->Set(c.truePeak);
    help.Choose({});
    EXPECT_EQ(MenuLines(c.tooltips == 1, c.truePeak == 1), help.gui.graphics->shownMenu);
  }
  EXPECT_EQ(help.menu->mRECT, help.gui.graphics->menuRect);
}

// A switch flips its parameter as a user change: gesture begin, the value, gesture end, and the
// plug-in reacts; the next opening shows the new state. Index 0 leaves the item without action.
TEST(HelpMenu, SwitchesReachTheHostAsGestures)
{
  HelpFixture help;
  HostCallRecordingPlug* plug = help.gui.plug;
  help.Choose({6});
  EXPECT_EQ((Lines{"touch 2", "set 2", "release 2"}), plug->events);
  EXPECT_EQ(0.0, plug->GetParam(kTooltips)->Value());
  EXPECT_EQ(kTooltips, plug->changed.back());
  help.Choose({});
  EXPECT_EQ(MenuLines(false, true), help.gui.graphics->shownMenu);

  plug->events.clear();
  help.Choose({8});
  help.Choose({8});
  EXPECT_EQ((Lines{"touch 3", "set 3", "release 3", "touch 3", "set 3", "release 3"}), plug->events);
  EXPECT_EQ(1.0, plug->GetParam(kTruePeak)->Value());

  plug->events.clear();
  plug->changed.clear();
  help.menu->mTooltipsParam = 0;
  help.Choose({6});
  EXPECT_TRUE(plug->events.empty());
  EXPECT_TRUE(plug->changed.empty());
}

// The other items: the About box, the two addresses (also when empty), and nothing for the title,
// a separator or a dismissed menu. A click through the GUI object opens the menu and clears the
// mouse-down flag.
TEST(HelpMenu, AboutAndAddresses)
{
  HelpFixture help;
  PresetGraphics* graphics = help.gui.graphics;
  help.Choose({3});
  help.Choose({4});
  EXPECT_EQ((Lines{"https://example.com/manual.pdf", "https://example.com/changes"}), graphics->urls);
  help.menu->mManualURL.Set("");
  help.Choose({3});
  EXPECT_EQ("", graphics->urls.back());

  for (std::vector<int> nothing : {std::vector<int>{0}, {1}, {5}, {7}, {}}) help.Choose(nothing);
  EXPECT_EQ(3u, graphics->urls.size());
  EXPECT_TRUE(graphics->messages.empty());
  EXPECT_TRUE(help.gui.plug->events.empty());

  help.Choose({2});
  ASSERT_EQ(1u, graphics->messages.size());
  EXPECT_EQ(0u, graphics->messages[0].find("About|Manufacturer: Test\n")) << graphics->messages[0];
  EXPECT_EQ(graphics->messages[0].size() - 2, graphics->messages[0].rfind("|0"));

  IMouseMod mod;
  graphics->menuPath = {};
  graphics->OnMouseDown(510, 40, &mod);
  EXPECT_EQ(10, graphics->menusShown);
  EXPECT_FALSE(graphics->mMouseDown);
}

// The About text, line by line: a stereo instance of a plug-in with five channel set-ups.
TEST(HelpMenu, AboutText)
{
  struct Case
  {
    const char* channelIO;
    int connected;
    int latency;
    const char* host;
    const char* channels;
    const char* delay;
    const char* hostLine;
  };
  const Case cases[] = {
      {"1-1 2-2 4-4 5-5 6-6", 2, 0, "ProTools", "2-2 (6-6)", "0 smp", "ProTools"},
      {"1-1 2-2 4-4 5-5 6-6", 6, 512, "ProTools", "6-6 (6-6)", "512 smp", "ProTools"},
      {"1-1", 0, 64, "somewhere", "0-0 (1-1)", "64 smp", "Unknown"},
  };
  for (const Case& c : cases) {
    class AboutPlug : public IPlugBase
    {
    public:
      AboutPlug(const char* channelIO, int latency)
          : IPlugBase(0, channelIO, 1, "Brelvo", "Brelvo", "Ostrane", 0x4030D, 1, 1, latency, false, false, false,
                      kAPIAAX)
      {}
      void BeginInformHostOfParamChange(int) override {}
      void InformHostOfParamChange(int, double) override {}
      void EndInformHostOfParamChange(int) override {}
      void InformHostOfProgramChange() override {}
      int GetSamplePos() override { return 0; }
      double GetTempo() override { return 120.0; }
      void GetTimeSig(int*, int*) override {}
      void GetTime(ITimeInfo*) override {}
      bool ResizeGraphics(int, int, int) override { return false; }
      bool SendMidiMsg(IMidiMsg*) override { return false; }
    } plug(c.channelIO, c.latency);
    plug.SetHost(c.host, 0);
    plug.SetInputChannelConnections(0, c.connected, true);
    plug.SetOutputChannelConnections(0, c.connected, true);
    const std::string expected = std::string("Manufacturer: Ostrane\n") + "Plugin name: Brelvo\n" +
                                 "Version: " + kBrelvoVersion + "\n" + "Build date: Feb 10 2021\n" +
                                 "Format: AAX x64\n" + "Host: " + c.hostLine + "\n" + "Channels: " + c.channels + "\n" +
                                 "Plugin delay: " + c.delay + "\n";
    EXPECT_EQ(expected, AboutText(&plug, "Feb 10 2021").Get()) << c.channelIO;
  }
}
