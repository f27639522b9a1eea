// The editor as a host shows it: the plug-in created through its effect description, its editor
// opened in a real GTK window, and the window's pixels compared with golden pictures. Fonts are
// pinned to the free faces the skin falls back to. BRELVO_UPDATE_GOLDEN=1 rewrites the golden files;
// a mismatch leaves <name>-actual.png in the test's working folder.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>

#include "graphics/controls/ISVGDisplayControls.h"
#include "graphics/linux/IGraphicsLinux.h"
#include "host/HostDescription.h"
#include "host/HostInstance.h"
#include "host/HostInterfaces.h"
#include "plug/aax/AAXDescription.h"
#include "plug/aax/AAX_CEffectGUI_IPLUG.h"
#include "tests/linux/GtkTestSupport.h"
#include "tests/product/BrelvoTestSupport.h"
#include "tests/support/GoldenImage.h"

namespace {
const bool kFontsPinned = setenv("FONTCONFIG_FILE", BRELVO_PRODUCTGUI_TEST_DIR "/fonts.conf", 1) == 0;

// Per-channel difference allowed for rasteriser rounding.
constexpr int kTolerance = 8;

IACFUnknown* CreateBrelvo()
{
  return static_cast<AAX_CIPlugParameters*>(new Brelvo());
}

// One Brelvo instance with its editor in a window of its own.
class OpenEditor
{
public:
  OpenEditor()
  {
    EXPECT_EQ(DescribeEffect(&mCollection, kAAXPlugInfo, CreateBrelvo, AAX_CEffectGUI_IPLUG::Create), AAX_SUCCESS);
    std::string error;
    for (const HostComponent* component : mCollection.mEffects.at(0)->mComponents)
      if (AAX_StemChannelCount(component->InputStemFormat()) == 2)
        mInstance = HostInstance::Create(*mCollection.mEffects.at(0), *component, 48000.0, &error);
    EXPECT_TRUE(mInstance) << error;
    EXPECT_TRUE(mInstance->CreateGUI(&error)) << error;
    mPlug = dynamic_cast<Brelvo*>(mInstance->Parameters());
    // The version text carries the build date; the pictures show a fixed one of the same form.
    dynamic_cast<ISVGTextControl*>(Graphics()->GetControl(19))->SetText("V4.3.13 Build: Feb 10 2021 AAX x64");
    mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(mWindow);
    gtk_window_set_resizable(GTK_WINDOW(mWindow), FALSE);
    mContainer.reset(new HostViewContainer(mWindow));
  }

  ~OpenEditor()
  {
    mInstance->SetViewContainer(nullptr);
    mInstance.reset();
    gtk_widget_destroy(mWindow);
    g_object_unref(mWindow);
    Pump(10);
  }

  IGraphicsLinux* Graphics() const { return static_cast<IGraphicsLinux*>(mPlug->GetGUI()); }

  // Sets a parameter as the host does, on this (the GUI) thread.
  void Set(int index, double value)
  {
    const std::string id = std::to_string(index + 1);
    mInstance->SetParameter(id.c_str(), mPlug->GetParam(index)->ToNormalized(value));
  }

  void Open()
  {
    ASSERT_EQ(mInstance->SetViewContainer(mContainer.get()), AAX_SUCCESS);
    gtk_widget_show_all(mWindow);
    Settle();
  }

  void Close()
  {
    mInstance->SetViewContainer(nullptr);
    gtk_widget_hide(mWindow);
    Pump(10);
  }

  // Lets the frame timer redraw whatever changed.
  void Settle()
  {
    const uint64_t before = Graphics()->PixelsCopied();
    PumpUntil([&] { return Graphics()->PixelsCopied() > before; });
    Pump(150);
  }

  // The view's pixels as an opaque cairo surface.
  cairo_surface_t* Screenshot()
  {
    GtkWidget* view = static_cast<GtkWidget*>(Graphics()->GetWindow());
    const int w = Graphics()->Width(), h = Graphics()->Height();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(view), 0, 0, w, h);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (!shot) return surface;
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, shot, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    g_object_unref(shot);
    cairo_surface_flush(surface);
    return surface;
  }

  HostCollection mCollection;
  std::unique_ptr<HostInstance> mInstance;
  Brelvo* mPlug = nullptr;
  GtkWidget* mWindow = nullptr;
  std::unique_ptr<HostViewContainer> mContainer;
};

void ExpectMatchesGolden(cairo_surface_t* actual, const std::string& name)
{
  ExpectMatchesGoldenImage(actual, BRELVO_PRODUCTGUI_TEST_DIR, name, kTolerance);
}

struct EditorScreenshots : ::testing::Test
{
  void SetUp() override
  {
    ASSERT_DISPLAY();
    ASSERT_TRUE(kFontsPinned);
  }
  ScopedDataHome home;
};

}  // namespace

TEST_F(EditorScreenshots, EachModeAtScaleOne)
{
  OpenEditor editor;
  editor.Open();
  const std::pair<int, const char*> modes[] = {
      {kTypeRMS, "editor-rms"}, {kTypeEBU, "editor-ebu"}, {kTypeDIAL, "editor-dial"}};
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

// "Save as Default" that cannot write its file tells the user in a message box over the editor.
TEST_F(EditorScreenshots, FailedSaveAsDefaultSaysSo)
{
  OpenEditor editor;
  editor.Open();
  // The preset folder replaced by a plain file: no file can be written inside it.
  const std::string folder = home.PresetFolder();
  std::filesystem::remove_all(folder);
  std::ofstream(folder.substr(0, folder.size() - 1)) << "x";

  std::string caption, text;
  RunLater(100, [&] {
    GtkWidget* dialog = editor.Graphics()->GetModalDialog();
    if (!dialog) return;
    gchar *primary = nullptr, *secondary = nullptr;
    g_object_get(dialog, "text", &primary, "secondary-text", &secondary, nullptr);
    caption = primary ? primary : "";
    text = secondary ? secondary : "";
    g_free(primary);
    g_free(secondary);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  });
  editor.mPlug->OnParamChange(kCmdSaveDefaultPreset);
  EXPECT_EQ(caption, "Preset");
  EXPECT_EQ(text, "The default preset could not be saved:\n" + folder + "default.qvp");
  EXPECT_EQ(editor.Graphics()->GetModalDialog(), nullptr);
}
