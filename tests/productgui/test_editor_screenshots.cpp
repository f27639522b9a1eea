// The editor as a host shows it: the plug-in created through its effect description, its editor
// opened in a real GTK window, and the window's pixels compared with golden pictures. Fonts are
// pinned to the free faces the skin falls back to. BRELVO_UPDATE_GOLDEN=1 rewrites the golden files;
// a mismatch leaves <name>-actual.png in the test's working folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "tests/productgui/OpenEditor.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/NestedLoopAnswers.h"

namespace {
// Per-channel difference allowed for rasteriser rounding.
constexpr int kTolerance = 8;

void ExpectMatchesGolden(cairo_surface_t* actual, const std::string& name)
{
  ExpectMatchesGoldenImage(actual, BRELVO_PRODUCTGUI_TEST_DIR, name, kTolerance);
}

struct EditorScreenshots : OpenEditorTest
{};

}  // namespace

TEST_F(EditorScreenshots, EachModeAtScaleOne)
{
  OpenEditor editor;
  editor.Open();
  // The editor opens in RMS: each mode differs from the one before it, so that each is redrawn.
  const std::pair<int, const char*> modes[] = {
      {kTypeEBU, "editor-ebu"}, {kTypeDIAL, "editor-dial"}, {kTypeRMS, "editor-rms"}};
  for (const auto& [type, name] : modes) {
    editor.Set(kType, type);
    editor.Settle();
    cairo_surface_t* shot = editor.Screenshot();
    EXPECT_EQ(cairo_image_surface_get_width(shot), 616);
    ExpectMatchesGolden(shot, name);
    cairo_surface_destroy(shot);
  }
}

TEST_F(EditorScreenshots, EbuAtScaleTwo)
{
  {
    TestBrelvo stored;
    stored.SetFromHost(kGUIScale, 2.0);
    stored.SetFromHost(kType, kTypeEBU);
    ASSERT_TRUE(stored.SaveDefaultPreset(stored.IPlugPathes::mPresetFolder));
  }
  OpenEditor editor;
  editor.Open();
  cairo_surface_t* shot = editor.Screenshot();
  EXPECT_EQ(cairo_image_surface_get_width(shot), 1232);
  EXPECT_EQ(cairo_image_surface_get_height(shot), 704);
  ExpectMatchesGolden(shot, "editor-ebu-2x");
  cairo_surface_destroy(shot);
}

// A scale set from the host while the editor is closed reaches the window at the first GUI tick
// after the next open: skin, layout and the 16 x 16 resize grip in the corner at 0.5 and 3.0.
TEST_F(EditorScreenshots, ScaleFromTheHostWhileClosedAtHalfAndThreefold)
{
  OpenEditor editor;
  editor.Open();
  ASSERT_EQ(editor.Graphics()->Width(), 616);
  const std::tuple<double, int, int, const char*> scales[] = {{0.5, 308, 176, "editor-rms-half"},
                                                              {3.0, 1848, 1056, "editor-rms-3x"}};
  for (const auto& [scale, w, h, name] : scales) {
    editor.Close();
    editor.Set(kGUIScale, scale);
    EXPECT_NE(editor.Graphics()->Width(), w);
    editor.Open();
    EXPECT_EQ(editor.Graphics()->Width(), w);
    EXPECT_EQ(editor.Graphics()->Height(), h);
    cairo_surface_t* shot = editor.Screenshot();
    ASSERT_EQ(cairo_image_surface_get_width(shot), w);
    ExpectMatchesGolden(shot, name);
    cairo_surface_destroy(shot);
  }
}

// "Save as Default" that cannot write its file tells the user in a message box over the editor,
// once the handler, which runs under the plug-in's lock, has returned.
TEST_F(EditorScreenshots, FailedSaveAsDefaultSaysSo)
{
  OpenEditor editor;
  editor.Open();
  // The preset folder replaced by a plain file: no file can be written inside it.
  const std::string folder = home.PresetFolder();
  std::filesystem::remove_all(folder);
  std::ofstream(folder.substr(0, folder.size() - 1)) << "x";

  std::string caption, text;
  NestedLoopAnswers answers(editor.Graphics());
  answers.AnswerDialog(
      "the message box", [&] { return editor.Graphics()->GetModalDialog(); }, GTK_RESPONSE_OK,
      [&](GtkWidget* dialog) {
        gchar *primary = nullptr, *secondary = nullptr;
        g_object_get(dialog, "text", &primary, "secondary-text", &secondary, nullptr);
        caption = primary ? primary : "";
        text = secondary ? secondary : "";
        g_free(primary);
        g_free(secondary);
      });
  editor.mPlug->OnParamChange(kCmdSaveDefaultPreset);
  EXPECT_EQ(caption, "");
  editor.Graphics()->OnGUITimerTick();
  EXPECT_EQ(caption, "Preset");
  EXPECT_EQ(text, "The default preset could not be saved:\n" + folder + "default.qvp");
  EXPECT_EQ(editor.Graphics()->GetModalDialog(), nullptr);
}
