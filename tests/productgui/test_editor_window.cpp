// The product's editor in a real window: its tooltips, on from the start as the help menu says,
// follow the switch at once; message boxes it asked for go with the plug-in, and a click whose box
// or menu outlived the plug-in touches nothing of it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "tests/productgui/OpenEditor.h"
#include "tests/support/NestedLoopAnswers.h"

namespace {

struct EditorWindow : OpenEditorTest
{};

}  // namespace

TEST_F(EditorWindow, TooltipsAreOnFromTheStartAndFollowTheSwitchAtOnce)
{
  OpenEditor editor;
  editor.Open();
  GtkWidget* view = static_cast<GtkWidget*>(editor.Graphics()->GetWindow());
  const IRECT info = editor.Graphics()->GetControl(17)->mTargetRECT;
  ASSERT_EQ(editor.mPlug->GetParam(kToggleTooltips)->Int(), 1);  // the help menu's tick
  WarpPointer(view, (info.L + info.R) / 2, (info.T + info.B) / 2);
  EXPECT_TRUE(PumpUntil([] { return ShownTooltip() == "Info"; })) << ShownTooltip();

  // Off and on again with the pointer resting: the tooltip goes and comes back.
  editor.Set(kToggleTooltips, 0);
  EXPECT_TRUE(PumpUntil([] { return ShownTooltip().empty(); })) << ShownTooltip();
  editor.Set(kToggleTooltips, 1);
  EXPECT_TRUE(PumpUntil([] { return ShownTooltip() == "Info"; })) << ShownTooltip();
}

// Two failed "Save as Default" boxes asked for before the GUI thread shows them; the host destroys
// the plug-in while the first is open. The second is never shown, and nothing touches the objects
// that went (the sanitizer build sees any such touch).
TEST_F(EditorWindow, BoxesAskedForByAPlugInThatWentAreDropped)
{
  OpenEditor editor;
  editor.Open();
  // The preset folder the plug-in made replaced by a plain file: no file can be written inside it.
  const std::string folder = home.PresetFolder();
  ASSERT_TRUE(std::filesystem::remove_all(folder));
  std::ofstream(folder.substr(0, folder.size() - 1)) << "x";
  NestedLoopAnswers answers([] {
    if (GtkWidget* box = ShownDialog()) gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  });
  answers.WhenReady(
      "the first box", [] { return ShownDialog() != nullptr; }, [&] { editor.mInstance.reset(); });
  editor.mPlug->OnParamChange(kCmdSaveDefaultPreset);
  editor.mPlug->OnParamChange(kCmdSaveDefaultPreset);
  EXPECT_TRUE(PumpUntil([&] { return !editor.mInstance; }));
  EXPECT_EQ(ShownDialog(), nullptr);
}

// A click that opens a box or a menu; the host destroys the plug-in while it is open. The click
// returns without touching the objects that went (the sanitizer build sees any such touch).
TEST_F(EditorWindow, AClickWhoseBoxOutlivedThePlugInTouchesNothingOfIt)
{
  g_setenv("GSETTINGS_BACKEND", "memory", FALSE);  // the file chooser keeps its settings in memory
  const auto messageBox = [] { return ShownToplevel([](GtkWidget* w) -> bool { return GTK_IS_MESSAGE_DIALOG(w); }); };
  const auto fileChooser = [] { return ShownToplevel([](GtkWidget* w) -> bool { return GTK_IS_FILE_CHOOSER(w); }); };
  // The chooser once it shows its folder: before, it takes a name without one.
  const auto loadedChooser = [fileChooser]() -> GtkWidget* {
    GtkWidget* chooser = fileChooser();
    gchar* folder = chooser ? gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser)) : nullptr;
    const bool shown = folder != nullptr;
    g_free(folder);
    return shown ? chooser : nullptr;
  };
  struct Case
  {
    const char* open;
    int x, y;
    std::vector<int> menuPath;  // none: the plug-in goes while the menu is open
    bool answerChooser;         // the save chooser takes a name whose file cannot be written
    std::function<GtkWidget*()> shown;
  };
  const Case cases[] = {
      {"the help menu", 560, 56, {}, false, ShownPopupMenu},
      {"the About box", 560, 56, {2}, false, messageBox},
      {"the preset menu", 300, 15, {}, false, ShownPopupMenu},
      {"the chooser of Load Preset...", 300, 15, {0}, false, fileChooser},
      {"the box of a failed Save Preset...", 300, 15, {3}, true, messageBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    OpenEditor editor;
    editor.Open();
    NestedLoopAnswers answers([] {
      if (GtkWidget* box = ShownDialog()) gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
      if (GtkWidget* menu = ShownPopupMenu()) gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    });
    if (!c.menuPath.empty())
      answers.WhenReady(
          "the menu", [] { return ShownPopupMenu() != nullptr; },
          [&] { ChooseFromMenu(ShownPopupMenu(), c.menuPath); });
    if (c.answerChooser)
      answers.AnswerDialog("the save chooser", loadedChooser, GTK_RESPONSE_ACCEPT, [](GtkWidget* chooser) {
        // A folder where the saved file would go: the file cannot replace it.
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        std::filesystem::create_directory(std::string(folder) + "/Loud.qvp");
        g_free(folder);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "Loud");
      });
    answers.WhenReady(
        c.open, [&] { return c.shown() != nullptr; }, [&] { editor.mInstance.reset(); });
    // The press alone: the view it went to goes with the plug-in.
    SendButton(static_cast<GtkWidget*>(editor.Graphics()->GetWindow()), GDK_BUTTON_PRESS, 1, c.x, c.y, 0, 1000);
    EXPECT_FALSE(editor.mInstance);
    EXPECT_EQ(ShownDialog(), nullptr);
    EXPECT_EQ(ShownPopupMenu(), nullptr);
  }
}
