// The preset browser: its menu, the arrows through the factory presets, loading, resetting and
// saving presets, and what the user is told when a file cannot be read or written.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "graphics/controls/IExtPresetMenu_SVG1_New.h"
#include "graphics/controls/ISVGControl.h"
#include "tests/controls/PresetFixture.h"

namespace {

using Lines = std::vector<std::string>;
using Values = std::vector<double>;

IRECTResize Scaled(int x, int y, int w, int h)
{
  return IRECTResize(IRECTp(x, kRectModeScaled), IRECTp(y, kRectModeScaled), IRECTp(w, kRectModeScaled),
                     IRECTp(h, kRectModeScaled));
}

// The strip as the product lays it out: name box between the two arrows.
IExtPresetMenu_SVG1_New* AttachBrowser(PresetFixture& gui, ISVGImage* box = nullptr, ISVGImage* prev = nullptr,
                                       ISVGImage* next = nullptr)
{
  return gui.Attach(new IExtPresetMenu_SVG1_New(gui.plug, box, prev, next, kSaveDefaultCommand, Scaled(180, 4, 235, 23),
                                                Scaled(208, 4, 179, 23), Scaled(180, 4, 23, 23), Scaled(392, 4, 23, 23),
                                                gui.folder.path.c_str(), "qvp", 20, &gui.plug->factoryDefault, 0));
}

const Lines kMainItems = {"Load Preset...", "Reset to Default", "---", "Save Preset...", "Save as Default", "---"};

Lines FactoryLines(int n, int checked = -1)
{
  Lines lines = {"Factory >"};
  for (int k = 1; k <= n; ++k) lines.push_back("Factory/Factory " + std::to_string(k) + (k == checked ? " [x]" : ""));
  return lines;
}

Lines Join(std::initializer_list<Lines> parts)
{
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void Click(IControl* control, int x, int y)
{
  IMouseMod mod;
  control->OnMouseDown(x, y, &mod);
  control->OnMouseUp(x, y, &mod);
}

constexpr int kNameX = 300, kPrevX = 190, kNextX = 400, kY = 10;

}  // namespace

// The main items, separators and submenus: the "User" submenu only when preset files are found,
// only the regular files ending in the extension, at most 21 of them.
TEST(PresetBrowserMenu, ItemsWithAndWithoutUserPresets)
{
  struct Case
  {
    const char* what;
    std::vector<std::string> files;
    Lines user;
  };
  std::vector<std::string> thirty;
  Lines shown = {"---", "User >"};
  for (int i = 0; i < 30; ++i) thirty.push_back("u" + std::to_string(10 + i) + ".qvp");
  for (int i = 0; i < 21; ++i) shown.push_back("User/u" + std::to_string(10 + i));
  const Case cases[] = {
      {"no user files", {}, {}},
      {"three", {"c.qvp", "a.qvp", "b.qvp"}, {"---", "User >", "User/a", "User/b", "User/c"}},
      {"thirty", thirty, shown},
      {"no preset among them", {"x.qvp.bak", "notes.txt"}, {}},
      {"one among others", {"x.qvp.bak", "Mix.QVP"}, {"---", "User >", "User/Mix"}},
  };
  for (const Case& c : cases) {
    PresetFixture gui(3);
    for (const std::string& file : c.files) gui.folder.Write(file);
    std::filesystem::create_directory(gui.folder.path + "y.qvp");
    AttachBrowser(gui)->ShowPresetMenu();
    EXPECT_EQ(Join({kMainItems, FactoryLines(3), c.user}), gui.graphics->shownMenu) << c.what;
  }
}

// The factory submenu marks the preset reached with the arrows or chosen from it, and nothing
// once another operation ran; the menu opens over the control.
TEST(PresetBrowserMenu, FactoryCheckMarkFollowsThePresetReached)
{
  PresetFixture gui(3);
  auto* browser = AttachBrowser(gui);
  Click(browser, kNextX, kY);
  Click(browser, kNextX, kY);
  browser->ShowPresetMenu();
  EXPECT_EQ(Join({kMainItems, FactoryLines(3, 2)}), gui.graphics->shownMenu);
  EXPECT_EQ(browser->mRECT, gui.graphics->menuRect);

  gui.graphics->menuPath = {6, 2};  // "Factory", third preset
  browser->ShowPresetMenu();
  EXPECT_EQ(3, browser->mPresetIdx);
  EXPECT_EQ((Values{3, -3, 0, 0}), gui.plug->Values());
  gui.graphics->menuPath = {};
  browser->ShowPresetMenu();
  EXPECT_EQ(Join({kMainItems, FactoryLines(3, 3)}), gui.graphics->shownMenu);

  gui.graphics->menuPath = {1};  // "Reset to Default"
  browser->ShowPresetMenu();
  EXPECT_EQ(-1, browser->mPresetIdx);
  gui.graphics->menuPath = {};
  browser->ShowPresetMenu();
  EXPECT_EQ(Join({kMainItems, FactoryLines(3)}), gui.graphics->shownMenu);
}

// The arrows step through the factory presets and stop at both ends; with no factory preset (or
// no preset at all) they do nothing. Each step applies the preset under the working preset's
// name and tells the host of the program and of every parameter.
TEST(PresetBrowserArrows, StepAcrossTheFactoryList)
{
  struct Case
  {
    int nFactory;
    int start;
    const char* arrows;  // p: previous, n: next
    int end;
    int applied;  // steps that applied a preset
  };
  const Case cases[] = {
      {19, -1, "n", 1, 1},  {19, -1, "p", -1, 0},   {19, 1, "p", 1, 0},   {19, 19, "n", 19, 0}, {19, 18, "nn", 19, 1},
      {19, 3, "ppp", 1, 2}, {19, -1, "nnnp", 2, 4}, {19, 25, "p", 19, 1}, {1, -1, "nnp", 1, 1}, {0, -1, "n", -1, 0},
      {0, -1, "p", -1, 0},  {-1, -1, "n", -1, 0},   {-1, -1, "p", -1, 0},
  };
  for (const Case& c : cases) {
    PresetFixture gui(c.nFactory < 0 ? 0 : c.nFactory);
    if (c.nFactory < 0) gui.plug->mPresets.Empty(true);  // not even a working preset
    auto* browser = AttachBrowser(gui);
    browser->mPresetIdx = c.start;
    for (const char* arrow = c.arrows; *arrow; ++arrow) Click(browser, *arrow == 'p' ? kPrevX : kNextX, kY);
    const std::string what = std::to_string(c.nFactory) + " " + std::to_string(c.start) + " " + c.arrows;
    EXPECT_EQ(c.end, browser->mPresetIdx) << what;
    EXPECT_EQ(c.applied, int(std::count(gui.plug->events.begin(), gui.plug->events.end(), "program"))) << what;
    if (c.end > 0 && c.applied > 0) {
      EXPECT_EQ((Values{double(c.end), double(-c.end), 0, 0}), gui.plug->Values()) << what;
      EXPECT_EQ(gui.plug->Values(), gui.plug->Mirrors()) << what;
      EXPECT_EQ("Factory " + std::to_string(c.end), gui.plug->GetPresetName(0)) << what;
      EXPECT_EQ(kPresetParams + 1, int(gui.plug->events.size()) / c.applied) << what;  // program, then every value
    }
  }
}

// The pressed arrow shows frame 1 until the mouse is released; a click through the GUI object
// clears its mouse-down flag first; the areas scale with the control.
TEST(PresetBrowserArrows, PressedStateAndScaledAreas)
{
  PresetFixture gui(3, 880, 80);
  auto* browser = AttachBrowser(gui);
  IMouseMod mod;
  browser->OnMouseDown(kNextX, kY, &mod);
  EXPECT_TRUE(browser->mNextPressed);
  browser->OnMouseDown(kNextX, kY, &mod);  // still held: no second step
  EXPECT_EQ(1, browser->mPresetIdx);
  browser->OnMouseUp(kNextX, kY, &mod);
  EXPECT_FALSE(browser->mNextPressed);
  EXPECT_TRUE(browser->IsDirty());

  browser->mRefWidth = 616;
  browser->SetScale(2.0, 2.0);
  browser->SetRECT(browser->GetScaledRECT());
  EXPECT_EQ(IRECT(784, 8, 830, 54), browser->GetAreaRECT(browser->mNextArea));
  gui.graphics->OnMouseDown(2 * kNextX, 2 * kY, &mod);
  EXPECT_FALSE(gui.graphics->mMouseDown);
  EXPECT_EQ(2, browser->mPresetIdx);
  gui.graphics->OnMouseUp(2 * kNextX, 2 * kY, &mod);
  gui.graphics->OnMouseDown(2 * kNameX, 2 * kY, &mod);
  EXPECT_EQ(1, gui.graphics->menusShown);
}

// The name box shows the current preset's name shortened to its budget; the tooltip carries the
// whole name (up to 79 characters).
TEST(PresetBrowserDraw, NameAndTooltip)
{
  PresetFixture gui(3);
  ISVGImage box;
  AddLayer(&box, {MakeRect(IColor(255, 30, 30, 30))});
  AddLayer(&box, {TextShape("", 12, IColor(255, 255, 255, 255))});
  auto* browser = AttachBrowser(gui, &box);
  gui.plug->SetPresetName(0, "LUFS EBU R128 with a long name");
  gui.graphics->Draw(&browser->mRECT);
  EXPECT_STREQ("LUFS EBU ... ng name", SVGValueShape(&box)->mText.Get());
  EXPECT_STREQ("LUFS EBU R128 with a long name", browser->mTooltip.Get());

  const std::string longName(100, 'x');
  gui.plug->SetPresetName(0, longName.c_str());
  gui.graphics->Draw(&browser->mRECT);
  EXPECT_EQ(79, browser->mTooltip.GetLength());
}

// An arrow shows its second frame while held down, then its first again.
TEST(PresetBrowserDraw, PressedArrowShowsItsSecondFrame)
{
  PresetFixture gui(3);
  const IColor released(255, 90, 90, 90), pressed(255, 255, 0, 0);
  ISVGImage prev, next;
  AddLayer(&prev, {MakeRect(released), MakeRect(pressed)});
  AddLayer(&next, {MakeRect(released), MakeRect(pressed)});
  auto* browser = AttachBrowser(gui, nullptr, &prev, &next);
  IMouseMod mod;
  const auto pixelAt = [&](int x) {
    gui.graphics->Draw(&browser->mRECT);
    const auto* bytes = reinterpret_cast<const unsigned char*>(LICE_PixelAt(gui.graphics->GetDrawBitmap(), x, kY));
    return Pixel{bytes[0], bytes[1], bytes[2], bytes[3]};
  };
  EXPECT_EQ((Pixel{255, 90, 90, 90}), pixelAt(kNextX));
  browser->OnMouseDown(kNextX, kY, &mod);
  EXPECT_EQ((Pixel{255, 255, 0, 0}), pixelAt(kNextX));
  EXPECT_EQ((Pixel{255, 90, 90, 90}), pixelAt(kPrevX));
  browser->OnMouseUp(kNextX, kY, &mod);
  EXPECT_EQ((Pixel{255, 90, 90, 90}), pixelAt(kNextX));
}

// Save a preset through the file chooser, change the values, load it back from the "User" menu
// and through "Load Preset...": the values come back, the working preset takes the file's name
// and the host hears of the program change and of every value, as after the arrows.
TEST(PresetBrowserFiles, SaveAndLoadRoundTrip)
{
  PresetFixture gui(3);
  auto* browser = AttachBrowser(gui);
  gui.plug->SetValues({12.5, -3.25, 7, 0});
  gui.graphics->fileAnswer = gui.folder.path + "Loud";
  gui.graphics->menuPath = {3};  // "Save Preset..."
  browser->ShowPresetMenu();
  ASSERT_TRUE(gui.folder.Exists("Loud.qvp"));
  EXPECT_NE(std::string::npos, gui.folder.Read("Loud.qvp").find("<Preset name=\"Loud\">"));
  EXPECT_EQ((Lines{"1 " + gui.folder.path + " qvp"}), gui.graphics->prompts);
  EXPECT_TRUE(gui.graphics->messages.empty());

  gui.plug->SetValues({1, 2, 3, 4});
  gui.plug->events.clear();
  gui.graphics->menuPath = {8, 0};  // "User", "Loud"
  browser->ShowPresetMenu();
  EXPECT_EQ((Values{12.5, -3.25, 7, 0}), gui.plug->Values());
  EXPECT_EQ(gui.plug->Values(), gui.plug->Mirrors());
  EXPECT_STREQ("Loud", gui.plug->GetPresetName(0));
  const Lines reported = {"program", "set 0", "set 1", "set 2", "set 3"};
  EXPECT_EQ(reported, gui.plug->events);
  EXPECT_EQ(-1, browser->mPresetIdx);

  // The same file under an upper-case extension, chosen in the open dialog.
  std::filesystem::rename(gui.folder.path + "Loud.qvp", gui.folder.path + "Soft.QVP");
  gui.plug->SetValues({1, 2, 3, 4});
  gui.plug->events.clear();
  gui.graphics->fileAnswer = gui.folder.path + "Soft.QVP";
  gui.graphics->menuPath = {0};  // "Load Preset..."
  browser->ShowPresetMenu();
  EXPECT_EQ((Values{12.5, -3.25, 7, 0}), gui.plug->Values());
  EXPECT_EQ(reported, gui.plug->events);
  EXPECT_EQ("0 " + gui.folder.path + " qvp", gui.graphics->prompts.back());
  EXPECT_TRUE(gui.graphics->messages.empty());

  // A cancelled dialog does nothing.
  gui.graphics->fileAnswer = "";
  browser->ShowPresetMenu();
  EXPECT_TRUE(gui.graphics->messages.empty());
}

// The file name for saving: the extension is looked for in the file name only, and a name that
// ends in ".qvp" gets no second one.
TEST(PresetBrowserFiles, SaveNames)
{
  struct Case
  {
    const char* answer;  // below the temporary folder
    const char* written;
    const char* presetName;
  };
  const Case cases[] = {
      {"my.presets/Loud", "my.presets/Loud.qvp", "Loud"},
      {"Loud.qvp", "Loud.qvp", "Loud"},
      {"Loud.QVP", "Loud.qvp", "Loud"},
      {"Mix v1.5", "Mix v1.qvp", "Mix v1"},
  };
  for (const Case& c : cases) {
    PresetFixture gui(1);
    std::filesystem::create_directory(gui.folder.path + "my.presets");
    auto* browser = AttachBrowser(gui);
    gui.graphics->fileAnswer = gui.folder.path + c.answer;
    gui.graphics->menuPath = {3};
    browser->ShowPresetMenu();
    EXPECT_TRUE(gui.folder.Exists(c.written)) << c.answer;
    EXPECT_NE(std::string::npos, gui.folder.Read(c.written).find(std::string("<Preset name=\"") + c.presetName + "\">"))
        << c.answer;
    EXPECT_FALSE(gui.folder.Exists(std::string(c.written) + ".qvp")) << c.answer;
    EXPECT_TRUE(gui.graphics->messages.empty()) << c.answer;
  }
}

// A file that cannot be loaded leaves every parameter and mirror as it was and tells the user; the
// host hears every value put back, as it may have set one during the load.
TEST(PresetBrowserFiles, FailedLoadChangesNothing)
{
  const std::string head = "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n";
  const std::string identity = "<PluginVendor>Maker</PluginVendor><PluginName>Meter</PluginName>"
                               "<PluginVersion>1.2.3</PluginVersion>";
  struct Case
  {
    const char* file;
    std::string text;     // empty: not written
    bool putBack = true;  // the load began, and the values were put back
  };
  const Case cases[] = {
      {"missing.qvp", ""},
      {"broken.qvp", "<PresetXMLTree><PluginVendor>"},
      {"other.qvp", head + "<PluginVendor>Other</PluginVendor><PluginName>Meter</PluginName>"
                           "<PluginVersion>1</PluginVersion><Preset name=\"x\"><Parameter>"
                           "<Param name=\"P0\" val=\"50\" /></Parameter></Preset></PresetXMLTree>"},
      {"unnamed.qvp", head + identity +
                          "<Preset other=\"1\" name=\"x\"><Parameter><Param name=\"P0\" val=\"50\" />"
                          "</Parameter></Preset></PresetXMLTree>"},
      {"notes.txt",
       head + identity +
           "<Preset name=\"n\"><Parameter><Param name=\"P0\" val=\"50\" />"
           "</Parameter></Preset></PresetXMLTree>",
       false},
  };
  for (const Case& c : cases) {
    PresetFixture gui(3);
    auto* browser = AttachBrowser(gui);
    if (!c.text.empty()) gui.folder.Write(c.file, c.text);
    gui.plug->SetValues({1, 2, 3, 4});
    gui.plug->SetPresetName(0, "Mine");
    gui.graphics->fileAnswer = gui.folder.path + c.file;
    gui.graphics->menuPath = {0};
    gui.plug->events.clear();
    browser->ShowPresetMenu();
    EXPECT_EQ(c.putBack ? (Lines{"set 0", "set 1", "set 2", "set 3"}) : Lines(), gui.plug->events) << c.file;
    EXPECT_EQ((Values{1, 2, 3, 4}), gui.plug->Values()) << c.file;
    EXPECT_EQ(gui.plug->Values(), gui.plug->Mirrors()) << c.file;
    EXPECT_STREQ("Mine", gui.plug->GetPresetName(0)) << c.file;
    ASSERT_EQ(1u, gui.graphics->messages.size()) << c.file;
    EXPECT_EQ("Preset|The preset file could not be loaded:\n" + gui.folder.path + c.file + "|0",
              gui.graphics->messages[0]);
  }
}

// A save that cannot be written says so and leaves the file that was there.
TEST(PresetBrowserFiles, FailedSaveKeepsTheOldFile)
{
  PresetFixture gui(1);
  auto* browser = AttachBrowser(gui);
  gui.folder.Write("Loud.qvp", "old");
  gui.graphics->menuPath = {3};

  // Files may not grow past a few bytes: the new file cannot be written.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit limit = {}, saved = {};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  limit.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &limit);
  gui.graphics->fileAnswer = gui.folder.path + "Loud";
  browser->ShowPresetMenu();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ("old", gui.folder.Read("Loud.qvp"));
  const auto entries = std::distance(std::filesystem::directory_iterator(gui.folder.path), {});
  EXPECT_EQ(1, entries);  // no temporary file left behind
  ASSERT_EQ(1u, gui.graphics->messages.size());
  EXPECT_EQ("Preset|The preset file could not be saved:\n" + gui.folder.path + "Loud.qvp|0", gui.graphics->messages[0]);

  // A folder that does not exist, and a name that is only an extension.
  for (const char* answer : {"missing/Loud", ".qvp"}) {
    gui.graphics->messages.clear();
    gui.graphics->fileAnswer = gui.folder.path + answer;
    browser->ShowPresetMenu();
    EXPECT_EQ(1u, gui.graphics->messages.size()) << answer;
  }
}

// "Reset to Default" applies the factory default under its name and reports every parameter;
// "Save as Default" sends the plug-in's command, whose file then loads back.
TEST(PresetBrowserFiles, ResetAndSaveAsDefault)
{
  PresetFixture gui(3);
  auto* browser = AttachBrowser(gui);
  gui.plug->SetValues({5, 6, 7, 8});
  gui.graphics->menuPath = {4};  // "Save as Default"
  browser->ShowPresetMenu();
  EXPECT_EQ(kSaveDefaultCommand, gui.plug->changed.back());
  ASSERT_TRUE(gui.folder.Exists("default.qvp"));

  gui.plug->events.clear();
  gui.graphics->menuPath = {1};  // "Reset to Default"
  browser->ShowPresetMenu();
  EXPECT_EQ((Values{0, 0, 0, 0}), gui.plug->Values());
  EXPECT_EQ(gui.plug->Values(), gui.plug->Mirrors());
  EXPECT_STREQ("Factory Default", gui.plug->GetPresetName(0));
  EXPECT_EQ((Lines{"program", "set 0", "set 1", "set 2", "set 3"}), gui.plug->events);

  gui.graphics->fileAnswer = gui.folder.path + "default.qvp";
  gui.graphics->menuPath = {0};
  browser->ShowPresetMenu();
  EXPECT_EQ((Values{5, 6, 7, 8}), gui.plug->Values());

  // Without a command the item does nothing.
  browser->mSaveDefaultAction = -1;
  gui.plug->changed.clear();
  gui.graphics->menuPath = {4};
  browser->ShowPresetMenu();
  EXPECT_TRUE(gui.plug->changed.empty());
}
