// The meters are replaced while unlocked readers use them: a render thread, host parameter changes,
// sample-rate changes that rebuild the meters, and a timer and an idle thread reading them. Run
// under AddressSanitizer and ThreadSanitizer, a reader touching a freed meter set shows up.

#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/IGraphics.h"
#include "tests/product/BrelvoTestSupport.h"
#include "tests/support/ThreadSanitizer.h"

#include <atomic>
#include <thread>

namespace {

// Reads what a set holds from its creation on; false when it looks like no set of this plug-in.
bool ProbeSet(MeterExchange& exchange, MeterExchange::EReader reader)
{
  MeterReadScope scope(exchange, reader);
  const MeterSet* set = scope.Get();
  if (!set) return false;
  const double rate = set->mRMS->mSampleRate;
  return (rate == 44100.0 || rate == 48000.0) && set->mRMS->mCapacity == int(rate * 10.0) &&
         set->mLoudness->mIntegrated.mCapacity == 36000;
}

}  // namespace

TEST(Stress, MeterReplacementWhileReadersRun)
{
  ScopedDataHome home;
  TestBrelvo plug;
  plug.mHost = kHostReaper;  // the host whose outputs are written from the idle thread
  plug.SetFromHost(kWriteAutomationData, 1);
  // The thread below plays the idle thread: the hook is open, the graphics object's own thread silent.
  plug.OpenIdleHook();
  static_cast<IGraphics*>(plug.GetGUI())->SetIdleHookEnabled(false);
  std::atomic<bool> stop{false};
  std::atomic<int> rebuilds{0};
  constexpr int kRebuilds = kThreadSanitizer ? 8 : 16;

  std::thread render([&] {
    const int n = 256;
    auto in = Buffers(6, n, 0.3), out = Buffers(6, n, 0.0);
    // A short pause between blocks, as a host leaves between render calls: a loop that
    // retakes the plug-in's mutex at once would starve the rebuilds (the lock is not fair).
    while (!stop.load()) {
      plug.Render(in, out, n);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  std::thread host([&] {
    const int changes[][2] = {{kType, 0}, {kRMSGain, 3},      {kType, 1},         {kReset, 1},     {kReset, 0},
                              {kType, 2}, {kRMSMeterMode, 1}, {kRMSMeterMode, 0}, {kEBUOffset, 1}, {kEBUOffset, 0}};
    for (int round = 0; !stop.load(); ++round) {
      const int* change = changes[round % 10];
      plug.SetFromHost(change[0], change[1]);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  std::thread rate([&] {
    for (int round = 0; round < kRebuilds; ++round) {
      {
        WDL_MutexLock lock(&plug.mMutex);
        plug.SetSampleRate(round % 2 ? 48000.0 : 44100.0);
        plug.Reset();
      }
      rebuilds.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop.store(true);
  });
  // The GUI timer: the bars, readouts and output parameters of whatever mode is set, from whatever
  // set is published; and the idle thread's output writes.
  std::atomic<int> badReads{0};
  plug.SetGUIOpened(true);
  std::thread timer([&] {
    while (!stop.load()) {
      if (!ProbeSet(plug.Meters(), MeterExchange::kReaderGUI)) badReads.fetch_add(1);
      plug.HandOverFlag(Brelvo::kMetersDue) = plug.HandOverFlag(Brelvo::kReadoutsDue) = true;
      plug.OnGUITimer();
    }
  });
  std::thread idle([&] {
    while (!stop.load()) {
      plug.HandOverFlag(Brelvo::kOutputWriteDue) = true;
      plug.OnIdleThreadTick();
      plug.TakeInformed();
    }
  });

  for (std::thread* thread : {&render, &host, &rate, &timer, &idle}) thread->join();
  EXPECT_EQ(rebuilds.load(), kRebuilds);
  EXPECT_EQ(badReads.load(), 0);
  EXPECT_LE(plug.Meters().RetiredCount(), 2);
}

TEST(Stress, RetiredSetsAreFreedOnceNoReaderHoldsThem)
{
  MeterExchange exchange;
  exchange.Publish(new MeterSet());
  const MeterSet* held = exchange.Acquire(MeterExchange::kReaderGUI);
  exchange.Publish(new MeterSet());
  EXPECT_EQ(exchange.RetiredCount(), 1);  // still read by the GUI slot
  EXPECT_EQ(exchange.Acquire(MeterExchange::kReaderIdle), exchange.Current());
  EXPECT_NE(held, exchange.Current());
  exchange.Release(MeterExchange::kReaderGUI);
  exchange.Release(MeterExchange::kReaderIdle);
  exchange.Publish(new MeterSet());
  EXPECT_EQ(exchange.RetiredCount(), 0);
}
