#include "graphics/controls/ISVGValueControls.h"

#include <cstdio>

#include "plug/IParam.h"

ISVGValueControl::ISVGValueControl(IPlugBase* plug, int paramIdx, ISVGImage* image, int interactionIdx, int direction,
                                   double gearing, IRECTResize layout)
    : ISVGControl(plug, paramIdx, image, layout), mInteractionIdx(interactionIdx), mDirection(direction),
      mGearing(gearing)
{
  mNoPrompt = false;
}

void ISVGValueControl::OnMouseDown(int, int, IMouseMod* mod)
{
  if (!Interacts() || !mod) return;
  if (mod->A) {
    if (mDefaultValue >= 0.0) {
      mValue = mDefaultValue;
      SetDirty(true);
    }
  } else if (mod->R) {
    PromptValueEntry();
  }
  // A plain click chooses nothing: the value moves with the drag that may follow.
}

void ISVGValueControl::OnMouseDrag(int, int, int dX, int dY, IMouseMod* mod)
{
  if (!Interacts()) return;
  double gearing = mGearing;
  if (mod && mod->S)
    gearing *= 10.0;
  else if (mod && mod->C)
    gearing *= 0.5;
  // In floating point: a drag shorter than the control still moves the value. A control without
  // height (or width) or gearing moves nothing.
  const int span = mDirection == 0 ? mRECT.T - mRECT.B : mRECT.R - mRECT.L;
  const int moved = mDirection == 0 ? dY : dX;
  if (span != 0 && gearing != 0.0) MoveValueBy((double)moved / span / gearing);
}

void ISVGValueControl::OnMouseDblClick(int, int, IMouseMod*)
{
  if (Interacts()) PromptValueEntry();
}

void ISVGValueControl::OnMouseWheel(int, int, IMouseMod* mod, int d)
{
  if (!Interacts()) return;
  const double step = (mod && mod->S) ? 0.001 : (mod && mod->C) ? 0.05 : 0.01;
  MoveValueBy(d * step);
}

void ISVGValueControl::MoveValueBy(double change)
{
  // Kept within the range first: a move past an end, or none at all, chooses nothing, and the
  // value it would post can lag behind a host's set until the GUI thread's tick.
  const double unclamped = mValue + change;
  const double moved = mClampLo > unclamped ? mClampLo : (mClampHi < unclamped ? mClampHi : unclamped);
  if (moved == mValue) return;
  mValue = moved;
  SetDirty(true);
}

void ISVGValueControl::PromptValueEntry()
{
  const ISVGShape* shape = SVGValueShape(mImage);
  const int size = shape ? shape->mIText.mSize : mText.mSize;
  IRECT rect = mRECT;
  switch (shape ? shape->mVAlign : -1) {
  case 0: rect.B = rect.T + size; break;
  case 2: rect.T = rect.B - size; break;
  case 1: {
    const int middle = mRECT.T + (mRECT.B - mRECT.T) / 2;
    rect.T = middle - size / 2;
    rect.B = middle + size / 2;
    break;
  }
  default: break;
  }
  rect.B += mText.mSize / 2;
  mText.mSize = size;
  PromptUserInput(&rect);
}

IParameterButton_SVG1::IParameterButton_SVG1(IPlugBase* plug, int paramIdx, ISVGImage* image, int interactionIdx,
                                             int direction, double gearing, IRECTResize layout)
    : ISVGValueControl(plug, paramIdx, image, interactionIdx, direction, gearing, layout)
{
  mTextEntryLength = 8;
}

bool IParameterButton_SVG1::Draw(IGraphics* graphics)
{
  const IParam* param = GetParam();
  if (!param) return true;
  char display[IParam::kTextLength * 2];
  param->GetDisplayForHost(display, true);
  if (display[0]) DrawImageWithText(graphics, display);
  return true;
}

void IParameterButton_SVG1::SetValueFromUserInput(double value)
{
  const bool toPlug = DiffersFromParam(value);
  if (!toPlug && value == mValue) return;
  mValue = value;
  SetDirty(toPlug);
}

ISVGKnobControl::ISVGKnobControl(IPlugBase* plug, int paramIdx, ISVGImage* image, int interactionIdx, int direction,
                                 double gearing, bool alwaysShowValue, IRECTResize layout)
    : ISVGValueControl(plug, paramIdx, image, interactionIdx, direction, gearing, layout),
      mAlwaysShowValue(alwaysShowValue)
{}

void ISVGKnobControl::OnMouseUp(int, int, IMouseMod*)
{
  // Redrawn only: the drag that may have come before posted whatever it chose.
  if (Interacts()) SetDirty(false);
}

void ISVGKnobControl::SetHover(bool hover)
{
  if (hover == mHover) return;
  mHover = hover;
  // Only the picture changes: nothing goes to the plug-in.
  SetDirty(false);
}

void ISVGKnobControl::OnMouseOver(int, int, IMouseMod*)
{
  SetHover(true);
}

void ISVGKnobControl::OnMouseOut()
{
  SetHover(false);
}

bool ISVGKnobControl::Draw(IGraphics* graphics)
{
  if (Interacts()) {
    if (const IParam* param = GetParam()) {
      char display[IParam::kTextLength * 2];
      param->GetDisplayForHost(display, true);
      if (display[0]) {
        char text[sizeof(display) + IParam::kTextLength + 1];
        std::snprintf(text, sizeof(text), "%s %s", display, param->GetLabelForHost());
        SetSVGValueText(mImage, text);
      }
    }
    const int nLayers = mImage ? mImage->mLayers.GetSize() : 0;
    if (nLayers > 0) mImage->mLayers.Get(nLayers - 1)->mShowText = mAlwaysShowValue || mHover;
  }
  // Every animated shape of the picture follows the value.
  DrawImage(graphics, 0, mValue);
  return true;
}

void ISVGKnobControl::SetValueFromUserInput(double value)
{
  if (value == mValue) return;
  // Shown, not sent back: this is how the plug-in sets the knob.
  mValue = value;
  SetDirty(false);
  mRedrawRequested = true;
}
