#pragma once
// Controls that send commands to the plug-in (its OnParamChange with an index past the
// parameters): an invisible click area, a command button and the corner that resizes the GUI.

#include "graphics/controls/ISVGControl.h"

// Sends its command on mouse-down; draws nothing.
class IInvisibleClickControl_SVG1 : public IControl
{
public:
  IInvisibleClickControl_SVG1(IPlugBase* plug, int action, IRECTResize layout);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  int mAction;  // negative for none
};

// Sends its command on mouse-down and shows frame 1 while pressed.
class ISVGClickControl : public ISVGControl
{
public:
  ISVGClickControl(IPlugBase* plug, int action, ISVGImage* image, IRECTResize layout);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  int mAction;  // negative for none
  bool mPressed = false;
};

// The corner the user drags to scale the GUI: every drag step is kept in mDragX and mDragY and
// sent as the drag command; a double click sends the reset command. Shows the resize cursor
// while the mouse is over it.
class ISVGResizeControl : public ISVGControl
{
public:
  enum ECursor { kCursorArrow = 0, kCursorResize = 1 };

  ISVGResizeControl(IPlugBase* plug, int action, int dblClickAction, ISVGImage* image, IRECTResize layout);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  void OnMouseOver(int x, int y, IMouseMod* mod) override;
  void OnMouseOut() override;
  bool Draw(IGraphics* graphics) override;

  int mAction;          // drag command; negative for none
  int mDblClickAction;  // reset command; negative for none
  int mDragX = 0;
  int mDragY = 0;

private:
  void SetCursor(int cursor);
};
