// The platform services of the editor: the resize cursor, tooltips, message boxes, the file chooser
// and the folders.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/IPopupMenu.h"
#include "tests/linux/GtkTestSupport.h"
#include "tests/support/NestedLoopAnswers.h"

namespace {

namespace fs = std::filesystem;

class PlatformTest : public EditorFixture
{
protected:
  void SetUp() override
  {
    g_setenv("GSETTINGS_BACKEND", "memory", FALSE);  // the file chooser keeps its settings in memory
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
    mTipped = Add(IRECT(20, 20, 80, 60), IColor(255, 200, 10, 10));
    mTipped->mTooltip.Set("Measurement mode");
    mOtherTipped = Add(IRECT(100, 20, 160, 60), IColor(255, 10, 200, 10));
    mOtherTipped->mTooltip.Set("Reset measurement");
    Open();
  }

  RecordingControl* mTipped = nullptr;
  RecordingControl* mOtherTipped = nullptr;
};

TEST(ResizeCursor, PixelsFollowTheNibbleTable)
{
  ASSERT_DISPLAY();
  GdkPixbuf* image = IGraphicsLinux::ResizeCursorImage();
  ASSERT_EQ(gdk_pixbuf_get_width(image), 16);
  ASSERT_EQ(gdk_pixbuf_get_height(image), 16);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image));
  const guchar* pixels = gdk_pixbuf_get_pixels(image);
  const int stride = gdk_pixbuf_get_rowstride(image);
  auto pixel = [&](int x, int y) { return pixels + y * stride + x * 4; };
  // Row 0 starts with six white opaque pixels (0xff), then transparent black (0x00).
  EXPECT_EQ(std::vector<int>(pixel(0, 0), pixel(0, 0) + 4), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(std::vector<int>(pixel(6, 0), pixel(6, 0) + 4), (std::vector<int>{0, 0, 0, 0}));
  // 0xf8: white at alpha 8 x 17; 0x0f: opaque black (the arrow's line).
  EXPECT_EQ(std::vector<int>(pixel(1, 1), pixel(1, 1) + 4), (std::vector<int>{255, 255, 255, 136}));
  EXPECT_EQ(std::vector<int>(pixel(2, 2), pixel(2, 2) + 4), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(pixel(13, 13), pixel(13, 13) + 4), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(pixel(15, 10), pixel(15, 10) + 4), (std::vector<int>{255, 255, 255, 255}));
  // The black line runs along the diagonal from (2, 2) to (13, 13).
  for (int i = 2; i <= 13; ++i) EXPECT_EQ(pixel(i, i)[3], 255) << i;
}

TEST_F(PlatformTest, SetCursorPutsTheResizeCursorOnTheViewAndTheArrowBack)
{
  GdkWindow* window = gtk_widget_get_window(View());
  mGraphics->SetCursor(1);
  GdkCursor* cursor = gdk_window_get_cursor(window);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(gdk_cursor_get_cursor_type(cursor), GDK_CURSOR_IS_PIXMAP);
  mGraphics->SetCursor(7);  // unknown: nothing changes
  EXPECT_EQ(gdk_window_get_cursor(window), cursor);
  mGraphics->SetCursor(1);
  EXPECT_EQ(gdk_window_get_cursor(window), cursor);  // made once
  mGraphics->SetCursor(0);
  EXPECT_EQ(gdk_window_get_cursor(window), nullptr);
}

// The editor with mouse-over and tooltips on.
class TooltipTest : public PlatformTest
{
protected:
  void SetUp() override
  {
    PlatformTest::SetUp();
    if (HasFatalFailure()) return;
    mGraphics->mHandleMouseOver = true;
    mGraphics->mShowTooltips = true;
    mGraphics->UpdateTooltips();
  }

  // Moves the real pointer to (x, y) in the view, as a user's would; true once the tooltip shown is
  // text (empty: none shows).
  bool PointerShowsTooltip(int x, int y, const std::string& text)
  {
    WarpPointer(View(), x, y);
    return PumpUntil([&text] { return ShownTooltip() == text; });
  }
};

TEST_F(TooltipTest, ATooltipAppearsOverAControlThatHasOne)
{
  EXPECT_TRUE(PointerShowsTooltip(40, 30, "Measurement mode")) << ShownTooltip();
  // Over a control without one, nothing shows.
  EXPECT_TRUE(PointerShowsTooltip(150, 100, ""));
  // Switched off, none shows over the control either.
  mGraphics->mShowTooltips = false;
  WarpPointer(View(), 41, 31);
  Pump(1200);
  EXPECT_EQ(ShownTooltip(), "");
}

// A menu holds the pointer while it moves on to another control: once the menu has closed, the
// tooltip is that of the control under the pointer, not of the one the last motion reached.
TEST_F(TooltipTest, AfterAMenuTheTooltipIsThatOfTheControlUnderThePointer)
{
  ASSERT_TRUE(PointerShowsTooltip(40, 30, "Measurement mode")) << ShownTooltip();

  // Once the menu shows, the pointer moves; a moment later the menu closes.
  NestedLoopAnswers answers(mGraphics);
  bool moved = false;
  answers.WhenReady(
      "the popup menu", [this] { return MenuShowsIn(mGraphics); },
      [&] {
        WarpPointer(View(), 130, 40);
        moved = true;
        const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        answers.WhenReady(
            "the pointer to move", [later] { return std::chrono::steady_clock::now() >= later; },
            [&] {
              if (GtkWidget* open = OpenMenuOf(mGraphics)) gtk_menu_shell_deactivate(GTK_MENU_SHELL(open));
            });
      });
  IPopupMenu menu;
  menu.AddItem("Item");
  IRECT at(20, 20, 80, 60);
  EXPECT_EQ(mGraphics->CreateIPopupMenu(&menu, &at), nullptr);
  EXPECT_TRUE(moved);
  // The window asks for the tooltip at the pointer before any motion reaches the editor.
  mGraphics->UpdateTooltips();
  EXPECT_TRUE(PumpUntil([] { return !ShownTooltip().empty(); }));
  EXPECT_EQ(ShownTooltip(), "Reset measurement");
}

// Presses the dialog's button for response once it is open; seen takes a message box's caption.
void AnswerDialog(NestedLoopAnswers& answers, IGraphicsLinux* graphics, int response, std::string* seen = nullptr)
{
  answers.AnswerDialog(
      "the dialog", [graphics] { return graphics->GetModalDialog(); }, response,
      [seen](GtkWidget* dialog) {
        if (!seen || !GTK_IS_MESSAGE_DIALOG(dialog)) return;
        gchar* text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        *seen = text ? text : "";
        g_free(text);
      });
}

TEST_F(PlatformTest, MessageBoxesAnswerWithThePressedButton)
{
  struct Case
  {
    int type, press, result;
  };
  const Case cases[] = {{0, 1, 1},
                        {1, 2, 2},
                        {3, 6, 6},
                        {3, 7, 7},
                        {4, 7, 7},
                        {1, GTK_RESPONSE_DELETE_EVENT, 2},
                        {0, GTK_RESPONSE_DELETE_EVENT, 0}};
  for (const Case& c : cases) {
    std::string caption;
    NestedLoopAnswers answers(mGraphics);
    AnswerDialog(answers, mGraphics, c.press, &caption);
    EXPECT_EQ(mGraphics->ShowMessageBox("The text", "The caption", c.type), c.result) << c.type << " " << c.press;
    EXPECT_EQ(caption, "The caption");
    EXPECT_EQ(mGraphics->GetModalDialog(), nullptr);
  }
}

TEST_F(PlatformTest, ClosingTheEditorEndsAnOpenMessageBox)
{
  NestedLoopAnswers answers(mGraphics);
  answers.WhenReady(
      "the message box", [this] { return mGraphics->GetModalDialog() != nullptr; },
      [this] { mInstance->SetViewContainer(nullptr); });
  EXPECT_EQ(mGraphics->ShowMessageBox("text", "caption", 0), 0);
  EXPECT_EQ(mGraphics->GetModalDialog(), nullptr);
  EXPECT_EQ(mGraphics->ShowMessageBox("text", "caption", 0), 0);  // no editor: no box
}

// A temporary home whose freedesktop desktop folder is configured (and made when asked).
struct ScopedHome
{
  explicit ScopedHome(bool makeDesktop)
  {
    char pattern[] = "/tmp/brelvo-home-XXXXXX";
    mRoot = mkdtemp(pattern);
    fs::create_directories(mRoot / "config");
    std::ofstream(mRoot / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Arbeitsflaeche\"\n";
    if (makeDesktop) fs::create_directories(mRoot / "Arbeitsflaeche");
    mOldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", mRoot.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (mRoot / "config").c_str(), 1);
    g_reload_user_special_dirs_cache();
  }
  ~ScopedHome()
  {
    setenv("HOME", mOldHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    g_reload_user_special_dirs_cache();
    fs::remove_all(mRoot);
  }
  fs::path mRoot;
  std::string mOldHome;
};

TEST_F(PlatformTest, TheDesktopFolderIsTheUsersElseTheHomeFolder)
{
  {
    ScopedHome home(true);
    WDL_String path;
    mGraphics->DesktopPath(&path);
    EXPECT_EQ(path.Get(), (home.mRoot / "Arbeitsflaeche").string());
  }
  {
    ScopedHome home(false);
    WDL_String path;
    mGraphics->DesktopPath(&path);
    EXPECT_EQ(path.Get(), home.mRoot.string());
  }
}

TEST_F(PlatformTest, ACancelledFileChooserLeavesTheFileEmptyAndTheFolderAtTheDesktop)
{
  ScopedHome home(true);
  WDL_String file("preset"), dir;
  NestedLoopAnswers answers(mGraphics);
  AnswerDialog(answers, mGraphics, GTK_RESPONSE_CANCEL);
  mGraphics->PromptForFile(&file, 1, &dir, "qvp");
  EXPECT_STREQ(file.Get(), "");
  EXPECT_EQ(dir.Get(), (home.mRoot / "Arbeitsflaeche").string());
}

TEST_F(PlatformTest, SavingAddsTheExtensionOnlyWhenItIsMissing)
{
  ScopedHome home(true);
  const fs::path folder = home.mRoot / "presets";
  fs::create_directories(folder);
  struct Case
  {
    const char* typed;
    const char* saved;
  };
  for (const Case& c : {Case{"loud", "loud.qvp"}, Case{"quiet.qvp", "quiet.qvp"}, Case{"Mixed.QVP", "Mixed.QVP"}}) {
    WDL_String file(c.typed), dir((folder.string() + "/").c_str());
    // The chooser starts in dir with the file's name; OK takes it once the chooser is ready.
    NestedLoopAnswers answers(mGraphics);
    AnswerDialog(answers, mGraphics, GTK_RESPONSE_ACCEPT);
    mGraphics->PromptForFile(&file, 1, &dir, "qvp");
    EXPECT_EQ(file.Get(), (folder / c.saved).string());
    EXPECT_EQ(dir.Get(), folder.string() + "/");
  }
}

TEST(Paths, WithoutAWindowNothingIsPromptedAndTheFoldersAreTheUsers)
{
  ASSERT_DISPLAY();
  IGraphicsLinux graphics(nullptr, 10, 10, 30);
  WDL_String file("kept"), dir("/somewhere/");
  graphics.PromptForFile(&file, 0, &dir, "qvp");
  EXPECT_STREQ(file.Get(), "");
  EXPECT_STREQ(dir.Get(), "/somewhere/");
  EXPECT_EQ(graphics.ShowMessageBox("text", "caption", 0), 0);

  setenv("XDG_DATA_HOME", "/data/home", 1);
  WDL_String support;
  graphics.AppSupportPath(&support, true);
  EXPECT_STREQ(support.Get(), "/data/home");
  unsetenv("XDG_DATA_HOME");

  // The test program is no bundle: the bundle paths stay as they were.
  WDL_String plugin("unchanged"), host("unchanged");
  graphics.PluginPath(&plugin);
  graphics.HostPath(&host);
  EXPECT_STREQ(plugin.Get(), "unchanged");
  EXPECT_STREQ(host.Get(), "unchanged");
  EXPECT_FALSE(graphics.OpenURL("/no/such/file/anywhere.pdf"));
  EXPECT_FALSE(graphics.OpenURL(""));
}

}  // namespace
