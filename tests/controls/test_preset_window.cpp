// The preset browser on a real window (X display, GTK): the preset menu opens as a GTK menu, a
// factory preset chosen from its submenu is applied, and the file chooser opened by "Save
// Preset..." is answered and writes the file.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>

#include "graphics/controls/IExtPresetMenu_SVG1_New.h"
#include "graphics/linux/IGraphicsGtkView.h"
#include "graphics/linux/IGraphicsLinux.h"
#include "tests/controls/PresetFixture.h"
#include "tests/support/NestedLoopAnswers.h"

namespace {

int CountMenuItems(GtkWidget* menu)
{
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  const int count = int(g_list_length(items));
  g_list_free(items);
  return count;
}

class PresetWindowTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_setenv("GSETTINGS_BACKEND", "memory", FALSE);  // the file chooser keeps its settings in memory
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "this test opens windows: it needs an X display (DISPLAY)";
    plug = new PresetPlug(3);
    graphics = new IGraphicsLinux(plug, 440, 40, 30);
    plug->AttachGraphics(graphics);
    browser = new IExtPresetMenu_SVG1_New(plug, nullptr, nullptr, nullptr, kSaveDefaultCommand,
                                          IRECTResize(IRECTp(180), IRECTp(4), IRECTp(235), IRECTp(23)),
                                          IRECTResize(IRECTp(208), IRECTp(4), IRECTp(179), IRECTp(23)),
                                          IRECTResize(IRECTp(180), IRECTp(4), IRECTp(23), IRECTp(23)),
                                          IRECTResize(IRECTp(392), IRECTp(4), IRECTp(23), IRECTp(23)),
                                          folder.path.c_str(), "qvp", 20, &plug->factoryDefault, 0);
    graphics->AttachControl(browser);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    ASSERT_TRUE(graphics->OpenWindow(window));
    gtk_widget_show_all(window);
    Pump(100);
  }

  void TearDown() override
  {
    answers.reset();
    if (graphics) graphics->CloseWindow();
    if (window) gtk_widget_destroy(window);
    Pump(10);
    delete plug;
  }

  static void Pump(int milliseconds)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      while (g_main_context_iteration(nullptr, FALSE)) {}
      g_usleep(1000);
    }
  }

  // Runs action once condition holds; when it does not hold in time the test fails and the editor
  // closes, which ends an open menu or dialog, so a test that waits in vain fails rather than hangs.
  void WhenReady(const char* what, std::function<bool()> condition, std::function<void()> action)
  {
    if (!answers) answers.reset(new NestedLoopAnswers([this] { graphics->CloseWindow(); }));
    answers->WhenReady(what, std::move(condition), std::move(action));
  }

  GtkWidget* OpenMenu() const { return OpenMenuOf(graphics); }
  bool MenuShown() const { return MenuShowsIn(graphics); }

  // The folder the open file chooser shows, with a trailing slash; empty while it shows none.
  std::string ChooserFolder() const
  {
    GtkWidget* chooser = graphics->GetModalDialog();
    gchar* current = chooser ? gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser)) : nullptr;
    const std::string shown = current ? std::string(current) + "/" : std::string();
    g_free(current);
    return shown;
  }

  // The chooser checks a typed name against the folder's listing, which it loads in the background:
  // Save is answered until it accepts.
  void PressSaveUntilClosed()
  {
    answers->AnswerDialog(
        "the file chooser to take Save", [this] { return graphics->GetModalDialog(); }, GTK_RESPONSE_ACCEPT);
  }

  // A click on the name box, handed to the GUI object as its window passes clicks on.
  void ClickName()
  {
    IMouseMod mod;
    mod.L = true;
    graphics->OnMouseDown(300, 10, &mod);
    graphics->OnMouseUp(300, 10, &mod);
  }

  TempFolder folder;
  PresetPlug* plug = nullptr;
  IGraphicsLinux* graphics = nullptr;  // owned by the plug-in
  IExtPresetMenu_SVG1_New* browser = nullptr;
  GtkWidget* window = nullptr;
  std::unique_ptr<NestedLoopAnswers> answers;
};

}  // namespace

TEST_F(PresetWindowTest, FactoryPresetChosenFromTheSubmenuIsApplied)
{
  int shownItems = 0;
  WhenReady(
      "the preset menu", [&] { return MenuShown(); },
      [&] {
        shownItems = CountMenuItems(OpenMenu());
        ChooseFromMenu(OpenMenu(), {6, 2});  // "Factory", its third preset
      });
  ClickName();
  EXPECT_EQ(7, shownItems);  // no user presets: no "User" submenu
  EXPECT_EQ(3, browser->mPresetIdx);
  EXPECT_EQ((std::vector<double>{3, -3, 0, 0}), plug->Values());
  EXPECT_STREQ("Factory 3", plug->GetPresetName(0));
}

TEST_F(PresetWindowTest, SavePresetAnswersTheFileChooserAndWritesTheFile)
{
  plug->SetValues({12.5, -3.25, 7, 0});
  bool chooserSeen = false;
  WhenReady(
      "the preset menu", [&] { return MenuShown(); }, [&] { ChooseFromMenu(OpenMenu(), {3}); });  // "Save Preset..."
  WhenReady(
      "the file chooser in the preset folder", [&] { return ChooserFolder() == folder.path; },
      [&] {
        chooserSeen = true;
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(graphics->GetModalDialog()), "Loud");
        PressSaveUntilClosed();
      });
  ClickName();
  EXPECT_TRUE(chooserSeen);
  ASSERT_TRUE(folder.Exists("Loud.qvp"));
  EXPECT_NE(std::string::npos, folder.Read("Loud.qvp").find("<Preset name=\"Loud\">"));
  EXPECT_NE(std::string::npos, folder.Read("Loud.qvp").find("<Param name=\"P0\" val=\"12.500000\" />"));
}
