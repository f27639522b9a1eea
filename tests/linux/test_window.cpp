// The editor in a real window through the AAX GUI bridge: opening and closing, the copy of the back
// buffer to the window (only the redrawn area; doubled at scale 2), resizing, the host taking its
// window away.
#include "host/editor/HostEditorWindow.h"
#include "platform/lice/lice.h"
#include "tests/linux/GtkTestSupport.h"
// Last: the X headers define names (None, Bool, CurrentTime) that the others use.
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef CurrentTime

namespace {

using WindowTest = EditorFixture;

TEST_F(WindowTest, OpensAndClosesThroughTheBridgeTenTimes)
{
  Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 20, 40, 60));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    Open();
    GtkWidget* view = View();
    EXPECT_TRUE(gtk_widget_is_ancestor(view, mWindow));
    EXPECT_TRUE(gtk_widget_get_mapped(view));
    EXPECT_EQ(mPlug->mGUIOpens, i + 1);
    ASSERT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
    EXPECT_FALSE(mGraphics->GetWindow());
    EXPECT_FALSE(mGraphics->GetView());
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(mWindow)), nullptr);
    EXPECT_EQ(mPlug->mGUICloses, i + 1);
    Pump(5);
  }
}

TEST_F(WindowTest, RefusesAParentThatCannotHoldAView)
{
  EXPECT_EQ(mGraphics->OpenWindow(nullptr), nullptr);
  GtkWidget* label = gtk_label_new("not a container");
  g_object_ref_sink(label);
  EXPECT_EQ(mGraphics->OpenWindow(label), nullptr);
  EXPECT_FALSE(mGraphics->WindowIsOpen());
  g_object_unref(label);
  EXPECT_STREQ(mGraphics->GetGUIAPI(), "GTK GUI");
}

// The window's pixels at the view, device pixels of the given scale, as 0xRRGGBB.
std::vector<uint32_t> Screenshot(GtkWidget* view, int width, int height, int scale)
{
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(view), 0, 0, width, height);
  std::vector<uint32_t> pixels;
  if (!shot) return pixels;
  EXPECT_EQ(gdk_pixbuf_get_width(shot), width * scale);
  EXPECT_EQ(gdk_pixbuf_get_height(shot), height * scale);
  const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* data = gdk_pixbuf_get_pixels(shot);
  for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = data + y * stride + x * channels;
      pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  g_object_unref(shot);
  return pixels;
}

// The back buffer as 0xRRGGBB, each pixel repeated scale x scale times.
std::vector<uint32_t> BackBuffer(IGraphics* graphics, int scale)
{
  LICE_IBitmap* bitmap = graphics->GetDrawBitmap();
  std::vector<uint32_t> pixels;
  for (int y = 0; y < bitmap->getHeight() * scale; ++y)
    for (int x = 0; x < bitmap->getWidth() * scale; ++x) {
      const LICE_pixel p = *LICE_PixelAt(bitmap, x / scale, y / scale);
      pixels.push_back(uint32_t(LICE_GETR(p)) << 16 | uint32_t(LICE_GETG(p)) << 8 | uint32_t(LICE_GETB(p)));
    }
  return pixels;
}

// Four colours and a one-pixel line, so a shift or a smoothed edge shows.
void AddPattern(EditorFixture* fixture, std::function<RecordingControl*(IRECT, IColor)> add)
{
  add(IRECT(0, 0, 200, 120), IColor(255, 10, 20, 30));
  add(IRECT(5, 7, 60, 50), IColor(255, 250, 0, 0));
  add(IRECT(60, 7, 61, 110), IColor(255, 255, 255, 255));
  add(IRECT(100, 30, 197, 119), IColor(255, 0, 200, 90));
  (void)fixture;
}

TEST_F(WindowTest, ScreenshotEqualsTheBackBuffer)
{
  AddPattern(this, [this](IRECT r, IColor c) { return Add(r, c); });
  Open();
  EXPECT_EQ(mGraphics->GetView()->ScaleFactor(), 1);
  EXPECT_EQ(Screenshot(View(), kWidth, kHeight, 1), BackBuffer(mGraphics, 1));
}

TEST_F(WindowTest, ScreenshotAtScaleTwoEqualsThePixelDoubledBackBuffer)
{
  AddPattern(this, [this](IRECT r, IColor c) { return Add(r, c); });
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_TRUE(GDK_IS_X11_DISPLAY(display));
  gdk_x11_display_set_window_scale(display, 2);
  Open();
  EXPECT_EQ(mGraphics->GetView()->ScaleFactor(), 2);
  // A 200 x 120 editor is 400 x 240 device pixels, every pixel doubled without interpolation.
  const std::vector<uint32_t> shot = Screenshot(View(), kWidth, kHeight, 2);
  gdk_x11_display_set_window_scale(display, 1);
  EXPECT_EQ(shot, BackBuffer(mGraphics, 2));
}

TEST(CopyToScreen, DoubledRowSpanIsRoundedDownToFourPixels)
{
  EXPECT_EQ(IGraphicsLinux::DoubledRowSpan(3), 8);
  EXPECT_EQ(IGraphicsLinux::DoubledRowSpan(616), 1232);
  EXPECT_EQ(IGraphicsLinux::DoubledRowSpan(1), 4);
}

TEST_F(WindowTest, ARedrawCopiesOnlyTheDirtyArea)
{
  Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
  RecordingControl* small = Add(IRECT(30, 40, 46, 56), IColor(255, 200, 10, 10));
  Open();
  // The first draw copied the whole window.
  const uint64_t before = mGraphics->PixelsCopied();
  small->mColor = IColor(255, 10, 200, 10);
  small->SetDirty(false);
  ASSERT_TRUE(PumpUntil([&] { return mGraphics->PixelsCopied() > before; }));
  Pump(100);
  // The 16 x 16 control, its right and bottom edge included: 17 x 17 pixels, not 200 x 120.
  EXPECT_EQ(mGraphics->PixelsCopied() - before, 17u * 17u);
  const std::vector<uint32_t> shot = Screenshot(View(), kWidth, kHeight, 1);
  EXPECT_EQ(shot[size_t(45 * kWidth + 35)], 0x0AC80Au);
}

// Two controls far apart are redrawn each on its own, not as their union.
TEST_F(WindowTest, DirtyAreasFarApartAreCopiedApart)
{
  Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
  RecordingControl* left = Add(IRECT(10, 10, 26, 26), IColor(255, 200, 10, 10));
  RecordingControl* right = Add(IRECT(170, 90, 186, 106), IColor(255, 200, 10, 10));
  Open();
  const uint64_t before = mGraphics->PixelsCopied();
  left->SetDirty(false);
  right->SetDirty(false);
  ASSERT_TRUE(PumpUntil([&] { return mGraphics->PixelsCopied() > before; }));
  Pump(100);
  EXPECT_EQ(mGraphics->PixelsCopied() - before, 2u * 17u * 17u);
}

TEST_F(WindowTest, ResizeSizesTheViewAndAsksTheHostsContainer)
{
  Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
  Open();
  mGraphics->Resize(300, 150, 1);
  EXPECT_EQ(mContainer->mSize.horz, 300.0f);
  EXPECT_EQ(mContainer->mSize.vert, 150.0f);
  int width = 0, height = 0;
  gtk_widget_get_size_request(View(), &width, &height);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 150);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_width(View()) == 300; }));
  EXPECT_EQ(mGraphics->GetNControls(), 1);
}

TEST_F(WindowTest, TheHostDestroyingItsWindowClosesTheEditor)
{
  Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
  Open();
  gtk_widget_destroy(mWindow);
  EXPECT_FALSE(mGraphics->WindowIsOpen());
  EXPECT_FALSE(mGraphics->DrawScreen(nullptr));
  Pump(50);
  // The bridge still closes as usual; nothing is left to close.
  EXPECT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
}

TEST_F(WindowTest, TheFrameTimerTicksThePlugInAndStopsWithTheEditor)
{
  Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
  RecordingControl* control = Add(IRECT(10, 10, 20, 20), IColor(255, 1, 2, 3));
  Open();
  // A control made dirty from outside is drawn at the next tick.
  const uint64_t before = mGraphics->PixelsCopied();
  control->SetDirty(false);
  EXPECT_TRUE(PumpUntil([&] { return mGraphics->PixelsCopied() > before; }));
  ASSERT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
  const uint64_t closed = mGraphics->PixelsCopied();
  control->SetDirty(false);
  Pump(150);
  EXPECT_EQ(mGraphics->PixelsCopied(), closed);
}

}  // namespace

namespace {

TEST(HarnessWindow, FollowsTheEditorsSizeAndEndsItsLoopWhenTheUserClosesIt)
{
  ASSERT_DISPLAY();
  HostEditorWindow window("Brelvo");
  auto* graphics = new IGraphicsLinux(nullptr, 120, 80, 30);
  graphics->PrepDraw();
  ASSERT_TRUE(graphics->OpenWindow(window.Window()));
  EXPECT_TRUE(window.HasChild());
  window.Show();
  // The editor grows: the window takes its new size.
  graphics->Resize(300, 200, 1);
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_width(window.Window()) == 300; }));

  // The close button asks; the window stays until the harness has closed the editor.
  RunLater(50, [&] {
    gboolean handled = FALSE;
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    g_signal_emit_by_name(window.Window(), "delete-event", event, &handled);
    gdk_event_free(event);
  });
  window.CloseAfter(10.0, nullptr);
  window.Run();
  EXPECT_TRUE(window.CloseRequested());
  EXPECT_TRUE(graphics->WindowIsOpen());
  delete graphics;
  EXPECT_FALSE(window.HasChild());
}

}  // namespace
