// The product's editor in a real window: its tooltips, on from the start as the help menu says,
// follow the switch at once.
#include "tests/productgui/OpenEditor.h"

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
