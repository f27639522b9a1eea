// The product's editor in a real window: its tooltips, on from the start as the help menu says,
// follow the switch at once; message boxes it asked for go with the plug-in.
#include <filesystem>
#include <fstream>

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
