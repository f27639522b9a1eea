#include "IGraphics.h"

#include "IControl.h"
#include "lice.h"

IGraphics::IGraphics(IPlugBase* plug, int width, int height, int fps)
  : mFPS(fps > 0 ? fps : 25), mPlug(plug), mWidth(width), mHeight(height)
{
}

IGraphics::~IGraphics()
{
  DeleteControls();
  delete mDrawBitmap;
}

void IGraphics::DeleteControls()
{
  while (mControls.GetSize() > 0) mControls.Delete(mControls.GetSize() - 1, true);
}

bool IGraphics::MeasureIText(IText* text, const char* str, IRECT* rect) { return DrawIText(text, str, rect, true); }
void IGraphics::Resize(int w, int h, int) { mWidth = w; mHeight = h; }
void IGraphics::ResetGraphics() {}
bool IGraphics::WindowIsOpen() { return GetWindow() != nullptr; }
const char* IGraphics::GetGUIAPI() { return ""; }
void* IGraphics::OpenWindow(void*, void*) { return nullptr; }
void IGraphics::AttachSubWindow(void*) {}
void IGraphics::RemoveSubWindow() {}
void IGraphics::HideMouseCursor() {}
void IGraphics::ShowMouseCursor() {}
int IGraphics::AttachControl(IControl* control) { mControls.Add(control); return mControls.GetSize() - 1; }
IControl* IGraphics::GetControl(int idx) const { return mControls.Get(idx); }
void IGraphics::PrepDraw() { delete mDrawBitmap; mDrawBitmap = new LICE_SysBitmap(mWidth, mHeight); }
void IGraphics::ScaleControls(int, int, double, double) {}
void IGraphics::SetParameterFromPlug(int, double, bool) {}
void IGraphics::SetControlFromPlug(int, double) {}
void IGraphics::SetParameterFromGUI(int, bool, double) {}
void IGraphics::OnGUITimerTick() {}
bool IGraphics::IsDirty(IRECT*) { return false; }
bool IGraphics::Draw(IRECT*) { return false; }
bool IGraphics::DrawBitmap(IBitmap*, IRECT*, int, int, IChannelBlend*) { return true; }
bool IGraphics::DrawBitmapFrame(IBitmap*, IRECT*, int, IChannelBlend*) { return true; }
bool IGraphics::FillIRect(IColor*, IRECT*, IChannelBlend*) { return true; }
bool IGraphics::DrawIText(IText*, const char*, IRECT*, bool) { return true; }
LICE_IFont* IGraphics::CacheFont(IText*) { return nullptr; }
void IGraphics::OnMouseDown(int, int, IMouseMod*) {}
void IGraphics::OnMouseUp(int, int, IMouseMod*) {}
void IGraphics::OnMouseDrag(int, int, IMouseMod*) {}
bool IGraphics::OnMouseDblClick(int, int, IMouseMod*) { return false; }
void IGraphics::OnMouseWheel(int, int, IMouseMod*, int) {}
bool IGraphics::OnMouseOver(int, int, IMouseMod*) { return false; }
bool IGraphics::OnKeyDown(int, int, int) { return false; }
void IGraphics::OnDrop(const char*, int, int) {}
void IGraphics::ReleaseMouseCapture() { mMouseCapture = mMouseX = mMouseY = -1; }
void IGraphics::PromptUserInput(IControl*, IParam*, IRECT*) {}
void IGraphics::SetFromStringAfterPrompt(IControl*, IParam*, const char*) {}
bool IGraphics::StartIdleThread() { return false; }
void IGraphics::StopIdleThread() {}
void IGraphics::SetIdleHookEnabled(bool enabled) { mIdleHookEnabled = enabled; }
int IGraphics::HitTest(int, int, bool) const { return -1; }
double ParseNumber(const char*) { return 0.0; }
