// A host thread switches the mode, the offsets, the GUI scale and other parameters while the GUI
// timer ticks, lays the editor out and draws every control: the mode display and the parameters'
// values must reach the controls only on the GUI thread, and the scale pair the layout reads must
// not race with the host's rescale. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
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
