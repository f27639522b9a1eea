#include "host/commands/MeasuringEditor.h"

#include <cstdlib>

#include "host/commands/CommandSetup.h"

bool MeasuringEditor::Open(HostInstance* instance, std::ostream& err, std::string* reason)
{
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    const AAX_Point view = instance->ViewSize();
    if (!mVirtualDisplay.Start(int(view.horz), int(view.vert), reason)) return false;
    err << "brelvo-host: no display (DISPLAY is not set): started a virtual display (Xvfb) on "
        << mVirtualDisplay.Name() << " for the editor, stopped again at the end\n";
  }
  mDisplayOpen = HostEditorWindow::OpenDisplay(reason);
  if (!mDisplayOpen) return false;
  // The pointer starts in the middle of the screen: in the corner it shows no tooltip over a
  // large editor, in its picture or torn down with the display.
  if (!mVirtualDisplay.Name().empty())
    HostEditorWindow::MovePointer(mVirtualDisplay.Width() - 1, mVirtualDisplay.Height() - 1);
  mWindow = OpenEditor(instance, reason);
  return mWindow != nullptr;
}

void MeasuringEditor::Close(HostInstance* instance)
{
  if (mWindow) {
    instance->SetViewContainer(nullptr);
    mWindow.reset();
  }
  if (mDisplayOpen && !mVirtualDisplay.Name().empty()) HostEditorWindow::CloseDisplay();
  mDisplayOpen = false;
  mVirtualDisplay.Stop();
}
