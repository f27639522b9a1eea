// A virtual X display (Xvfb) the harness starts for itself when it has none, and stops again. The
// server ends with the harness however the harness ends: stopped at the end, ended by the signal
// handler (SignalCleanup) when a signal ends the harness, and told by the kernel when the thread
// that started it is gone (a crash, SIGKILL).
#pragma once

#include <sys/types.h>

#include <string>

class VirtualDisplay
{
public:
  VirtualDisplay() = default;
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server on a free display number with a screen that holds a window of width x height
  // with room to spare, and points DISPLAY at it; false with the reason. Call it on the thread that
  // lives as long as the display is needed (the main thread).
  bool Start(int width, int height, std::string* error);
  // Stops the server and forgets DISPLAY; nothing when none was started.
  void Stop();
  const std::string& Name() const { return mName; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

private:
  pid_t mServer = -1;
  int mCleanupSlot = -1;
  int mWidth = 0, mHeight = 0;
  std::string mName;
};
