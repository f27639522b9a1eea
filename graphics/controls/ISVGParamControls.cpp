#include "graphics/controls/ISVGParamControls.h"

#include "graphics/IGraphics.h"
#include "plug/IParam.h"
#include "plug/IPlugBase.h"

ISVGClickControl1::ISVGClickControl1(IPlugBase* plug, int paramIdx, ISVGImage* image, IRECTResize layout)
    : ISVGControl(plug, paramIdx, image, layout)
{}

void ISVGClickControl1::OnMouseDown(int, int, IMouseMod*)
{
  mPressed = true;
  mValue = 1.0;
  SetDirty(true);
}

void ISVGClickControl1::OnMouseUp(int, int, IMouseMod*)
{
  mPressed = false;
  mValue = 0.0;
  SetDirty(true);
}

bool ISVGClickControl1::Draw(IGraphics* graphics)
{
  DrawImage(graphics, mPressed ? 1 : 0, 0.0);
  return true;
}

ISwitchControl_SVG1::ISwitchControl_SVG1(IPlugBase* plug, int paramIdx, ISVGImage* image, IRECTResize layout)
    : ISVGControl(plug, paramIdx, image, layout)
{}

void ISwitchControl_SVG1::OnMouseDown(int, int, IMouseMod*)
{
  const int n = mImage ? mImage->mFrames : 0;
  mValue += n >= 2 ? 1.0 / (n - 1) : 1.0;
  if (mValue > 1.001) mValue = 0.0;
  SetDirty(true);
}

bool ISwitchControl_SVG1::Draw(IGraphics* graphics)
{
  DrawImage(graphics, SVGFrameFromValue(mImage, mValue), 0.0);
  return true;
}

IMyPopupMenu_SVG1::IMyPopupMenu_SVG1(IPlugBase* plug, int paramIdx, ISVGImage* image, IRECTResize layout)
    : ISVGControl(plug, paramIdx, image, layout), mParam(GetParam()), mNumItems(mParam ? mParam->NDisplayTexts() : 0)
{
  // Item v shows the display text of value v.
  for (int v = 0; v < mNumItems; ++v) mMenu.AddItem(mParam->GetDisplayText(v), -1, IPopupMenuItem::kNoFlags);
  if (mParam) mMenu.CheckItemAlone(mParam->Int());
}

void IMyPopupMenu_SVG1::OnMouseDown(int, int, IMouseMod*)
{
  if (mParam) mMenu.CheckItemAlone(mParam->Int());
  IGraphics* graphics = GetGUI();
  // A parameter without display texts has nothing to choose from: no menu.
  if (graphics && mNumItems > 0) {
    IRECT rect = mRECT;
    const int chosen = graphics->CreateIPopupMenu(&mMenu, &rect) == &mMenu ? mMenu.GetChosenItemIdx() : -1;
    if (chosen >= 0 && chosen < mNumItems) {
      mMenu.CheckItemAlone(chosen);
      // Items stand for the values 0 .. n - 1; a single item is value 0.
      SetValueFromUserInput(mNumItems > 1 ? (double)chosen / (mNumItems - 1) : 0.0);
    }
  }
  // A menu dismissed chooses nothing: the parameter keeps whatever value it has meanwhile.
}

void IMyPopupMenu_SVG1::OnMouseUp(int, int, IMouseMod*) {}

bool IMyPopupMenu_SVG1::Draw(IGraphics* graphics)
{
  // The picture once, with the current text (or none) in its value shape: drawing it twice would
  // darken every half-transparent part.
  DrawImageWithText(graphics, mParam ? mParam->GetDisplayText(mParam->Int()) : "", kShownTextLength);
  return true;
}
