/*
 * Implements three controls that forward clicks to the plug-in as commands through SendCommand,
 * which passes an action index to OnParamChange. The click button marks itself dirty on press and
 * release to swap between frames 0 and 1. The resize corner stores each drag's offsets in mDragX
 * and mDragY before sending its command, and switches the cursor as the mouse enters, leaves and
 * double-clicks.
 */
#include "graphics/controls/ISVGCommandControls.h"

#include "graphics/IGraphics.h"
#include "plug/IPlugBase.h"

namespace {

void SendCommand(IPlugBase* plug, int action)
{
  // No plug-in or a negative action sends nothing.
  if (plug && action >= 0) plug->OnParamChange(action);
}

}  // namespace

IInvisibleClickControl_SVG1::IInvisibleClickControl_SVG1(IPlugBase* plug, int action, IRECTResize layout)
    : IControl(plug, -1, IChannelBlend(IChannelBlend::kBlendNone, 1.0f), layout), mAction(action)
{}

void IInvisibleClickControl_SVG1::OnMouseDown(int, int, IMouseMod*)
{
  SendCommand(mPlug, mAction);
}

void IInvisibleClickControl_SVG1::OnMouseDblClick(int, int, IMouseMod*) {}

bool IInvisibleClickControl_SVG1::Draw(IGraphics*)
{
  return true;
}

ISVGClickControl::ISVGClickControl(IPlugBase* plug, int action, ISVGImage* image, IRECTResize layout)
    : ISVGControl(plug, -1, image, layout), mAction(action)
{}

void ISVGClickControl::OnMouseDown(int, int, IMouseMod*)
{
  // Pressed is set before the command goes out, so the next draw shows frame 1.
  mPressed = true;
  SendCommand(mPlug, mAction);
  SetDirty(true);
}

void ISVGClickControl::OnMouseUp(int, int, IMouseMod*)
{
  mPressed = false;
  SetDirty(true);
}

bool ISVGClickControl::Draw(IGraphics* graphics)
{
  DrawImage(graphics, mPressed ? 1 : 0, 0.0);
  return true;
}

ISVGResizeControl::ISVGResizeControl(IPlugBase* plug, int action, int dblClickAction, ISVGImage* image,
                                     IRECTResize layout)
    : ISVGControl(plug, -1, image, layout), mAction(action), mDblClickAction(dblClickAction)
{}

void ISVGResizeControl::SetCursor(int cursor)
{
  if (IGraphics* graphics = GetGUI()) graphics->SetCursor(cursor);
}

void ISVGResizeControl::OnMouseDown(int, int, IMouseMod*)
{
  // A new drag starts from zero offsets.
  mDragX = mDragY = 0;
  SetCursor(kCursorResize);
}

void ISVGResizeControl::OnMouseUp(int, int, IMouseMod*) {}

void ISVGResizeControl::OnMouseDrag(int, int, int dX, int dY, IMouseMod*)
{
  // The offsets are stored before the command is sent, so this step's values are in place when it
  // runs.
  mDragX = dX;
  mDragY = dY;
  SendCommand(mPlug, mAction);
}

void ISVGResizeControl::OnMouseDblClick(int, int, IMouseMod*)
{
  // The offsets are zeroed and the arrow cursor is restored before the reset command goes out.
  mDragX = mDragY = 0;
  SetCursor(kCursorArrow);
  SendCommand(mPlug, mDblClickAction);
}

void ISVGResizeControl::OnMouseOver(int, int, IMouseMod*)
{
  SetCursor(kCursorResize);
}

void ISVGResizeControl::OnMouseOut()
{
  SetCursor(kCursorArrow);
}

bool ISVGResizeControl::Draw(IGraphics* graphics)
{
  DrawImage(graphics, 0, 0.0);
  return true;
}
