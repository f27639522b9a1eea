// GDK events on the editor's view reach IGraphics at the pixel clicked, with the modifier rules
// of the left and right button, and keys map to IGraphics' key codes.
#include "tests/linux/GtkTestSupport.h"

namespace {

class EventTest : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
    mControl = Add(IRECT(10, 20, 110, 60), IColor(255, 200, 10, 10));
    Open();
    mControl->mLog.clear();
  }

  RecordingControl* mControl = nullptr;
  uint32_t mTime = 1000;
};

TEST_F(EventTest, ClicksReachTheControlAtThePixelClickedWithTheirModifiers)
{
  struct Case
  {
    unsigned button, state;
    const char* down;
    const char* up;
  };
  const Case cases[] = {
      {1, 0, "down 12,30 L", "up 12,30 L"},
      {3, 0, "down 12,30 R", "up 12,30 R"},
      {1, GDK_SUPER_MASK, "down 12,30 LR", "up 12,30 LR"},  // the Super key plays Command's part
      {1, GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK, "down 12,30 LSCA", "up 12,30 LSCA"},
      {3, GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK, "down 12,30 RSA", "up 12,30 RSA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.down);
    mControl->mLog.clear();
    mTime += 1000;  // far apart: no double clicks
    Click(View(), c.button, 12.7, 30.2, c.state, mTime);
    EXPECT_EQ(mControl->mLog, (std::vector<std::string>{c.down, c.up}));
    EXPECT_EQ(ModText(mGraphics->mMouseMod), std::string(c.up).substr(9));
  }
}

TEST_F(EventTest, ASecondClickSoonAfterIsADoubleClickInPlaceOfItsMouseDown)
{
  Click(View(), 1, 50, 40, 0, mTime);
  // GDK adds its own double-click event after the second press; it is not passed on twice.
  SendButton(View(), GDK_BUTTON_PRESS, 1, 51, 40, 0, mTime + 100);
  SendButton(View(), GDK_2BUTTON_PRESS, 1, 51, 40, 0, mTime + 100);
  SendButton(View(), GDK_BUTTON_RELEASE, 1, 51, 40, 0, mTime + 120);
  EXPECT_EQ(mControl->mLog, (std::vector<std::string>{"down 50,40 L", "up 50,40 L", "dbl 51,40 L", "up 51,40 L"}));

  // Too late, or too far away: two single clicks.
  mControl->mLog.clear();
  mTime += 5000;
  Click(View(), 1, 50, 40, 0, mTime);
  Click(View(), 1, 50, 40, 0, mTime + 5000);
  Click(View(), 1, 90, 40, 0, mTime + 5100);
  EXPECT_EQ(mControl->mLog, (std::vector<std::string>{"down 50,40 L", "up 50,40 L", "down 50,40 L", "up 50,40 L",
                                                      "down 90,40 L", "up 90,40 L"}));
}

TEST_F(EventTest, DragMoveAndWheel)
{
  SendButton(View(), GDK_BUTTON_PRESS, 1, 20, 30, 0, mTime);
  SendMotion(View(), 25, 33, GDK_BUTTON1_MASK);
  SendMotion(View(), 25, 33, GDK_BUTTON1_MASK);                     // no movement: nothing
  SendMotion(View(), 200, 300, GDK_BUTTON1_MASK | GDK_SHIFT_MASK);  // outside: still the captured control
  SendButton(View(), GDK_BUTTON_RELEASE, 1, 200, 300, 0, mTime + 10);
  EXPECT_EQ(mControl->mLog,
            (std::vector<std::string>{"down 20,30 L", "drag 25,33 L 5,3", "drag 200,300 LS 175,267", "up 200,300 L"}));

  mControl->mLog.clear();
  mGraphics->mHandleMouseOver = true;
  SendMotion(View(), 40.9, 50.5, 0);
  SendScroll(View(), GDK_SCROLL_UP, 41, 51, 0);
  SendScroll(View(), GDK_SCROLL_DOWN, 41, 51, GDK_CONTROL_MASK);
  SendScroll(View(), GDK_SCROLL_LEFT, 41, 51, 0);
  EXPECT_EQ(mControl->mLog,
            (std::vector<std::string>{"over 40,50 L", "wheel 41,51 LW 1", "wheel 41,51 LCW -1", "wheel 41,51 LW 1"}));
}

TEST(KeyCodes, MapToIGraphicsCodes)
{
  struct Case
  {
    unsigned keyval;
    int code;
  };
  const Case cases[] = {{GDK_KEY_space, 0},    {GDK_KEY_Up, 1},      {GDK_KEY_Down, 2},       {GDK_KEY_Left, 3},
                        {GDK_KEY_Right, 4},    {GDK_KEY_0, 5},       {GDK_KEY_9, 14},         {GDK_KEY_a, 15},
                        {GDK_KEY_A, 15},       {GDK_KEY_q, 31},      {GDK_KEY_Q, 31},         {GDK_KEY_z, 40},
                        {GDK_KEY_Z, 40},       {GDK_KEY_Escape, -1}, {GDK_KEY_Return, -1},    {GDK_KEY_F1, -1},
                        {GDK_KEY_Shift_L, -1}, {GDK_KEY_minus, -1},  {GDK_KEY_adiaeresis, -1}};
  for (const Case& c : cases) EXPECT_EQ(IGraphicsGtkView::KeyCode(c.keyval), c.code) << c.keyval;
}

TEST_F(EventTest, KeysGoToIGraphicsAtTheLastMousePositionOrOnToTheHost)
{
  mControl->mTakesKeys = true;
  Click(View(), 1, 30, 40, 0, mTime);
  mControl->mLog.clear();
  // A key the control takes stays in the editor; one that nobody takes goes on to the host window.
  EXPECT_TRUE(SendKey(View(), GDK_KEY_q));
  mControl->mTakesKeys = false;
  EXPECT_FALSE(SendKey(View(), GDK_KEY_Q));
  EXPECT_FALSE(SendKey(View(), GDK_KEY_Escape));
  EXPECT_EQ(mControl->mLog, (std::vector<std::string>{"key 31 at 30,40", "key 31 at 30,40"}));
}

TEST_F(EventTest, DroppedFilesReachTheControlUnderThemWhenDropsAreOn)
{
  // Drops are off unless the graphics object takes them (this product never does).
  EXPECT_EQ(gtk_drag_dest_get_target_list(View()), nullptr);
  ASSERT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
  mGraphics->mHandleDrop = true;
  Open();
  EXPECT_NE(gtk_drag_dest_get_target_list(View()), nullptr);
  mGraphics->GetView()->OnDrop("file:///tmp/some%20preset.qvp", 30, 30);
  mGraphics->GetView()->OnDrop("not a uri", 30, 30);
  EXPECT_EQ(mControl->mLog, std::vector<std::string>{"drop /tmp/some preset.qvp"});
}

TEST_F(EventTest, EventsAfterTheEditorClosedReachNothing)
{
  IGraphicsGtkView* view = mGraphics->GetView();
  GtkWidget* area = View();
  g_object_ref(area);
  ASSERT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
  // The view's widgets are gone with it; their handlers are disconnected.
  EXPECT_EQ(mGraphics->GetView(), nullptr);
  (void)view;
  gboolean handled = FALSE;
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.button = 1;
  g_signal_emit_by_name(area, "button-press-event", event, &handled);
  gdk_event_free(event);
  EXPECT_FALSE(handled);
  EXPECT_TRUE(mControl->mLog.empty());
  g_object_unref(area);
}

}  // namespace
