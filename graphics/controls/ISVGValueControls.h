#pragma once
// Controls whose value is dragged, scrolled or typed: a value field showing its parameter's
// display text, and a knob-like control whose picture is animated by its value.

#include "graphics/controls/ISVGControl.h"

// The mouse handling both share. With interaction index -1 the control ignores the mouse.
class ISVGValueControl : public ISVGControl
{
public:
  static constexpr int kNoInteraction = -1;

  ISVGValueControl(IPlugBase* plug, int paramIdx, ISVGImage* image, int interactionIdx, int direction, double gearing,
                   IRECTResize layout);

  // Option: the default value; right button: the value-text entry; else nothing (a drag may follow).
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // The whole range takes mGearing heights (direction 0, dragging up raises) or widths of drag;
  // Shift makes the gearing ten times finer, Control twice as coarse.
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  // 0.01 a step; Shift 0.001, Control 0.05. A drag or a wheel step that leaves the value where it
  // is (no movement along the axis, or past an end of the range) posts nothing.
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;

  int mInteractionIdx;
  int mDirection;   // 0 vertical, else horizontal
  double mGearing;  // control heights (or widths) of drag for the whole range

protected:
  bool Interacts() const { return mInteractionIdx != kNoInteraction; }
  // Opens the value-text entry over the shown value, in the value's text size.
  void PromptValueEntry();
  // Moves the value by change within its range and posts it; posts nothing when it stays.
  void MoveValueBy(double change);
};

class IParameterButton_SVG1 : public ISVGValueControl
{
public:
  IParameterButton_SVG1(IPlugBase* plug, int paramIdx, ISVGImage* image, int interactionIdx, int direction,
                        double gearing, IRECTResize layout);
  bool Draw(IGraphics* graphics) override;
  void SetValueFromUserInput(double value) override;
};

class ISVGKnobControl : public ISVGValueControl
{
public:
  ISVGKnobControl(IPlugBase* plug, int paramIdx, ISVGImage* image, int interactionIdx, int direction, double gearing,
                  bool alwaysShowValue, IRECTResize layout);
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  void OnMouseOver(int x, int y, IMouseMod* mod) override;
  void OnMouseOut() override;
  bool Draw(IGraphics* graphics) override;
  void SetValueFromUserInput(double value) override;

  bool mHover = false;
  bool mAlwaysShowValue;

private:
  void SetHover(bool hover);
};
