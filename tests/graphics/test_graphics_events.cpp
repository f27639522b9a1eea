#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/graphics/GraphicsDoubles.h"

namespace {

using Log = std::vector<std::string>;

struct EventFixture : GuiFixture
{
  EventFixture()
  {
    background = Add(IRECT(0, 0, 100, 100));
    below = Add(IRECT(10, 10, 50, 50), IColor(), 1);
    above = Add(IRECT(30, 30, 70, 70), IColor(), 2);
    graphics->SetViewHost(&container);
    plug->events.clear();
  }

  FillControl* background;
  FillControl* below;
  FillControl* above;
  TestViewContainer container;
};

}  // namespace

TEST(GraphicsMouse, HostMayTakeParameterClicks)
{
  {
    EventFixture gui;
    gui.container.takes = true;  // the host takes the click
    IMouseMod left(true);
    gui.graphics->OnMouseDown(40, 40, &left);
    EXPECT_EQ(Log{"3:0"}, gui.container.clicks);
    EXPECT_EQ(-1, gui.graphics->mMouseCapture);  // the host's gesture: nothing captured
    gui.graphics->OnMouseDrag(45, 30, &left);
    gui.graphics->OnMouseUp(45, 30, &left);
    EXPECT_TRUE(gui.above->log.empty());    // neither the click, its drag nor its mouse-up
    EXPECT_TRUE(gui.plug->events.empty());  // neither touch nor release
    // The next click the host leaves alone reaches the control as usual.
    gui.container.takes = false;
    gui.graphics->OnMouseDown(40, 40, &left);
    gui.graphics->OnMouseUp(40, 40, &left);
    EXPECT_EQ((Log{"down 40,40", "up 40,40"}), gui.above->log);
  }
  {
    EventFixture gui;
    IMouseMod left(true);
    gui.graphics->OnMouseDown(40, 40, &left);
    EXPECT_EQ(Log{"3:0"}, gui.container.clicks);
    EXPECT_EQ(Log{"touch 2"}, gui.plug->events);
    EXPECT_EQ(Log{"down 40,40"}, gui.above->log);
    EXPECT_EQ(2, gui.graphics->mMouseCapture);
    EXPECT_TRUE(gui.graphics->mMouseDown);
    gui.graphics->OnMouseUp(90, 90, &left);  // released elsewhere: still the captured control
    EXPECT_EQ((Log{"down 40,40", "up 90,90"}), gui.above->log);
    EXPECT_EQ((Log{"touch 2", "release 2"}), gui.plug->events);
    EXPECT_FALSE(gui.graphics->mMouseDown);
    EXPECT_EQ(-1, gui.graphics->mMouseCapture);
  }
  {
    // Without a view container, and for a control without parameter, no host hook.
    EventFixture gui;
    gui.graphics->SetViewHost(nullptr);
    IMouseMod left(true);
    gui.graphics->OnMouseDown(40, 40, &left);
    gui.graphics->SetViewHost(&gui.container);
    gui.graphics->OnMouseDown(5, 5, &left);
    EXPECT_TRUE(gui.container.clicks.empty());
    EXPECT_EQ(Log{"down 5,5"}, gui.background->log);
  }
}

TEST(GraphicsMouse, ModifierMasksForTheHost)
{
  struct Case
  {
    IMouseMod mod;
    const char* expected;
  };
  const Case cases[] = {
      {IMouseMod(false, true, true, false, true), "3:29"},  // right click with Shift and Option
      {IMouseMod(true, true), "3:24"},                      // left click with Command
      {IMouseMod(true, false, false, true), "3:2"},
      {IMouseMod(true), "3:0"},
  };
  for (const Case& c : cases) {
    EventFixture gui;
    IMouseMod mod = c.mod;
    gui.graphics->OnMouseDown(40, 40, &mod);
    EXPECT_EQ(Log{c.expected}, gui.container.clicks);
    EXPECT_EQ(c.mod.C, gui.graphics->mMouseMod.C);
    EXPECT_EQ(c.mod.S, gui.graphics->mMouseMod.S);
  }
}

TEST(GraphicsMouse, HitTestTakesTheTopmostTakingControl)
{
  EventFixture gui;
  IMouseMod left(true);
  gui.graphics->OnMouseDown(40, 40, &left);
  EXPECT_EQ(2, gui.graphics->mMouseCapture);

  gui.above->GrayOut(true);
  gui.graphics->OnMouseDown(40, 40, &left);
  EXPECT_EQ(1, gui.graphics->mMouseCapture);
  gui.above->GrayOut(false);
  gui.above->Hide(true);
  gui.graphics->OnMouseDown(40, 40, &left);
  EXPECT_EQ(1, gui.graphics->mMouseCapture);
  gui.above->Hide(false);
  gui.above->SetSkipDraw(true);  // not drawn, still hit
  gui.graphics->OnMouseDown(40, 40, &left);
  EXPECT_EQ(2, gui.graphics->mMouseCapture);

  // Nothing hit: only the button flag, the modifiers and the released capture change.
  IMouseMod shifted(true, false, true);
  gui.graphics->OnMouseDown(150, 150, &shifted);
  EXPECT_EQ(-1, gui.graphics->mMouseCapture);
  EXPECT_TRUE(gui.graphics->mMouseDown);
  EXPECT_TRUE(gui.graphics->mMouseMod.S);
}

TEST(GraphicsMouse, DragPassesDifferencesToTheCapturedControl)
{
  EventFixture gui;
  IMouseMod left(true);
  gui.graphics->OnMouseDrag(20, 20, &left);  // no capture: nothing
  EXPECT_TRUE(gui.below->log.empty());

  gui.graphics->OnMouseDown(20, 20, &left);
  gui.graphics->OnMouseDrag(20, 20, &left);  // same position: nothing
  gui.graphics->OnMouseDrag(25, 17, &left);
  gui.graphics->OnMouseDrag(80, 80, &left);  // outside the control, still captured
  EXPECT_EQ((Log{"down 20,20", "drag 25,17 5,-3", "drag 80,80 55,63"}), gui.below->log);
}

// A control hidden in the middle of its drag (a mode change) gets no more of it; the host still
// sees the gesture end. A drag that outlives the controls (all deleted) reaches nothing.
TEST(GraphicsMouse, DragEndsWithItsControl)
{
  EventFixture gui;
  IMouseMod left(true);
  gui.graphics->OnMouseDown(20, 20, &left);
  gui.below->Hide(true);
  gui.graphics->OnMouseDrag(25, 25, &left);
  gui.graphics->OnMouseWheel(25, 25, &left, 1);
  gui.graphics->OnMouseUp(25, 25, &left);
  EXPECT_EQ(Log{"down 20,20"}, gui.below->log);
  EXPECT_EQ((Log{"touch 1", "release 1"}), gui.plug->events);

  // The editor closes in the middle of a drag: the gesture ends there.
  gui.graphics->OnMouseDown(40, 40, &left);
  gui.graphics->EndMouseGesture();
  gui.graphics->OnMouseDrag(45, 45, &left);
  EXPECT_EQ((Log{"down 40,40"}), gui.above->log);
  EXPECT_EQ((Log{"touch 1", "release 1", "touch 2", "release 2"}), gui.plug->events);

  gui.graphics->OnMouseDown(40, 40, &left);
  gui.graphics->Resize(100, 100, 0);
  gui.graphics->OnMouseDrag(45, 45, &left);
  gui.graphics->OnMouseUp(45, 45, &left);
  EXPECT_EQ(0, gui.graphics->GetNControls());
}

// A double click sends no touch, and the mouse-up after it sends no release: every touch the host
// sees is matched by exactly one release.
TEST(GraphicsMouse, DoubleClickKeepsTouchAndReleaseBalanced)
{
  EventFixture gui;
  gui.above->mDblClickAsClick = true;
  IMouseMod left(true);
  gui.graphics->OnMouseDown(40, 40, &left);
  gui.graphics->OnMouseUp(40, 40, &left);
  EXPECT_TRUE(gui.graphics->OnMouseDblClick(40, 40, &left));
  EXPECT_EQ(2, gui.graphics->mMouseCapture);
  gui.graphics->OnMouseUp(40, 40, &left);
  EXPECT_EQ((Log{"down 40,40", "up 40,40", "down 40,40", "up 40,40"}), gui.above->log);
  EXPECT_EQ((Log{"touch 2", "release 2"}), gui.plug->events);
  EXPECT_EQ(Log{"3:0"}, gui.container.clicks);

  // Without the flag the control gets a double click, and the default value comes back.
  gui.plug->events.clear();
  gui.below->mValue = 0.9;
  EXPECT_FALSE(gui.graphics->OnMouseDblClick(20, 20, &left));
  EXPECT_EQ(Log{"dbl"}, gui.below->log);
  EXPECT_DOUBLE_EQ(0.5, gui.below->GetValue());
  gui.graphics->OnMouseUp(20, 20, &left);
  EXPECT_EQ((Log{"set 1"}), gui.plug->events);
  EXPECT_FALSE(gui.graphics->OnMouseDblClick(150, 150, &left));

  // A touch whose mouse-up never came is released before the next one.
  gui.plug->events.clear();
  gui.graphics->OnMouseDown(40, 40, &left);
  gui.graphics->OnMouseDown(20, 20, &left);
  gui.graphics->OnMouseUp(20, 20, &left);
  EXPECT_EQ((Log{"touch 2", "release 2", "touch 1", "release 1"}), gui.plug->events);
}

TEST(GraphicsMouse, WheelAndMouseOver)
{
  EventFixture gui;
  IMouseMod none;
  gui.graphics->OnMouseWheel(20, 20, &none, -2);
  EXPECT_EQ(Log{"wheel -2 W"}, gui.below->log);
  EXPECT_TRUE(gui.graphics->mMouseMod.W);
  // A wheel step on a parameter control is a gesture of its own; inside a click it is not.
  EXPECT_EQ((Log{"touch 1", "release 1"}), gui.plug->events);
  IMouseMod left(true);
  gui.graphics->OnMouseDown(40, 40, &left);
  gui.graphics->OnMouseWheel(40, 40, &left, 1);
  gui.graphics->OnMouseUp(40, 40, &left);
  EXPECT_EQ((Log{"touch 1", "release 1", "touch 2", "release 2"}), gui.plug->events);
  gui.above->log.clear();

  EXPECT_FALSE(gui.graphics->OnMouseOver(40, 40, &none));  // mouse-over handling is off
  EXPECT_TRUE(gui.above->log.empty());
  gui.graphics->mHandleMouseOver = true;
  gui.below->log.clear();

  gui.above->GrayOut(true);
  EXPECT_TRUE(gui.graphics->OnMouseOver(40, 40, &none));
  EXPECT_EQ(Log{"over"}, gui.below->log);
  gui.above->mMouseOverWhenGrayed = true;
  EXPECT_TRUE(gui.graphics->OnMouseOver(41, 41, &none));
  EXPECT_EQ((Log{"over", "out"}), gui.below->log);
  EXPECT_EQ(Log{"over"}, gui.above->log);
  EXPECT_EQ(2, gui.graphics->mMouseOver);
  EXPECT_EQ(41, gui.graphics->mMouseX);

  // Outside every control: true, and nothing changes.
  EXPECT_TRUE(gui.graphics->OnMouseOver(150, 150, &none));
  EXPECT_EQ(2, gui.graphics->mMouseOver);
  EXPECT_EQ(Log{"over"}, gui.above->log);
}

namespace {

class KeyControl : public FillControl
{
public:
  KeyControl(IPlugBase* plug, IRECT r, bool takes) : FillControl(plug, r), mTakes(takes) {}
  bool OnKeyDown(int, int, int key) override
  {
    keys.push_back(key);
    return mTakes;
  }
  bool mTakes;
  std::vector<int> keys;
};

}  // namespace

TEST(GraphicsKeys, KeysGoToFocusCaptureHitOrCatcher)
{
  EventFixture gui;
  EXPECT_FALSE(gui.graphics->OnKeyDown(5, 5, KEY_SPACE));      // background, no key catcher
  EXPECT_FALSE(gui.graphics->OnKeyDown(40, 40, KEY_UPARROW));  // a control that takes no keys

  KeyControl* taker = new KeyControl(gui.plug, IRECT(80, 80, 90, 90), true);
  gui.graphics->AttachControl(taker);
  EXPECT_TRUE(gui.graphics->OnKeyDown(85, 85, KEY_DIGIT_0));

  KeyControl* catcher = new KeyControl(gui.plug, IRECT(), true);
  gui.graphics->mKeyCatcher = catcher;  // owned by the GUI object
  EXPECT_TRUE(gui.graphics->OnKeyDown(5, 5, KEY_ALPHA_A));
  EXPECT_EQ(std::vector<int>{KEY_ALPHA_A}, catcher->keys);
  gui.graphics->mMouseCapture = 0;  // captured background: the catcher again
  EXPECT_TRUE(gui.graphics->OnKeyDown(85, 85, KEY_ALPHA_Z));
  EXPECT_EQ((std::vector<int>{KEY_ALPHA_A, KEY_ALPHA_Z}), catcher->keys);

  KeyControl focus(gui.plug, IRECT(), false);
  gui.graphics->mKeyFocus = &focus;
  EXPECT_FALSE(gui.graphics->OnKeyDown(85, 85, KEY_LEFTARROW));
  EXPECT_EQ(std::vector<int>{KEY_LEFTARROW}, focus.keys);
  gui.graphics->mKeyFocus = nullptr;
}

namespace {

class DropControl : public FillControl
{
public:
  using FillControl::FillControl;
  void OnDrop(const char* path) override { drops.push_back(path); }
  std::vector<std::string> drops;
};

}  // namespace

TEST(GraphicsKeys, DropsOnlyWhenHandledAndNeverOnTheBackground)
{
  GuiFixture gui;
  DropControl* background = new DropControl(gui.plug, IRECT(0, 0, 100, 100));
  DropControl* target = new DropControl(gui.plug, IRECT(10, 10, 20, 20));
  gui.graphics->AttachControl(background);
  gui.graphics->AttachControl(target);
  gui.graphics->OnDrop("/a", 15, 15);
  EXPECT_TRUE(target->drops.empty());
  gui.graphics->mHandleDrop = true;
  gui.graphics->OnDrop("/b", 15, 15);
  gui.graphics->OnDrop("/c", 50, 50);
  EXPECT_EQ(std::vector<std::string>{"/b"}, target->drops);
  EXPECT_TRUE(background->drops.empty());
}

TEST(GraphicsPrompts, PopupOfDisplayTexts)
{
  GuiFixture gui;
  IParam* mode = gui.plug->FreshParam(0);
  mode->InitEnum("Type", 0, 3);
  mode->SetDisplayText(0, "RMS");
  mode->SetDisplayText(1, "EBU");
  mode->SetDisplayText(2, "DIAL");
  mode->Set(2.0);
  FillControl* control = gui.Add(IRECT(10, 20, 110, 40), IColor(), 0);
  gui.graphics->SetParameterFromPlug(0, 2.0, false);
  IRECT where(10, 20, 110, 40);

  gui.graphics->menuAnswer = -1;  // dismissed: nothing changes
  gui.graphics->PromptUserInput(control, mode, &where);
  EXPECT_EQ((Log{"RMS", "EBU", "DIAL"}), gui.graphics->shownMenuTexts);
  EXPECT_EQ((std::vector<bool>{false, false, true}), gui.graphics->shownMenuChecked);
  EXPECT_EQ(where, gui.graphics->menuRect);
  EXPECT_DOUBLE_EQ(2.0, mode->Value());

  gui.graphics->menuAnswer = 0;
  gui.graphics->PromptUserInput(control, mode, &where);
  EXPECT_DOUBLE_EQ(0.0, mode->Value());
  EXPECT_DOUBLE_EQ(0.0, control->GetValue());
  EXPECT_EQ(Log{"set 0"}, gui.plug->events);

  gui.graphics->PromptUserInput(control, nullptr, &where);  // incomplete calls do nothing
  gui.graphics->PromptUserInput(nullptr, mode, &where);
  gui.graphics->PromptUserInput(control, mode, nullptr);
  EXPECT_EQ(Log{"set 0"}, gui.plug->events);
}

TEST(GraphicsPrompts, TextEntryAndTypedValues)
{
  GuiFixture gui;
  IParam* window = gui.plug->GetParam(1);
  window->InitDouble("Window", 400.0, 10.0, 10000.0, 1.0, "ms");
  FillControl* control = gui.Add(IRECT(0, 0, 50, 20), IColor(), 1);
  IRECT where(5, 6, 45, 22);
  gui.graphics->PromptUserInput(control, window, &where);
  EXPECT_EQ(control, gui.graphics->textEntryControl);
  EXPECT_EQ("400", gui.graphics->textEntryText);
  EXPECT_EQ(where, gui.graphics->textEntryRect);

  gui.graphics->SetFromStringAfterPrompt(control, window, "1k5");
  EXPECT_NEAR(1500.0, window->Value(), 1e-9);
  gui.graphics->SetFromStringAfterPrompt(control, window, "99999");  // clamped
  EXPECT_DOUBLE_EQ(10000.0, window->Value());
  EXPECT_DOUBLE_EQ(1.0, control->GetValue());

  IParam* mode = gui.plug->FreshParam(2);
  mode->InitEnum("Type", 1, 3);
  mode->SetDisplayText(0, "RMS");
  mode->SetDisplayText(1, "EBU");
  mode->SetDisplayText(2, "DIAL");
  FillControl* modeControl = gui.Add(IRECT(0, 0, 50, 20), IColor(), 2);
  gui.graphics->SetFromStringAfterPrompt(modeControl, mode, "DIAL");
  EXPECT_DOUBLE_EQ(2.0, mode->Value());
  gui.graphics->SetFromStringAfterPrompt(modeControl, mode, "dial");  // no match: 0
  EXPECT_DOUBLE_EQ(0.0, mode->Value());
}

TEST(GraphicsPrompts, ParseNumber)
{
  struct Case
  {
    const char* text;
    double expected;
  };
  const Case cases[] = {{"1k5", 1500.0},  {"12", 12.0}, {"-3", -3.0}, {"2K", 2000.0},  {"0.5k", 500.0},
                        {"1k5K", 1500.0}, {"abc", 0.0}, {"", 0.0},    {" 7.25", 7.25}, {"-0.1k", -100.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.expected, ParseNumber(c.text)) << c.text;
  EXPECT_DOUBLE_EQ(0.0, ParseNumber(nullptr));
}

namespace {

bool WaitFor(const std::function<bool()>& condition)
{
  for (int i = 0; i < 12000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

}  // namespace

// The idle thread runs from construction, but calls the plug-in only while the plug-in allows it,
// and never after a stop request.
TEST(GraphicsIdle, ThreadStartsStopsAndCallsOnlyWhenEnabled)
{
  HostCallRecordingPlug plug;
  {
    TestGraphics graphics(&plug);
    EXPECT_TRUE(graphics.mIdleRunning);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(0, plug.idleTicks.load());

    graphics.SetIdleHookEnabled(true);
    EXPECT_TRUE(WaitFor([&] { return plug.idleTicks.load() >= 2; }));
    graphics.SetIdleHookEnabled(false);
    const int ticks = plug.idleTicks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks, plug.idleTicks.load());

    graphics.StopIdleThread();
    EXPECT_FALSE(graphics.mIdleRunning);
    EXPECT_FALSE(graphics.mIdleThread.joinable());
    graphics.StopIdleThread();  // a second stop is harmless
  }
  // Destroyed 3 ms after creation, mostly before the first tick is due (a busy machine may have
  // run a few already): no tick reaches the plug-in after.
  plug.idleTicks = 0;
  TestGraphics* early = new TestGraphics(&plug);
  early->SetIdleHookEnabled(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  delete early;
  const int afterDelete = plug.idleTicks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(afterDelete, plug.idleTicks.load());
}

namespace {

// A control whose click runs a menu that swallows the mouse-up, then sets its parameter.
class MenuLikeControl : public FillControl
{
public:
  using FillControl::FillControl;
  void OnMouseDown(int x, int y, IMouseMod* mod) override
  {
    FillControl::OnMouseDown(x, y, mod);
    GetGUI()->MouseUpSwallowed(x, y);
    mValue = 0.7;
    SetDirty(true);
  }
};

}  // namespace

// The mouse-up a menu swallowed comes after the click's handling, so the host's gesture holds
// the change the menu made; outside a click it comes at once.
TEST(GraphicsMouse, MouseUpSwallowedByAMenuEndsTheGestureAfterTheChoice)
{
  GuiFixture gui;
  auto* control = new MenuLikeControl(gui.plug, IRECT(0, 0, 50, 50), IColor(), 1);
  gui.graphics->AttachControl(control);
  IMouseMod left(true);
  gui.graphics->OnMouseDown(10, 10, &left);
  EXPECT_EQ((Log{"touch 1", "set 1", "release 1"}), gui.plug->events);
  EXPECT_EQ((Log{"down 10,10", "up 10,10"}), control->log);
  EXPECT_EQ(-1, gui.graphics->mMouseCapture);

  gui.plug->events.clear();
  gui.graphics->MouseUpSwallowed(20, 20);
  EXPECT_EQ((Log{"down 10,10", "up 10,10", "up 20,20"}), control->log);
  EXPECT_TRUE(gui.plug->events.empty());
}

// Boxes asked for before the GUI thread runs them show one after the other at its next tick. The
// host may destroy the plug-in, and the GUI object with it, while one is open: the boxes after it
// are dropped, as are boxes the object never got to show.
TEST(GraphicsModals, BoxesQueuedForAnObjectThatWentAreDropped)
{
  Log shown;
  auto* plug = new HostCallRecordingPlug();
  auto* graphics = new TestGraphics(plug);
  plug->AttachGraphics(graphics);
  graphics->ShowModalLater([&] {
    shown.push_back("first");
    delete plug;
  });
  graphics->ShowModalLater([&] { shown.push_back("second"); });
  graphics->OnGUITimerTick();
  EXPECT_EQ(Log{"first"}, shown);

  const auto held = std::make_shared<int>(0);
  {
    GuiFixture gui;
    gui.graphics->ShowModalLater([held, &shown] { shown.push_back("never"); });
  }
  EXPECT_EQ(1, held.use_count());
  EXPECT_EQ(Log{"first"}, shown);
}

// A right click opens the menu of a parameter's display texts; the host destroys the plug-in while
// it is open. The click returns without touching the control or the GUI object that went (the
// sanitizer build sees any such touch).
TEST(GraphicsPrompts, AMenuWhoseOwnerWentReturnsWithoutTouchingIt)
{
  auto* plug = new HostCallRecordingPlug();
  auto* graphics = new TestGraphics(plug);
  plug->AttachGraphics(graphics);
  IParam* mode = plug->FreshParam(0);
  mode->InitEnum("Type", 0, 2);
  mode->SetDisplayText(0, "RMS");
  mode->SetDisplayText(1, "EBU");
  auto* control = new FillControl(plug, IRECT(0, 0, 50, 50), IColor(), 0);
  control->mNoPrompt = false;
  graphics->AttachControl(control);
  bool menuShown = false;
  graphics->whileMenuOpen = [&] {
    menuShown = true;
    delete plug;
  };
  IMouseMod right;
  right.R = true;
  graphics->OnMouseDown(10, 10, &right);
  EXPECT_TRUE(menuShown);
}
