/*
 * Gives GUI controls their shared behaviour: layout coordinates resolved per mode and scale, a
 * normalized value tied to one parameter plus any aux parameters, and the dirty state the frame
 * loop reads. Value changes from the plug and from the user both end in SetDirty, which clamps the
 * value and, only for user input that differs from the parameter, sends it to the plug and
 * refreshes any linked value and name caption controls. SetClean, called after drawing, keeps the
 * control dirty for one more frame when a redraw was requested meanwhile. Prompts go through the
 * IGraphics the plug-in holds as its GUI.
 */
#include "graphics/IControl.h"

#include <cstring>
#include <memory>

#include "graphics/IGraphics.h"
#include "plug/IParam.h"
#include "plug/IPlugBase.h"

int IResize::ResolveX(int value, int mode) const
{
  switch (mode) {
  // Example: reference width 100, value -20, scale 1.5 gives (100 - 20) x 1.5 = 120.
  case kRectModeFromRight: return (int)((double)(mRefWidth + value) * mScaleX);
  case kRectModeScaled: return (int)((double)value * mScaleX);
  default: return value;
  }
}

int IResize::ResolveY(int value, int mode) const
{
  switch (mode) {
  case kRectModeFromBottom: return (int)((double)(mRefHeight + value) * mScaleY);
  case kRectModeScaled: return (int)((double)value * mScaleY);
  default: return value;
  }
}

IControl::IControl(IPlugBase* plug, int paramIdx, IChannelBlend blend, IRECTResize layout)
    : mLayout(layout), mPlug(plug), mParamIdx(paramIdx), mBlend(blend)
{
  // Built from the origin-and-size values as given, unscaled; GetScaledRECT applies the modes
  // later.
  mRECT = IRECT(layout.x.value, layout.y.value, layout.x.value + layout.w.value, layout.y.value + layout.h.value);
  mTargetRECT = mRECT;
  mDefaultValue = -1.0;
  if (paramIdx >= 0) {
    // Without a parameter the default stays -1, meaning none yet.
    if (IParam* param = GetParam()) mDefaultValue = param->ToNormalized(param->GetDefault());
  }
}

IParam* IControl::GetParam() const
{
  return (mPlug && mParamIdx >= 0) ? mPlug->GetParam(mParamIdx) : nullptr;
}

IGraphics* IControl::GetGUI() const
{
  // A plug-in with controls has an IGraphics as its GUI object: only IGraphics attaches controls.
  return mPlug ? static_cast<IGraphics*>(mPlug->GetGUI()) : nullptr;
}

void IControl::OnMouseDown(int, int, IMouseMod* mod)
{
  if (mod && mod->R) PromptUserInput();
}

void IControl::OnMouseUp(int, int, IMouseMod*) {}

void IControl::OnMouseDrag(int, int, int, int, IMouseMod*) {}

void IControl::OnMouseDblClick(int, int, IMouseMod*)
{
  // Restores the default only when one is known; SetDirty(true) also sends it to the plug.
  if (mDefaultValue >= 0.0) {
    mValue = mDefaultValue;
    SetDirty(true);
  }
}

void IControl::OnMouseWheel(int, int, IMouseMod*, int) {}

bool IControl::OnKeyDown(int, int, int)
{
  return false;
}

void IControl::OnMouseOver(int, int, IMouseMod*) {}

void IControl::OnMouseOut() {}

void IControl::OnDrop(const char*) {}

void IControl::SetValueFromPlug(double value)
{
  // The first plug value becomes the default when none was set; mValue is set too, so that first
  // value causes no redraw.
  if (mDefaultValue < 0.0) mDefaultValue = mValue = value;
  if (value != mValue) {
    mValue = value;
    SetDirty(false);
    mRedrawRequested = true;
  }
}

double IControl::GetValue()
{
  return mValue;
}

void IControl::SetValueFromUserInput(double value)
{
  const bool toPlug = DiffersFromParam(value);
  // Returns early only when neither the parameter nor the shown value would change.
  if (!toPlug && value == mValue) return;
  mValue = value;
  SetDirty(toPlug);
  mRedrawRequested = true;
}

bool IControl::DiffersFromParam(double value) const
{
  const IParam* param = GetParam();
  return value != (param ? param->GetNormalized() : mValue);
}

void IControl::SetDefaultValue(double value)
{
  mDefaultValue = value;
}

void IControl::SetRECT(IRECT rect)
{
  mRECT = mTargetRECT = rect;
}

void IControl::TextFromTextEntry(const char*) {}

void IControl::Hide(bool hide)
{
  mHidden = hide;
  mRedrawRequested = true;
  SetDirty(false);
}

void IControl::SetSkipDraw(bool skip)
{
  mSkipDraw = skip;
  mRedrawRequested = true;
  SetDirty(false);
}

void IControl::GrayOut(bool gray)
{
  mGrayed = gray;
  // Weight 0.25 draws the control faded; 1.0 restores full opacity.
  mBlend.mWeight = gray ? 0.25f : 1.0f;
  SetDirty(false);
}

void IControl::SetDimmed(bool dim)
{
  mBlend.mWeight = dim ? 0.25f : 1.0f;
  SetDirty(false);
}

bool IControl::IsHit(int x, int y)
{
  return mTargetRECT.Contains(x, y);
}

void IControl::SetDirty(bool pushParamToPlug)
{
  // Clamps to [mClampLo, mClampHi] even when nothing is pushed, e.g. 1.3 becomes 1.0 with the
  // default bounds.
  mValue = mClampLo > mValue ? mClampLo : (mClampHi < mValue ? mClampHi : mValue);
  mDirty = true;
  if (!pushParamToPlug || !mPlug || mParamIdx < 0) return;
  mPlug->SetParameterFromGUI(mParamIdx, mValue);
  if (IParam* param = GetParam()) RefreshCaptions(param);
}

void IControl::RefreshCaptions(IParam* param)
{
  if (!mValDisplayControl && !mNameDisplayControl) return;
  // Each piece is cut at 32 characters.
  char first[IParam::kTextLength + 1];
  char label[IParam::kTextLength + 1];
  // Room for both pieces, the joining space and the terminator.
  char caption[2 * IParam::kTextLength + 2];
  std::strncpy(label, param->GetLabelForHost(), IParam::kTextLength);
  label[IParam::kTextLength] = '\0';
  if (mValDisplayControl) {
    param->GetDisplayForHost(first, true);
    std::snprintf(caption, sizeof(caption), "%s %s", first, label);
    mValDisplayControl->SetCaptionText(caption);
  }
  if (mNameDisplayControl) {
    std::strncpy(first, param->GetNameForHost(), IParam::kTextLength);
    first[IParam::kTextLength] = '\0';
    std::snprintf(caption, sizeof(caption), "%s %s", first, label);
    mNameDisplayControl->SetCaptionText(caption);
  }
}

void IControl::SetCaptionText(const char* text)
{
  if (mCaption == text) return;
  mCaption = text;
  SetDirty(false);
}

bool IControl::SetClean()
{
  // A redraw requested since the last clean keeps the control dirty for the next frame; the result
  // says whether it still is.
  mDirty = mRedrawRequested;
  mRedrawRequested = false;
  return mDirty;
}

bool IControl::IsDirty()
{
  return mDirty;
}

void IControl::OnGUIIdle() {}

void IControl::SetAuxParamValueFromPlug(int auxIdx, double value)
{
  // Out-of-range aux positions are ignored.
  if (auxIdx < 0 || auxIdx >= (int)mAuxParams.size()) return;
  AuxParam& aux = mAuxParams[(size_t)auxIdx];
  if (value != aux.mValue) {
    aux.mValue = value;
    SetDirty(false);
    mRedrawRequested = true;
  }
}

IRECT IControl::GetScaledRECT() const
{
  return ScaleLayout(mLayout);
}

IRECT IControl::ScaleLayout(const IRECTResize& l) const
{
  if (l.variant == 0) {
    // Example, variant 0 with x = 10 and w = 50 both scaled at 2: left 20, right 20 + 100 = 120.
    const int left = ResolveX(l.x.value, l.x.mode);
    const int top = ResolveY(l.y.value, l.y.mode);
    return IRECT(left, top, left + ResolveX(l.w.value, l.w.mode), top + ResolveY(l.h.value, l.h.mode));
  }
  if (l.variant == 1) {
    return IRECT(ResolveX(l.left.value, l.left.mode), ResolveY(l.top.value, l.top.mode),
                 ResolveX(l.right.value, l.right.mode), ResolveY(l.bottom.value, l.bottom.mode));
  }
  return IRECT();
}

void IControl::PromptUserInput()
{
  IParam* param = GetParam();
  if (!param || mNoPrompt) return;
  // Display texts are chosen from a menu over the control; other values are typed into a small
  // entry at its middle.
  if (param->NDisplayTexts() > 0) {
    PromptUserInput(&mRECT);
    return;
  }
  const int cx = (int)((float)(mRECT.L + mRECT.R) * 0.5f);
  const int cy = (int)((float)(mRECT.T + mRECT.B) * 0.5f);
  // A 40 by 16 box at the centre: a rectangle 0,0 to 100,50 gives 30,17 to 70,33.
  IRECT entry(cx - 20, cy - 8, cx + 20, cy + 8);
  PromptUserInput(&entry);
}

void IControl::PromptUserInput(IRECT* rect)
{
  IParam* param = GetParam();
  if (!param || mNoPrompt) return;
  if (IGraphics* graphics = GetGUI()) {
    // Held by shared pointer, so the flag outlives the graphics object if the host destroys it.
    const std::shared_ptr<const bool> alive = graphics->AliveFlag();
    graphics->PromptUserInput(this, param, rect);
    // A menu runs a nested loop, in which the host may destroy the plug-in and this control.
    if (!*alive) return;
  }
  mRedrawRequested = true;
}

int IControl::AuxParamIdx(int paramIdx) const
{
  // Returns the first matching entry.
  for (size_t i = 0; i < mAuxParams.size(); ++i)
    if (mAuxParams[i].mParamIdx == paramIdx) return (int)i;
  return -1;
}

void IControl::AddAuxParam(int paramIdx)
{
  // The value is 0.0 until the plug first sets it.
  mAuxParams.push_back(AuxParam{0.0, paramIdx});
}
