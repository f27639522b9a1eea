// A host thread switches the mode and the offsets while the GUI timer ticks and draws: the mode
// display must reach the controls only on the GUI thread. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/productgui/EditorModelFixture.h"

using ModeDisplayThreads = EditorModelFixture;

TEST_F(ModeDisplayThreads, HostChangesReachTheControlsOnlyOnTheGUIThread)
{
  // Parameter-bound controls read their parameter while drawing, which the host writes; that
  // hand-over belongs to the framework and is left out here.
  for (int i = 0; i < Gui()->GetNControls(); ++i)
    if (Control(i)->mParamIdx >= 0) Control(i)->mSkipDraw = true;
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

  // The GUI timer: the product's tick, then the redraw of whatever became dirty.
  auto tick = [this] {
    Gui()->OnGUITimerTick();
    IRECT dirty;
    if (Gui()->IsDirty(&dirty)) Gui()->Draw(&dirty);
  };
  while (!done.load()) tick();
  host.join();
  tick();

  // The last settings are shown: "DIAL" (299 % 3), the offsets and true peak as set last.
  EXPECT_FALSE(plug.HandOverFlag(Brelvo::kModeDisplayDue).load());
  EXPECT_EQ((int)Visible().size(), 122);
  EXPECT_EQ(TextOf(77), "dB");          // RMS offset 299 % 2 == 1
  EXPECT_EQ(TextOf(111), "LU");         // EBU offset (299 / 2) % 2 == 1
  EXPECT_EQ(TextOf(150), "LK");         // Dial offset (299 / 3) % 2 == 1
  EXPECT_EQ(TextOf(187), "True Peak");  // (299 / 5) % 2 == 1
}
