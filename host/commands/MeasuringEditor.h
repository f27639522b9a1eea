// The editor open on a display for measuring: on the one named by DISPLAY, or on a virtual display
// started for it when none is named.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "host/editor/HostEditorWindow.h"
#include "host/editor/VirtualDisplay.h"
#include "host/plugin/HostInstance.h"

class MeasuringEditor
{
public:
  // Opens the editor of instance, saying so when it starts a virtual display; false with the reason.
  bool Open(HostInstance* instance, std::ostream& err, std::string* reason);
  // Closes the window before the display, and a display started here before it stops.
  void Close(HostInstance* instance);
  // The editor's window; null when it is not open.
  HostEditorWindow* Window() const { return mWindow.get(); }

private:
  VirtualDisplay mVirtualDisplay;
  bool mDisplayOpen = false;
  std::unique_ptr<HostEditorWindow> mWindow;
};
