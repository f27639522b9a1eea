// The meters are replaced while unlocked readers use them: a render thread, host parameter changes,
// sample-rate changes that rebuild the meters, and a timer and an idle thread reading them. Run
// under AddressSanitizer and ThreadSanitizer, a reader touching a freed meter set shows up.

#include "BrelvoTestSupport.h"

#include <atomic>
#include <thread>

TEST(Stress, MeterReplacementWhileReadersRun)
{
    ScopedDataHome home;
    TestBrelvo plug;
    plug.mHost = kHostReaper; // lets the idle hook write the outputs as well
    plug.SetFromHost(kWriteAutomationData, 1);
    std::atomic<bool> stop{false};
    std::atomic<int> rebuilds{0};

    std::thread render([&] {
        const int n = 256;
        auto in = Buffers(6, n, 0.3), out = Buffers(6, n, 0.0);
        while (!stop.load()) plug.Render(in, out, n);
    });
    std::thread host([&] {
        const int changes[][2] = {{kType, 0}, {kRMSGain, 3}, {kType, 1}, {kReset, 1}, {kReset, 0}, {kType, 2},
                                  {kRMSMeterMode, 1}, {kRMSMeterMode, 0}, {kEBUOffset, 1}, {kEBUOffset, 0}};
        for (int round = 0; !stop.load(); ++round) {
            const int* change = changes[round % 10];
            plug.SetFromHost(change[0], change[1]);
            std::this_thread::yield();
        }
    });
    std::thread rate([&] {
        for (int round = 0; round < 40; ++round) {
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
    std::thread timer([&] {
        while (!stop.load()) {
            plug.WriteOutputParams(MeterExchange::kReaderGUI);
            plug.TakeInformed();
        }
    });
    std::thread idle([&] {
        while (!stop.load()) {
            plug.mOutputWriteDue = true;
            plug.OnIdleThreadTick();
        }
    });

    for (std::thread* thread : {&render, &host, &rate, &timer, &idle}) thread->join();
    EXPECT_EQ(rebuilds.load(), 40);
    EXPECT_LE(plug.mMeters.RetiredCount(), 2);
}

TEST(Stress, RetiredSetsAreFreedOnceNoReaderHoldsThem)
{
    MeterExchange exchange;
    exchange.Publish(new MeterSet());
    const MeterSet* held = exchange.Acquire(MeterExchange::kReaderGUI);
    exchange.Publish(new MeterSet());
    EXPECT_EQ(exchange.RetiredCount(), 1); // still read by the GUI slot
    EXPECT_EQ(exchange.Acquire(MeterExchange::kReaderIdle), exchange.Current());
    EXPECT_NE(held, exchange.Current());
    exchange.Release(MeterExchange::kReaderGUI);
    exchange.Release(MeterExchange::kReaderIdle);
    exchange.Publish(new MeterSet());
    EXPECT_EQ(exchange.RetiredCount(), 0);
}
