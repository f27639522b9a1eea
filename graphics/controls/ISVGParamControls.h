#pragma once
// Parameter controls that step or choose a value: a momentary button, a multi-state switch and a
// popup of an enumerated parameter's display texts.

#include "graphics/IPopupMenu.h"
#include "graphics/controls/ISVGControl.h"

class IParam;

// Sets its parameter to 1 while pressed and back to 0 on release; frame 1 while pressed.
class ISVGClickControl1 : public ISVGControl
{
public:
  ISVGClickControl1(IPlugBase* plug, int paramIdx, ISVGImage* image, IRECTResize layout);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  bool mPressed = false;
};

// Steps through the picture's frames on each click (0, 1/(n-1), ..., 1, then back to 0) and
// shows the frame of its value.
class ISwitchControl_SVG1 : public ISVGControl
{
public:
  ISwitchControl_SVG1(IPlugBase* plug, int paramIdx, ISVGImage* image, IRECTResize layout);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;
};

// A button showing its parameter's display text; a click opens a menu of all display texts with
// a check mark at the current one, and the choice becomes the value.
class IMyPopupMenu_SVG1 : public ISVGControl
{
public:
  // Longest display text the button shows.
  static constexpr int kShownTextLength = 20;

  IMyPopupMenu_SVG1(IPlugBase* plug, int paramIdx, ISVGImage* image, IRECTResize layout);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  IParam* mParam;  // not owned; null when the index names no parameter
  int mNumItems;
  IPopupMenu mMenu;
};
