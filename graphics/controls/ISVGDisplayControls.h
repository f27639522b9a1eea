#pragma once
// Controls that show something and take no parameter: a colour panel, a picture whose frame
// follows the value, and two text fields drawn in a picture's value shape (the second sends a
// command on Shift-click).

#include "graphics/controls/ISVGControl.h"
#include "platform/wdl/WDL_String.h"

// Fills its rectangle with one colour.
class IPanelControlSVG : public IControl
{
public:
  IPanelControlSVG(IPlugBase* plug, IColor color, IRECTResize layout);
  bool Draw(IGraphics* graphics) override;

  IColor mColor;
};

// Draws its picture in the frame its value chooses.
class IBitmapControl_SVG1 : public ISVGControl
{
public:
  IBitmapControl_SVG1(IPlugBase* plug, ISVGImage* image, IRECTResize layout);
  bool Draw(IGraphics* graphics) override;
};

// The text handling of both text fields: the shown text goes into the picture's value shape; an
// empty text draws nothing at all.
class ISVGTextControl : public ISVGControl
{
public:
  ISVGTextControl(IPlugBase* plug, ISVGImage* image, const char* text, IRECTResize layout);
  bool Draw(IGraphics* graphics) override;

  // Shows text (cut at kSVGTextMaxLength characters); marks the control dirty when it changed.
  void SetText(const char* text);
  const char* GetText() const { return mStr.Get(); }

  WDL_String mStr;
};

class ITextControl_SVG1 : public ISVGTextControl
{
public:
  ITextControl_SVG1(IPlugBase* plug, ISVGImage* image, const char* text, IRECTResize layout);
};

// A text field that sends its command when clicked with Shift held; no prompt.
class ITextControl_SVG2 : public ISVGTextControl
{
public:
  ITextControl_SVG2(IPlugBase* plug, ISVGImage* image, const char* text, int action, IRECTResize layout);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  int mAction;  // command passed to the plug-in's OnParamChange; negative for none
};
