#pragma once
// What every vector-skinned control shares: the image pass that draws a skin picture into the
// control's rectangle, the value shape that takes a control's text, the frame chosen by a value,
// and the area a picture covers.

#include "graphics/IControl.h"
#include "graphics/ISVGImage.h"

// Longest text a control writes into a picture's value shape; longer texts are cut.
constexpr int kSVGTextMaxLength = 255;

// Draws the picture into rect: every visible layer that has a shape (a text layer only while its
// mShowText is set) draws its shape of the given frame, or its last one, with its six animation
// positions set to t. Nothing without an image or from a disabled one.
void DrawSVGImage(IGraphics* graphics, ISVGImage* image, int frame, double t, const IRECT& rect, IChannelBlend* blend);

// The first shape of the picture's last layer, where a control writes its text; null when the
// picture has none.
ISVGShape* SVGValueShape(ISVGImage* image);

// Copies text into the value shape, cut at maxLength characters.
void SetSVGValueText(ISVGImage* image, const char* text, int maxLength = kSVGTextMaxLength);

// The frame that shows value (0..1) on a picture of mFrames states: 0 below two states, else the
// nearest of 0 .. mFrames - 1.
int SVGFrameFromValue(const ISVGImage* image, double value);

// The area the picture covers when drawn into rect: rect, grown by every shape whose shadow
// reaches past it.
IRECT SVGImageDrawRECT(const ISVGImage* image, const IRECT& rect);

// A control that draws a skin picture it does not own.
class ISVGControl : public IControl
{
public:
  ISVGControl(IPlugBase* plug, int paramIdx, ISVGImage* image, IRECTResize layout);

  // The picture's area, shadows included, so a redraw clears everything the control drew.
  IRECT GetDrawRECT() override;

  ISVGImage* mImage;  // not owned

protected:
  void DrawImage(IGraphics* graphics, int frame, double t);
  // Writes text into the value shape, then draws the picture once.
  void DrawImageWithText(IGraphics* graphics, const char* text, int maxLength = kSVGTextMaxLength);
};
