// The skinned parameter controls in a real window: a click, a drag, the wheel and a popup choice
// reach the parameter through the plug-in and the host sees each change inside a gesture, also
// when another window takes the pointer or the focus before the button is released.
#include <algorithm>

#include "graphics/controls/ISVGDisplayControls.h"
#include "graphics/controls/ISVGParamControls.h"
#include "graphics/controls/ISVGValueControls.h"
#include "tests/linux/GtkTestSupport.h"
#include "tests/support/NestedLoopAnswers.h"

// After the test framework: Xlib defines None and Bool as macros.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#undef None
#undef Bool

namespace {

IRECTResize Layout(int l, int t, int w, int h)
{
  return IRECTResize(IRECTp(l), IRECTp(t), IRECTp(w), IRECTp(h));
}

// A picture of a box and a text layer the controls write into.
ISVGImage* NewPicture(std::vector<std::unique_ptr<ISVGImage>>& images, int frames)
{
  images.emplace_back(new ISVGImage());
  ISVGImage* image = images.back().get();
  auto* box = new ISVGLayer();
  for (int f = 0; f < frames; ++f) {
    auto* shape = new ISVGShape();
    shape->mType = kShapeRoundRect;
    shape->mColor = IColor(255, 60 + 100 * f, 60, 60);
    box->mShapes.Add(shape);
  }
  image->mLayers.Add(box);
  auto* text = new ISVGLayer();
  WDL_String empty;
  text->AddITextShape(&empty, "Verdana", 12, 0, 1, 1, 0);
  image->mLayers.Add(text);
  image->mFrames = frames;
  return image;
}

class SkinnedControlsTest : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    mGraphics->AttachControl(new IPanelControlSVG(mPlug, IColor(255, 230, 230, 220), Layout(0, 0, kWidth, kHeight)));
    mSwitch = new ISwitchControl_SVG1(mPlug, AAXGainPlug::kCount, NewPicture(mImages, 2), Layout(10, 10, 40, 20));
    mField = new IParameterButton_SVG1(mPlug, AAXGainPlug::kGain, NewPicture(mImages, 1), AAXGainPlug::kGain, 0, 4.0,
                                       Layout(10, 40, 60, 20));
    mKnob = new ISVGKnobControl(mPlug, AAXGainPlug::kWindow, NewPicture(mImages, 1), AAXGainPlug::kWindow, 0, 4.0,
                                false, Layout(80, 10, 20, 60));
    mPopup = new IMyPopupMenu_SVG1(mPlug, AAXGainPlug::kMode, NewPicture(mImages, 1), Layout(110, 10, 80, 20));
    for (IControl* control : std::initializer_list<IControl*>{mSwitch, mField, mKnob, mPopup})
      mGraphics->AttachControl(control);
    mPlug->AttachGraphics(mGraphics);  // the controls take the parameters' values
    Open();
    mInstance->Automation().Clear();
  }

  // The automation lane since it was last cleared, as "touch 1", "set 1", "release 1" (host IDs).
  std::vector<std::string> Lane() const
  {
    std::vector<std::string> lane;
    for (const HostAutomation::Event& event : mInstance->Automation().Events()) {
      const char* kinds[] = {"touch ", "set ", "release "};
      lane.push_back(kinds[event.mKind] + event.mID);
    }
    return lane;
  }

  std::vector<std::string> TakeLane()
  {
    std::vector<std::string> lane = Lane();
    mInstance->Automation().Clear();
    return lane;
  }

  bool LaneHolds(const std::string& event) const
  {
    const std::vector<std::string> lane = Lane();
    return std::find(lane.begin(), lane.end(), event) != lane.end();
  }

  std::vector<std::unique_ptr<ISVGImage>> mImages;  // the skin: outlives the controls' use of it
  ISwitchControl_SVG1* mSwitch = nullptr;
  IParameterButton_SVG1* mField = nullptr;
  ISVGKnobControl* mKnob = nullptr;
  IMyPopupMenu_SVG1* mPopup = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(SkinnedControlsTest, ClickDragWheelAndPopupChoiceReachTheParameterInsideAGesture)
{
  GtkWidget* view = View();
  const std::string count = std::to_string(AAXGainPlug::kCount + 1), gain = std::to_string(AAXGainPlug::kGain + 1),
                    window = std::to_string(AAXGainPlug::kWindow + 1), mode = std::to_string(AAXGainPlug::kMode + 1);

  // Clicks step the switch: from 3 the first step passes the top and wraps to the bottom.
  for (int expected : {1, 8}) {
    Click(view, 1, 20, 20, 0, 1000 * (uint32_t)expected);
    Pump(20);
    EXPECT_EQ(expected, mPlug->GetParam(AAXGainPlug::kCount)->Int());
    EXPECT_EQ((Events{"touch " + count, "set " + count, "release " + count}), TakeLane());
  }

  // Dragging the value field up by its height raises the gain by a quarter of its range.
  SendButton(view, GDK_BUTTON_PRESS, 1, 20, 50, 0, 20000);
  SendMotion(view, 20, 40, GDK_BUTTON1_MASK);
  SendMotion(view, 20, 30, GDK_BUTTON1_MASK);
  SendButton(view, GDK_BUTTON_RELEASE, 1, 20, 30, GDK_BUTTON1_MASK, 20100);
  Pump(20);
  EXPECT_NEAR(12.0, mPlug->GetParam(AAXGainPlug::kGain)->Value(), 1e-9);
  const Events drag = TakeLane();
  ASSERT_GE(drag.size(), 3u);
  EXPECT_EQ("touch " + gain, drag.front());
  EXPECT_EQ("release " + gain, drag.back());
  for (size_t i = 1; i + 1 < drag.size(); ++i) EXPECT_EQ("set " + gain, drag[i]);

  // Two wheel steps over the knob.
  const double before = mKnob->mValue;
  SendScroll(view, GDK_SCROLL_UP, 90, 40, 0);
  SendScroll(view, GDK_SCROLL_UP, 90, 40, 0);
  Pump(20);
  EXPECT_NEAR(before + 0.02, mPlug->GetParam(AAXGainPlug::kWindow)->GetNormalized(), 1e-9);
  EXPECT_EQ((Events{"touch " + window, "set " + window, "release " + window, "touch " + window, "set " + window,
                    "release " + window}),
            TakeLane());

  // A popup choice: the fourth text.
  GtkWidget* shownMenu = nullptr;
  NestedLoopAnswers answers(mGraphics);
  answers.WhenReady(
      "the popup menu", [this] { return MenuShowsIn(mGraphics); },
      [&] {
        GtkWidget* menu = OpenMenuOf(mGraphics);
        shownMenu = menu;
        GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), GTK_WIDGET(g_list_nth_data(items, 3)), TRUE);
        g_list_free(items);
      });
  Click(view, 1, 150, 20, 0, 30000);
  Pump(20);
  EXPECT_TRUE(shownMenu);
  EXPECT_EQ(3, mPlug->GetParam(AAXGainPlug::kMode)->Int());
  EXPECT_EQ((Events{"touch " + mode, "set " + mode, "release " + mode}), TakeLane());
  // The next frame shows the choice.
  EXPECT_TRUE(PumpUntil([&] { return std::string(SVGValueShape(mPopup->mImage)->mText.Get()) == "Delta"; }));
}

// The editor closed in the middle of a drag: the host's gesture ends, and nothing stays captured
// for the next time the editor opens.
TEST_F(SkinnedControlsTest, ClosingTheEditorEndsADrag)
{
  GtkWidget* view = View();
  const std::string gain = std::to_string(AAXGainPlug::kGain + 1);
  SendButton(view, GDK_BUTTON_PRESS, 1, 20, 50, 0, 1000);
  SendMotion(view, 20, 45, GDK_BUTTON1_MASK);
  ASSERT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
  // The drag step sends the value; the press alone chooses nothing.
  EXPECT_EQ((Events{"touch " + gain, "set " + gain, "release " + gain}), TakeLane());
  EXPECT_EQ(-1, mGraphics->mMouseCapture);
  const double gainAfter = mPlug->GetParam(AAXGainPlug::kGain)->Value();
  mGraphics->OnMouseDrag(20, 10, nullptr);
  EXPECT_EQ(gainAfter, mPlug->GetParam(AAXGainPlug::kGain)->Value());
}

// The display's real pointer, as a user's hand moves and presses it: a real press gives the view
// the pointer grab that another window's grab breaks.
Display* XDisplayOf(GtkWidget* view)
{
  return GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(view));
}

void MovePointer(GtkWidget* view, int x, int y)
{
  int originX = 0, originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(view), &originX, &originY);
  XTestFakeMotionEvent(XDisplayOf(view), -1, originX + x, originY + y, 0);
  XFlush(XDisplayOf(view));
}

void PressButton(GtkWidget* view, unsigned button, bool down)
{
  XTestFakeButtonEvent(XDisplayOf(view), button, down, 0);
  XFlush(XDisplayOf(view));
}

// A drag, a click or a wheel step in progress loses its mouse-up to another window: a popup that
// takes the pointer, or a window that takes the focus. The host hears the gesture end once, when
// the pointer or focus goes, with the value the gesture reached; the late release, wherever it
// lands, changes nothing.
TEST_F(SkinnedControlsTest, AGestureEndsOnceWhenAnotherWindowTakesThePointerOrTheFocus)
{
  GtkWidget* view = View();
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  struct Gesture
  {
    const char* what;
    int param;
    int x, y;                                    // where the button goes down
    void (*act)(GtkWidget* view, int x, int y);  // what the hand does while it is down
  };
  const Gesture gestures[] = {
      {"a drag of the value field", AAXGainPlug::kGain, 20, 50,
       [](GtkWidget* view, int x, int y) { MovePointer(view, x, y - 10); }},
      {"a click on the switch", AAXGainPlug::kCount, 20, 20, [](GtkWidget*, int, int) {}},
      {"a wheel step over the held knob", AAXGainPlug::kWindow, 85, 40,
       [](GtkWidget* view, int, int) {
         PressButton(view, 4, true);
         PressButton(view, 4, false);
       }},
  };
  int row = 0;
  for (const bool popup : {true, false}) {
    for (const Gesture& gesture : gestures) {
      SCOPED_TRACE(std::string(gesture.what) + (popup ? ", a popup takes the pointer" : ", a window takes the focus"));
      ++row;
      const std::string id = std::to_string(gesture.param + 1);
      gdk_window_focus(gtk_widget_get_window(mWindow), GDK_CURRENT_TIME);
      TakeLane();
      // Apart from the last press at the same control: no double click.
      const int x = gesture.x + (popup ? 0 : 10);
      MovePointer(view, x, gesture.y);
      PressButton(view, 1, true);
      gesture.act(view, x, gesture.y);
      ASSERT_TRUE(PumpUntil([&] { return LaneHolds("set " + id) && gtk_widget_has_focus(view); }));
      const double reached = mPlug->GetParam(gesture.param)->GetNormalized();

      GtkWidget* other = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
      gtk_window_move(GTK_WINDOW(other), 400, 400);
      gtk_widget_show(other);
      ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(other); }));
      if (popup) {
        ASSERT_EQ(gdk_seat_grab(seat, gtk_widget_get_window(other), GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                                nullptr, nullptr, nullptr),
                  GDK_GRAB_SUCCESS);
        MovePointer(view, x, gesture.y + 5);  // reaches the popup
      } else {
        gdk_window_focus(gtk_widget_get_window(other), GDK_CURRENT_TIME);
      }
      EXPECT_TRUE(PumpUntil([&] { return LaneHolds("release " + id); }));
      PressButton(view, 1, false);
      if (popup) gdk_seat_ungrab(seat);
      gtk_widget_destroy(other);
      // A motion after the release has been handled once the view has seen it.
      const int restX = 150, restY = 80 + 3 * row;
      MovePointer(view, restX, restY);
      EXPECT_TRUE(
          PumpUntil([&] { return mGraphics->GetView()->PrevX() == restX && mGraphics->GetView()->PrevY() == restY; }));

      const Events lane = TakeLane();
      ASSERT_GE(lane.size(), 3u);
      EXPECT_EQ("touch " + id, lane.front());
      for (size_t i = 1; i + 1 < lane.size(); ++i) EXPECT_EQ("set " + id, lane[i]);
      EXPECT_EQ("release " + id, lane.back());
      EXPECT_EQ(reached, mPlug->GetParam(gesture.param)->GetNormalized());
    }
  }
}

}  // namespace
