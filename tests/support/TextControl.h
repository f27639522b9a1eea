#pragma once
// A control that draws a text in its rectangle, for the GUI tests and benchmarks.

#include <string>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"

class TextControl : public IControl
{
public:
  TextControl(IPlugBase* plug, IRECT r, const char* text, int size, IColor color)
      : IControl(plug, -1, IChannelBlend(), IRECTResize(IRECTp(r.L), IRECTp(r.T), IRECTp(r.W()), IRECTp(r.H()))),
        mString(text)
  {
    mText.mSize = size;
    mText.mColor = color;
  }

  bool Draw(IGraphics* graphics) override
  {
    IRECT r = mRECT;
    return graphics->DrawIText(&mText, mString.c_str(), &r);
  }

  std::string mString;
};
