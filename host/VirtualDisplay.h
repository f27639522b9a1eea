// A virtual X display (Xvfb) the harness starts for itself when it has none, and stops again.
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

  // Starts the server on a free display number and points DISPLAY at it; false with the reason.
  bool Start(std::string* error);
  // Stops the server and forgets DISPLAY; nothing when none was started.
  void Stop();
  const std::string& Name() const { return mName; }

private:
  pid_t mServer = -1;
  std::string mName;
};
