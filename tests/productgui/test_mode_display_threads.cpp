// A host thread switches the mode, the offsets, the GUI scale and other parameters while the GUI
// timer ticks, lays the editor out and draws every control: the mode display and the parameters'
// values must reach the controls only on the GUI thread, and the scale pair the layout reads must
// not race with the host's rescale. A user's edit between a host's set and the next tick is what
// the control and the parameter hold afterwards. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "tests/productgui/EditorModelFixture.h"

#include "graphics/controls/ISVGCommandControls.h"

struct ModeDisplayThreads : EditorModelFixture
{
  // The GUI timer: the product's tick, then the redraw of whatever became dirty.
  void Tick()
  {
    Gui()->OnGUITimerTick();
    IRECT dirty;
    if (Gui()->IsDirty(&dirty)) Gui()->Draw(&dirty);
  }

  // Sets a parameter through the binding as a host does, from a thread of its own.
  void SetFromHostThread(int param, double normalized)
  {
    std::thread host([&] { plug.UpdateParameterNormalizedValue(std::to_string(param + 1).c_str(), normalized); });
    host.join();
  }

  // The control of the parameter that the editor shows now.
  IControl* ShownControlOf(int param)
  {
    for (int i = 0; i < Gui()->GetNControls(); ++i)
      if (Control(i)->mParamIdx == param && !Control(i)->mHidden) return Control(i);
    return nullptr;
  }

  // A press at the middle of the control, a drag by dy pixels (none for a click) and the release.
  void Click(IControl* control, IMouseMod mod = IMouseMod(), int dy = 0)
  {
    const int x = (control->mTargetRECT.L + control->mTargetRECT.R) / 2;
    const int y = (control->mTargetRECT.T + control->mTargetRECT.B) / 2;
    Gui()->OnMouseDown(x, y, &mod);
    if (dy != 0) Gui()->OnMouseDrag(x, y + dy, &mod);
    Gui()->OnMouseUp(x, y + dy, &mod);
  }

  void Wheel(IControl* control, int notches)
  {
    IMouseMod mod;
    Gui()->OnMouseWheel((control->mTargetRECT.L + control->mTargetRECT.R) / 2,
                        (control->mTargetRECT.T + control->mTargetRECT.B) / 2, &mod, notches);
  }
};

TEST_F(ModeDisplayThreads, HostChangesReachTheControlsOnlyOnTheGUIThread)
{
  Gui()->PrepDraw();

  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int round = 0; round < 300; ++round) {
      Set(kType, round % 3);
      Set(kRMSOffset, round % 2);
      Set(kEBUOffset, (round / 2) % 2);
      Set(kDialOffset, (round / 3) % 2);
      Set(kEnableTruePeak, (round / 5) % 2);
      Set(kEBUChannelConfig, round % 5);
      Set(kToggleTooltips, round % 2);
      std::this_thread::yield();
    }
    done.store(true);
  });

  while (!done.load()) Tick();
  host.join();
  Tick();

  // The last settings are shown: "DIAL" (299 % 3), the offsets and true peak as set last.
  EXPECT_FALSE(plug.HandOverFlag(Brelvo::kModeDisplayDue).load());
  EXPECT_EQ((int)Visible().size(), 122);
  EXPECT_EQ(TextOf(77), "dB");          // RMS offset 299 % 2 == 1
  EXPECT_EQ(TextOf(111), "LU");         // EBU offset (299 / 2) % 2 == 1
  EXPECT_EQ(TextOf(150), "LK");         // Dial offset (299 / 3) % 2 == 1
  EXPECT_EQ(TextOf(187), "True Peak");  // (299 / 5) % 2 == 1
}

TEST_F(ModeDisplayThreads, HostRescalesWhileTheEditorLaysOutAndTheTimerTicks)
{
  Gui()->PrepDraw();
  plug.OnGUIOpen();  // the open editor follows a new scale at the timer's next tick

  const double scales[] = {1.25, 2.0, 1.5};
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int round = 0; round < 300; ++round) {
      Set(kGUIScale, scales[round % 3]);
      std::this_thread::yield();
    }
    done.store(true);
  });
  // Besides the timer's rescales, a rescale from the window itself.
  while (!done.load()) {
    Tick();
    plug.OnGUIRescale(1);
  }
  host.join();
  Tick();

  // The last scale (299 % 3 is 1.5) sizes the window, the panels and the grip in its corner.
  double scaleX = 0.0, scaleY = 0.0;
  plug.GUIScalePair(&scaleX, &scaleY);
  EXPECT_EQ(scaleX, 1.5);
  EXPECT_EQ(scaleY, 1.5);
  EXPECT_EQ(Gui()->Width(), 924);
  EXPECT_EQ(Gui()->Height(), 528);
  EXPECT_EQ(Control(0)->mRECT, IRECT(0, 0, 924, 528));
  EXPECT_EQ(plug.ResizeControl()->mRECT, IRECT(908, 512, 924, 528));
}

// A host's parameter changes through the binding, from its own thread, while the editor draws: the
// parameter-bound controls take the values on the GUI thread only, and show the last ones.
TEST_F(ModeDisplayThreads, HostParameterChangesReachTheBoundControlsOnTheGUIThread)
{
  ASSERT_EQ(plug.EffectInit(), AAX_SUCCESS);
  Gui()->PrepDraw();
  const int params[] = {kRMSOffset, kEBUOffset, kEnableTruePeak, kToggleTooltips};
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int round = 0; round < 300; ++round) {
      for (int param : params)
        plug.UpdateParameterNormalizedValue(std::to_string(param + 1).c_str(), (round + param) % 2);
      std::this_thread::yield();
    }
    done.store(true);
  });
  while (!done.load()) Tick();
  host.join();
  Tick();

  for (int param : params) {
    for (int i = 0; i < Gui()->GetNControls(); ++i) {
      if (Control(i)->mParamIdx != param) continue;
      EXPECT_EQ(Control(i)->GetValue(), (299 + param) % 2) << "control " << i;
    }
  }
}

// Each kind of edit, made after a host thread set the parameter and before the GUI thread's next
// tick: after the tick the control shows the parameter's value, and the parameter keeps the edit.
TEST_F(ModeDisplayThreads, AnEditBeforeTheTickAfterAHostSetIsWhatTheControlShows)
{
  ASSERT_EQ(plug.EffectInit(), AAX_SUCCESS);
  Gui()->PrepDraw();
  struct Case
  {
    const char* edit;
    int param;
    double hostValue;  // real value
    std::function<void(ModeDisplayThreads*, IControl*)> act;
  };
  const Case cases[] = {
      {"typed value", kRMSGain, 30.0,
       [](ModeDisplayThreads* t, IControl* c) { t->Gui()->SetFromStringAfterPrompt(c, c->GetParam(), "-6"); }},
      {"reset to default", kRMSGain, 30.0,
       [](ModeDisplayThreads* t, IControl* c) {
         IMouseMod alt;
         alt.A = true;
         t->Click(c, alt);
       }},
      {"click", kSync, 0.0, [](ModeDisplayThreads* t, IControl* c) { t->Click(c); }},
      {"drag", kRMSGain, 30.0, [](ModeDisplayThreads* t, IControl* c) { t->Click(c, IMouseMod(), -9); }},
      {"wheel", kRMSGain, 30.0, [](ModeDisplayThreads* t, IControl* c) { t->Wheel(c, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    IControl* control = ShownControlOf(c.param);
    ASSERT_TRUE(control);
    IParam* param = plug.GetParam(c.param);
    SetFromHostThread(c.param, param->ToNormalized(c.hostValue));
    c.act(this, control);
    const double edited = param->Value();
    EXPECT_NE(edited, c.hostValue);
    Tick();
    EXPECT_EQ(param->Value(), edited);
    EXPECT_EQ(control->GetValue(), param->GetNormalized());
    plug.UpdateParameterNormalizedValue(std::to_string(c.param + 1).c_str(), param->ToNormalized(param->GetDefault()));
  }
}

// The issue as a user meets it: "-6" typed after the host's +30 dB, then a wheel notch, which moves
// on from -6 dB by one notch (1.2 dB).
TEST_F(ModeDisplayThreads, AWheelNotchAfterATypedValueMovesOnFromIt)
{
  ASSERT_EQ(plug.EffectInit(), AAX_SUCCESS);
  IControl* gain = ShownControlOf(kRMSGain);
  ASSERT_TRUE(gain);
  SetFromHostThread(kRMSGain, plug.GetParam(kRMSGain)->ToNormalized(30.0));
  Gui()->SetFromStringAfterPrompt(gain, gain->GetParam(), "-6");
  Tick();
  Wheel(gain, 1);
  EXPECT_NEAR(plug.GetParam(kRMSGain)->Value(), -4.8, 1e-9);
}

// A host value between two steps (SYNC at 0.37), set on the GUI thread or on another: the switch
// shows the parameter's step ("Off"), and the first click turns it on.
TEST_F(ModeDisplayThreads, AHostValueBetweenStepsShowsAsTheParametersStep)
{
  ASSERT_EQ(plug.EffectInit(), AAX_SUCCESS);
  IControl* sync = ShownControlOf(kSync);
  ASSERT_TRUE(sync);
  for (bool otherThread : {false, true}) {
    SCOPED_TRACE(otherThread ? "from another thread" : "on the GUI thread");
    if (otherThread)
      SetFromHostThread(kSync, 0.37);
    else
      plug.UpdateParameterNormalizedValue(std::to_string(kSync + 1).c_str(), 0.37);
    Tick();
    EXPECT_EQ(plug.GetParam(kSync)->Value(), 0.0);
    EXPECT_EQ(sync->GetValue(), 0.0);
    Click(sync);
    EXPECT_EQ(plug.GetParam(kSync)->Value(), 1.0);
    plug.UpdateParameterNormalizedValue(std::to_string(kSync + 1).c_str(), 0.0);
  }
}
