// The idle thread of a GUI object reaches the plug-in only while it is whole: destruction closes
// the hook and stops the thread before any member goes away, while ticks are writing the outputs.

#include "tests/product/BrelvoTestSupport.h"

#include <chrono>
#include <thread>

TEST(IdleHook, TicksStopBeforeThePlugInComesApart)
{
  ScopedDataHome home;
  for (int round = 0; round < 4; ++round) {
    // The plug-in class itself, so its destructor is the first to run.
    Brelvo* plug = new Brelvo();
    plug->mHost = kHostReaper;  // the host whose outputs the idle thread writes
    plug->GetParam(kWriteAutomationData)->Set(1);
    plug->OnParamChange(kWriteAutomationData);
    plug->OpenIdleHook();
    // The plug-in's own graphics object runs the idle thread; no editor is open, so nothing draws.
    ASSERT_TRUE(plug->GetGUI());

    // Keep the output flag due, so every tick reads the meters and writes the parameters.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(40 + 7 * round);
    while (std::chrono::steady_clock::now() < end) {
      plug->HandOverFlag(Brelvo::kOutputWriteDue) = true;
      std::this_thread::yield();
    }
    // A tick consumes the flag: the hook really runs.
    plug->HandOverFlag(Brelvo::kOutputWriteDue) = true;
    for (int wait = 0; wait < 60000 && plug->HandOverFlag(Brelvo::kOutputWriteDue); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(plug->HandOverFlag(Brelvo::kOutputWriteDue));
    delete plug;
  }
}
