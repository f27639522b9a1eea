// The editor's open, close and rescale hooks, and the readouts as text for a host that asks for
// them.
#include "graphics/IGraphics.h"
#include "graphics/ISVGImage.h"
#include "graphics/controls/ISVGCommandControls.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "product/Brelvo.h"
#include "product/gui/BrelvoLayout.h"

void Brelvo::OnGUIOpen()
{
  // The open runs on the GUI thread: a mode or tooltips switch a host thread set while the editor
  // was closed shows from the first frame, not from the first tick.
  ApplyDueDisplay();
  // The first open gives the window the current GUI scale; later opens find it as it was left,
  // and a scale changed meanwhile arrives with the next GUI tick.
  if (!mGUIOpened && mGraphics) {
    int width, height;
    ScaledWindowSize(&width, &height);
    Graphics()->Resize(width, height, true);
  }
  mGUIOpened = true;
}

// Nothing to undo: the GUI model stays as it is for the next open, also after a close without an
// open before it.
void Brelvo::OnGUIClose() {}

void Brelvo::OnGUIRescale(int keepControls)
{
  if (keepControls != 1 || !mGraphics) return;
  ScaleSkinImages();
  LayoutGUI(Graphics(), kLayoutRescale);
  RedrawParamControls();
  UpdateModeDisplay();
}

void Brelvo::PlaceResizeGrip()
{
  // The grip is drawn at its own size whatever the scale: a 16 x 16 square in the window's corner.
  if (!mResizeControl) return;
  int right, bottom;
  ScaledWindowSize(&right, &bottom);
  mResizeControl->mScalable = false;
  mResizeControl->mRECT = IRECT(right - 16, bottom - 16, right, bottom);
  mResizeControl->mTargetRECT = mResizeControl->mRECT;
}

bool Brelvo::DisplayedReadouts(WDL_String* text)
{
  // The mode; and the controls belong to the GUI thread, which changes hands under this lock.
  WDL_MutexLock lock(&mMutex);
  if (!mGraphics || !OnGUIThread()) return false;
  text->Set("");
  for (int readout = 0; readout < kNumReadouts; ++readout) {
    if (ReadoutMode(readout) != mType) continue;
    auto* value = dynamic_cast<ISVGTextControl*>(Graphics()->GetControl(mReadoutCtrls[2 * readout]));
    auto* unit = dynamic_cast<ISVGTextControl*>(Graphics()->GetControl(mReadoutCtrls[2 * readout + 1]));
    if (!value || !unit) return false;
    text->AppendFormatted(512, "%s\t%s\t%s\n", ReadoutCaption(readout).Get(), value->GetText(), unit->GetText());
  }
  return true;
}

bool Brelvo::CustomDataText(AAX_CTypeID type, WDL_String* text)
{
  if (type == kAAX_CustomData_StopRefreshPending) {
    text->Set(mStopRefreshPending.load(std::memory_order_relaxed) ? "1" : "0");
    return true;
  }
  return type == kAAX_CustomData_DisplayedReadouts && DisplayedReadouts(text);
}
