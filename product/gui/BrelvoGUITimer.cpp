// The GUI timer's tick: what other threads asked of the editor, the window's size, and the bars,
// readouts and output parameters that are due.
#include "graphics/IGraphics.h"
#include "product/Brelvo.h"

void Brelvo::OnGUITimer()
{
  // What another thread asked of the GUI is applied before the tick's redraw.
  ApplyDueDisplay();
  if (!mGUIOpened) return;
  if (mResizePending.exchange(false) && mGraphics) {
    int width, height;
    ScaledWindowSize(&width, &height);
    Graphics()->Resize(width, height, true);
  }
  // Nothing due (no audio since the last refresh): the plug-in's mutex is left to the other threads.
  if (!mMetersDue.load(std::memory_order_relaxed) && !mReadoutsDue.load(std::memory_order_relaxed) &&
      !mOutputWriteDue.load(std::memory_order_relaxed))
    return;
  // The meters, the mode with its settings and the output parameters change under the plug-in's
  // mutex (audio blocks, parameter changes), so they are read under it too. While another thread
  // holds the mutex the refreshes stay due for the next tick; after a few ticks in vain the timer
  // waits for it (at most an audio block), so that an audio thread rendering block after block
  // cannot keep the editor from ever refreshing.
  if (!mMutex.TryEnter()) {
    if (++mTimerLockMisses < kTimerTicksBeforeWaiting) return;
    mMutex.Enter();
  }
  mTimerLockMisses = 0;
  if (mMetersDue.exchange(false, std::memory_order_relaxed)) UpdateChannelMeters();
  if (mReadoutsDue.exchange(false, std::memory_order_relaxed)) UpdateReadouts();
  if (GetHost() != kHostReaper && mWriteAutomation && mOutputWriteDue.load(std::memory_order_relaxed)) {
    mOutputWriteDue.store(false, std::memory_order_relaxed);
    WriteOutputParams(MeterExchange::kReaderGUI);
  }
  mStopRefreshPending.store(false, std::memory_order_relaxed);
  mMutex.Leave();
}

// Under the mutex, as the timer takes the flags under it: a tick that clears the pending refresh has
// taken all that the stop made due.
void Brelvo::OnTransportStopped()
{
  WDL_MutexLock lock(&mMutex);
  mMetersDue.store(true, std::memory_order_relaxed);
  mReadoutsDue.store(true, std::memory_order_relaxed);
  if (mWriteAutomation) mOutputWriteDue.store(true, std::memory_order_relaxed);
  mStopRefreshPending.store(true, std::memory_order_relaxed);
}
