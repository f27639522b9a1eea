/*
 * Display-only controls are all created with parameter index -1. The text controls keep their own
 * copy of the text and hand it to the picture's value shape only while drawing.
 */
#include "graphics/controls/ISVGDisplayControls.h"

#include <cstring>

#include "graphics/IGraphics.h"
#include "plug/IPlugBase.h"

IPanelControlSVG::IPanelControlSVG(IPlugBase* plug, IColor color, IRECTResize layout)
    : IControl(plug, -1, IChannelBlend(IChannelBlend::kBlendNone, 1.0f), layout), mColor(color)
{}

bool IPanelControlSVG::Draw(IGraphics* graphics)
{
  return graphics->FillIRect(&mColor, &mRECT, &mBlend);
}

IBitmapControl_SVG1::IBitmapControl_SVG1(IPlugBase* plug, ISVGImage* image, IRECTResize layout)
    : ISVGControl(plug, -1, image, layout)
{}

bool IBitmapControl_SVG1::Draw(IGraphics* graphics)
{
  DrawImage(graphics, SVGFrameFromValue(mImage, mValue), 0.0);
  return true;
}

ISVGTextControl::ISVGTextControl(IPlugBase* plug, ISVGImage* image, const char* text, IRECTResize layout)
    : ISVGControl(plug, -1, image, layout)
{
  mStr.Set(text ? text : "", kSVGTextMaxLength);
}

bool ISVGTextControl::Draw(IGraphics* graphics)
{
  // An empty text leaves the whole picture undrawn, including layers that hold no text.
  if (mStr.GetLength() > 0) DrawImageWithText(graphics, mStr.Get());
  return true;
}

void ISVGTextControl::SetText(const char* text)
{
  if (!text) text = "";
  // Only the first kSVGTextMaxLength characters count, since that is all Set keeps. A longer text
  // that matches the stored one in those characters changes nothing and asks for no redraw.
  const int length = (int)strnlen(text, kSVGTextMaxLength);
  if (length == mStr.GetLength() && std::strncmp(mStr.Get(), text, (size_t)length) == 0) return;
  mStr.Set(text, kSVGTextMaxLength);
  SetDirty(false);
}

ITextControl_SVG1::ITextControl_SVG1(IPlugBase* plug, ISVGImage* image, const char* text, IRECTResize layout)
    : ISVGTextControl(plug, image, text, layout)
{}

ITextControl_SVG2::ITextControl_SVG2(IPlugBase* plug, ISVGImage* image, const char* text, int action,
                                     IRECTResize layout)
    : ISVGTextControl(plug, image, text, layout), mAction(action)
{}

void ITextControl_SVG2::OnMouseDown(int, int, IMouseMod* mod)
{
  // Only a Shift-click with a non-negative action reaches the plug-in, and the action goes as the
  // index argument of OnParamChange.
  if (mod && mod->S && mAction >= 0 && mPlug) mPlug->OnParamChange(mAction);
}
