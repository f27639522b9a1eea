#include "graphics/IGraphics.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/IControl.h"
#include "graphics/IPopupMenu.h"
#include "platform/lice/lice.h"
#include "plug/IParam.h"
#include "plug/IPlugBase.h"

namespace {
// The shape cache's budget: this many back buffers' worth of bytes, and never less than the
// minimum (small windows still keep all their shapes).
constexpr size_t kShapeCacheWindows = 3;
constexpr size_t kMinShapeCacheBytes = 4u << 20;
}  // namespace

IGraphics::IGraphics(IPlugBase* plug, int width, int height, int fps)
    : mFPS(fps > 0 ? fps : 25), mPlug(plug), mWidth(width), mHeight(height),
      mParameterValueDue(plug ? size_t(plug->NParams()) : 0)
{
  StartIdleThread();
}

IGraphics::~IGraphics()
{
  *mAlive = false;
  StopIdleThread();
  delete mKeyCatcher;
  mKeyCatcher = nullptr;
  DeleteControls();
  delete mDrawBitmap;
  mDrawBitmap = nullptr;
}

void IGraphics::DeleteControls()
{
  while (mControls.GetSize() > 0) mControls.Delete(mControls.GetSize() - 1, true);
  // Indices into the list are stale now.
  mMouseOver = -1;
  mMouseCapture = -1;
}

// ---- Platform defaults ----

bool IGraphics::MeasureIText(IText* text, const char* str, IRECT* rect)
{
  return DrawIText(text, str, rect, true);
}

bool IGraphics::WindowIsOpen()
{
  return GetWindow() != nullptr;
}

const char* IGraphics::GetGUIAPI()
{
  return "";
}

void* IGraphics::OpenWindow(void*, void*)
{
  return nullptr;
}

void IGraphics::AttachSubWindow(void*) {}
void IGraphics::RemoveSubWindow() {}
void IGraphics::HideMouseCursor() {}
void IGraphics::ShowMouseCursor() {}

// ---- Controls and the frame loop ----

int IGraphics::AttachControl(IControl* control)
{
  mControls.Add(control);
  return mControls.GetSize() - 1;
}

IControl* IGraphics::GetControl(int idx) const
{
  return mControls.Get(idx);
}

void IGraphics::PrepDraw()
{
  delete mDrawBitmap;
  mDrawBitmap = new LICE_SysBitmap(mWidth, mHeight);
  // Kept shape renderings hold up to a few windows' worth of pixels: the static shapes of the
  // whole window with room to spare for texts and bars that change.
  const size_t windowBytes = (size_t)std::max(mWidth, 0) * (size_t)std::max(mHeight, 0) * sizeof(LICE_pixel);
  mShapeCache.Clear();
  mShapeCache.SetBudget(std::max(kMinShapeCacheBytes, kShapeCacheWindows * windowBytes));
}

void IGraphics::Resize(int w, int h, int keepControls)
{
  mWidth = w;
  mHeight = h;
  if (keepControls == 0) {
    ReleaseMouseCapture();
    DeleteControls();
  }
  PrepDraw();
  if (mPlug) mPlug->ResizeGraphics(w, h, keepControls);
}

void IGraphics::ResetGraphics()
{
  ReleaseMouseCapture();
  DeleteControls();
  PrepDraw();
  if (mPlug) mPlug->OnGraphicsReset();
}

void IGraphics::ScaleControls(int refWidth, int refHeight, double scaleX, double scaleY)
{
  if (mScaleGuard) return;
  mScaleGuard = true;
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (!control->mScalable) continue;
    control->mRefWidth = refWidth;
    control->mRefHeight = refHeight;
    control->mScaleX = scaleX;
    control->mScaleY = scaleY;
    control->SetScale(scaleX, scaleY);
    control->SetRECT(control->GetScaledRECT());
    control->SetDirty(false);
  }
  mScaleGuard = false;
}

bool IGraphics::NormalizeParamValue(int paramIdx, bool normalized, double& value) const
{
  if (normalized) return true;
  IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  if (!param) return false;
  value = param->ToNormalized(value);
  return true;
}

void IGraphics::SetParameterFromPlug(int paramIdx, double, bool)
{
  if (paramIdx < 0 || size_t(paramIdx) >= mParameterValueDue.size()) return;
  // Under the plug-in's lock, as the GUI thread changes hands: the controls are written only by a
  // thread that still is the GUI thread when it writes them.
  WDL_MutexLock lock(mPlug ? &mPlug->mMutex : nullptr);
  if (!OnGUIThread()) {
    mParameterValueDue[size_t(paramIdx)].store(true, std::memory_order_release);
    return;
  }
  // Cleared before the value is read: a set that lands after the read leaves the flag raised.
  mParameterValueDue[size_t(paramIdx)].exchange(false, std::memory_order_acq_rel);
  ShowParameterValue(paramIdx);
}

void IGraphics::ShowDueParameterValues()
{
  for (size_t i = 0; i < mParameterValueDue.size(); ++i)
    if (mParameterValueDue[i].exchange(false, std::memory_order_acq_rel)) ShowParameterValue(int(i));
}

void IGraphics::ShowParameterValue(int paramIdx)
{
  const IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  if (!param) return;
  const double value = param->GetNormalized();
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (control->mParamIdx == paramIdx) control->SetValueFromPlug(value);
    const int auxIdx = control->AuxParamIdx(paramIdx);
    if (auxIdx >= 0) control->SetAuxParamValueFromPlug(auxIdx, value);
  }
}

void IGraphics::SetControlFromPlug(int controlIdx, double normalized)
{
  if (IControl* control = mControls.Get(controlIdx)) control->SetValueFromPlug(normalized);
}

void IGraphics::SetParameterFromGUI(int paramIdx, bool normalized, double value)
{
  if (!NormalizeParamValue(paramIdx, normalized, value)) return;
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (control->mParamIdx == paramIdx) control->SetValueFromUserInput(value);
  }
}

void IGraphics::OnGUITimerTick()
{
  EnterGUIThread();
  if (mPlug) mPlug->OnGUITimer();
  ShowDueModals();
}

void IGraphics::ShowModalLater(std::function<void()> show)
{
  std::lock_guard<std::mutex> lock(mModalsMutex);
  mModalsDue.push_back(std::move(show));
}

void IGraphics::ShowDueModals()
{
  std::vector<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> lock(mModalsMutex);
    due.swap(mModalsDue);
  }
  // A box runs a nested main loop, whose ticks find these taken already. The host may destroy the
  // plug-in, and this object with it, while a box is open: the boxes after it are dropped then.
  const std::shared_ptr<bool> alive = mAlive;
  for (const std::function<void()>& show : due) {
    if (!*alive) return;
    show();
  }
}

bool IGraphics::OnGUIThread() const
{
  return std::this_thread::get_id() == mGUIThread.load();
}

void IGraphics::EnterGUIThread()
{
  if (!OnGUIThread()) {
    // Under the plug-in's lock: a thread that took itself for the GUI thread under it (a host
    // thread that built the plug-in) has finished with the controls, and from here on finds that
    // it is not.
    WDL_MutexLock lock(mPlug ? &mPlug->mMutex : nullptr);
    mGUIThread.store(std::this_thread::get_id());
  }
  ShowDueParameterValues();
}

namespace {

// Adds an area to the list, merged with every area it meets (and those with each other in turn).
void AddDirtyArea(std::vector<IRECT>& areas, IRECT area)
{
  if (area.Empty()) return;
  for (size_t i = 0; i < areas.size();) {
    if (areas[i].Intersects(area)) {
      area = area.Union(areas[i]);
      areas.erase(areas.begin() + long(i));
      i = 0;
    } else {
      ++i;
    }
  }
  areas.push_back(area);
}

}  // namespace

bool IGraphics::IsDirty(IRECT* rect)
{
  bool dirty = false;
  mDirtyAreas.clear();
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (!control->IsDirty()) continue;
    if (control->mHidden || control->mSkipDraw) {
      // A control that left the drawing: its area is redrawn once, then it rests.
      *rect = rect->Union(control->GetDrawRECT());
      AddDirtyArea(mDirtyAreas, control->GetDrawRECT());
      control->mDirty = control->mRedrawRequested = false;
      dirty = dirty || !control->mRECT.Empty();
      continue;
    }
    dirty = true;
    if (control->mRECT.Empty()) {
      // Nothing to draw: clean it here, or it would stay dirty for ever.
      control->mDirty = control->mRedrawRequested = false;
      continue;
    }
    *rect = rect->Union(control->GetDrawRECT());
    AddDirtyArea(mDirtyAreas, control->GetDrawRECT());
  }
  if (dirty) {
    mIdleTicks = 0;
    return true;
  }
  if (mIdleTicks++ >= 20) {
    for (int i = 0; i < mControls.GetSize(); ++i) mControls.Get(i)->OnGUIIdle();
    mIdleTicks = 0;
  }
  return false;
}

namespace {

// The part of dest inside the redraw rectangle; empty when they do not meet.
IRECT ClipToDrawRect(const IRECT& dest, const IRECT& draw)
{
  if (!draw.Intersects(dest)) return IRECT();
  return IRECT(dest.L > draw.L ? dest.L : draw.L, dest.T > draw.T ? dest.T : draw.T, dest.R < draw.R ? dest.R : draw.R,
               dest.B < draw.B ? dest.B : draw.B);
}

}  // namespace

bool IGraphics::Draw(IRECT* rect)
{
  if (mControls.GetSize() == 0 || !rect) return false;
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (control->mHidden || control->mSkipDraw) continue;
    const IRECT area = control->GetDrawRECT();
    if (!area.Intersects(*rect)) continue;
    // Each control draws only inside its own area: ink that ran past it (text) would be painted
    // by a full redraw but never cleared by a redraw of the control's area alone.
    mDrawRECT = ClipToDrawRect(area, *rect);
    control->Draw(this);
    control->SetClean();
  }
  mDrawRECT = *rect;
  return DrawScreen(rect);
}

// ---- Drawing primitives ----

namespace {

void BlitModeFromBlend(const IChannelBlend* blend, int& mode, float& alpha)
{
  alpha = blend ? blend->mWeight : 1.0f;
  mode = LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_COPY;
  if (!blend) return;
  switch (blend->mMethod) {
  case IChannelBlend::kBlendClobber: mode = LICE_BLIT_MODE_COPY; break;
  case IChannelBlend::kBlendAdd: mode = LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_ADD; break;
  case IChannelBlend::kBlendColorDodge: mode = LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_DODGE; break;
  default: break;
  }
}

}  // namespace

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, IChannelBlend* blend)
{
  if (!bitmap || !dest) return false;
  const IRECT r = ClipToDrawRect(*dest, mDrawRECT);
  if (r.W() <= 0 || r.H() <= 0 || !mDrawBitmap) return true;
  int mode;
  float alpha;
  BlitModeFromBlend(blend, mode, alpha);
  LICE_Blit(mDrawBitmap, bitmap->mData, r.L, r.T, srcX + (r.L - dest->L), srcY + (r.T - dest->T), r.W(), r.H(), alpha,
            mode);
  return true;
}

bool IGraphics::DrawBitmapFrame(IBitmap* bitmap, IRECT* dest, int frame, IChannelBlend* blend)
{
  if (!bitmap || !dest) return false;
  int srcX = 0, srcY = 0;
  if (bitmap->N >= 2 && frame >= 2) {
    const int size = bitmap->mFramesAreHorizontal ? bitmap->W : bitmap->H;
    const int offset = (int)((double)(frame - 1) * size / bitmap->N + 0.5);
    if (bitmap->mFramesAreHorizontal)
      srcX = offset;
    else
      srcY = offset;
  }
  return DrawBitmap(bitmap, dest, srcX, srcY, blend);
}

bool IGraphics::FillIRect(IColor* color, IRECT* rect, IChannelBlend* blend)
{
  if (!color || !rect) return false;
  // Clipped to the redraw rectangle, so a partial redraw leaves everything outside it alone.
  const IRECT r = ClipToDrawRect(*rect, mDrawRECT);
  if (r.W() <= 0 || r.H() <= 0 || !mDrawBitmap) return true;
  int mode;
  float alpha;
  BlitModeFromBlend(blend, mode, alpha);
  LICE_FillRect(mDrawBitmap, r.L, r.T, r.W(), r.H(), LiceColor(*color), alpha, mode);
  return true;
}

bool IGraphics::DrawIText(IText* text, const char* str, IRECT* rect, bool measure)
{
  if (!str || !*str) return true;
  if (!text || !rect) return false;
  LICE_IFont* font = text->mCached ? text->mCached : CacheFont(text);
  if (!font) return false;
  font->SetTextColor(LiceColor(text->mColor));

  int flags = LICE_DT_NOCLIP;
  if (text->mColor.A < 255) flags |= LICE_DT_USEFGALPHA;
  if (text->mAlign == IText::kAlignCenter)
    flags |= LICE_DT_CENTER;
  else if (text->mAlign == IText::kAlignFar)
    flags |= LICE_DT_RIGHT;
  if (text->mVAlign == IText::kVAlignMiddle)
    flags |= LICE_DT_VCENTER;
  else if (text->mVAlign == IText::kVAlignBottom)
    flags |= LICE_DT_BOTTOM;

  if (measure) {
    LICE_RECT extent;
    font->DrawText(nullptr, str, -1, &extent, flags | LICE_DT_CALCRECT);
    const int width = extent.right - extent.left, height = extent.bottom - extent.top;
    if (text->mAlign == IText::kAlignNear) {
      rect->R = rect->L + width;
    } else if (text->mAlign == IText::kAlignFar) {
      rect->L = rect->R - width;
    } else if (text->mAlign == IText::kAlignCenter) {
      const int centre = (int)((float)(rect->L + rect->R) * 0.5f);
      rect->L = centre - width / 2;
      rect->R = rect->L + width;
    }
    rect->B = rect->T + height;
    return true;
  }

  // The text may run past its rectangle, but not past the redraw rectangle: drawing goes into a
  // view of the back buffer that covers only the part being redrawn.
  if (!mDrawBitmap || !mDrawBitmap->getBits()) return true;
  IRECT clip(mDrawRECT.L < 0 ? 0 : mDrawRECT.L, mDrawRECT.T < 0 ? 0 : mDrawRECT.T,
             mDrawRECT.R > mDrawBitmap->getWidth() ? mDrawBitmap->getWidth() : mDrawRECT.R,
             mDrawRECT.B > mDrawBitmap->getHeight() ? mDrawBitmap->getHeight() : mDrawRECT.B);
  if (clip.W() <= 0 || clip.H() <= 0) return true;
  LICE_WrapperBitmap view(LICE_PixelAt(mDrawBitmap, clip.L, clip.T), clip.W(), clip.H(), mDrawBitmap->getRowSpan(),
                          false);
  LICE_RECT box{rect->L - clip.L, rect->T - clip.T, rect->R - clip.L, rect->B - clip.T};
  font->DrawText(&view, str, -1, &box, flags);
  return true;
}

namespace {

struct FontRecord
{
  int size;
  int orientation;
  int style;
  char face[36];
  LICE_IFont* font;
};

// The process-wide font cache; its fonts live until the module is unloaded.
class FontCache
{
public:
  ~FontCache()
  {
    for (int i = 0; i < mRecords.GetSize(); ++i) delete mRecords.Get(i)->font;
    mRecords.Empty(true);
  }

  LICE_IFont* Find(const IText& text)
  {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (int i = 0; i < mRecords.GetSize(); ++i) {
      const FontRecord* record = mRecords.Get(i);
      if (record->size == text.mSize && record->orientation == text.mOrientation && record->style == text.mStyle &&
          std::strcmp(record->face, text.mFont) == 0)
        return record->font;
    }
    return nullptr;
  }

  void Add(const IText& text, LICE_IFont* font)
  {
    FontRecord* record = new FontRecord{text.mSize, text.mOrientation, text.mStyle, {}, font};
    std::snprintf(record->face, sizeof(record->face), "%s", text.mFont);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mRecords.Add(record);
  }

private:
  std::recursive_mutex mMutex;
  WDL_PtrList<FontRecord> mRecords;
};

FontCache& TheFontCache()
{
  static FontCache cache;
  return cache;
}

LICE_HFONT CreateSystemFont(const IText& text, int height)
{
  const int quality = text.mQuality == IText::kQualityDefault ? LICE_FONT_QUALITY_DEFAULT
                      : (text.mQuality == IText::kQualityAntiAliased || text.mQuality == IText::kQualityClearType)
                          ? LICE_FONT_QUALITY_ANTIALIASED
                          : LICE_FONT_QUALITY_NONANTIALIASED;
  return LICE_CreateFont(height < 2 ? 2 : height, 0, text.mOrientation * 10, text.mOrientation * 10,
                         text.mStyle == IText::kStyleBold ? 700 : 400, text.mStyle == IText::kStyleItalic, false, false,
                         0, 0, 0, quality, text.mFont);
}

}  // namespace

LICE_IFont* IGraphics::CacheFont(IText* text)
{
  if (!text) return nullptr;
  // The face name is at most the field's 31 characters, whatever a caller wrote into it.
  text->mFont[IText::kFontNameLength - 1] = '\0';
  FontCache& cache = TheFontCache();
  if (LICE_IFont* found = cache.Find(*text)) {
    text->mCached = found;
    return found;
  }

  const int flags = LICE_FONT_FLAG_OWNS_HFONT | LICE_FONT_FLAG_FORCE_NATIVE;
  const int height = text->mSize < 2 ? 2 : text->mSize;
  LICE_HFONT system = CreateSystemFont(*text, height);
  if (!system) return nullptr;
  LICE_CachedFont* font = new LICE_CachedFont;
  font->SetFromHFont(system, flags);

  // Fit the font's line height to the requested size; a font that reports no line height is kept.
  const int lineHeight = font->GetLineHeight();
  if (lineHeight > 0 && lineHeight != height) {
    const int fitted = (int)((double)height * height / lineHeight + 0.5);
    if (LICE_HFONT refit = CreateSystemFont(*text, fitted)) font->SetFromHFont(refit, flags);
  }

  cache.Add(*text, font);
  text->mCached = font;
  return font;
}

// ---- Events ----

int IGraphics::HitTest(int x, int y, bool mouseOver) const
{
  for (int i = mControls.GetSize() - 1; i >= 0; --i) {
    IControl* control = mControls.Get(i);
    if (control->mHidden) continue;
    if (control->mGrayed && !(mouseOver && control->mMouseOverWhenGrayed)) continue;
    if (control->IsHit(x, y)) return i;
  }
  return -1;
}

void IGraphics::ReleaseMouseCapture()
{
  mMouseCapture = mMouseX = mMouseY = -1;
}

void IGraphics::EndMouseGesture()
{
  ReleaseMouseCapture();
  mMouseDown = false;
  mHostTookClick = false;
  if (mTouchedParam >= 0 && mPlug) {
    const int touched = mTouchedParam;
    mTouchedParam = -1;
    mPlug->EndInformHostOfParamChange(touched);
  }
}

void IGraphics::OnMouseDown(int x, int y, IMouseMod* mod)
{
  mMouseDown = true;
  if (mod) mMouseMod = *mod;
  ReleaseMouseCapture();
  mHostTookClick = false;
  const int idx = HitTest(x, y);
  if (idx < 0) return;
  IControl* control = mControls.Get(idx);
  mMouseCapture = idx;
  mMouseX = x;
  mMouseY = y;

  const int paramIdx = control->mParamIdx;
  if (paramIdx >= 0 && mViewHost) {
    unsigned mask = 0;
    if (mMouseMod.S) mask |= 1;
    if (mMouseMod.C) mask |= 2;
    if (mMouseMod.A) mask |= 4;
    if (mMouseMod.R) mask |= 8 | 16;
    if (mViewHost->HandleParameterMouseDown(paramIdx, mask)) {
      // The host runs this gesture: the control gets neither this click nor what follows of it.
      ReleaseMouseCapture();
      mHostTookClick = true;
      return;
    }
  }
  if (paramIdx >= 0 && mPlug) {
    // One gesture at a time: a touch whose release never came is closed first.
    if (mTouchedParam >= 0) mPlug->EndInformHostOfParamChange(mTouchedParam);
    mPlug->BeginInformHostOfParamChange(paramIdx);
    mTouchedParam = paramIdx;
  }
  DispatchClick(control, x, y, false);
}

void IGraphics::DispatchClick(IControl* control, int x, int y, bool doubleClick)
{
  const std::shared_ptr<const bool> alive = mAlive;
  ++mClickDepth;
  if (doubleClick)
    control->OnMouseDblClick(x, y, &mMouseMod);
  else
    control->OnMouseDown(x, y, &mMouseMod);
  // The control may have shown a box or a menu, and the host destroyed the plug-in meanwhile.
  if (!*alive) return;
  --mClickDepth;
  if (mClickDepth > 0) return;
  if (mSwallowedMouseUp) {
    mSwallowedMouseUp = false;
    IMouseMod none;
    OnMouseUp(mSwallowedX, mSwallowedY, &none);
  }
  ShowDueModals();
}

void IGraphics::MouseUpSwallowed(int x, int y)
{
  if (mClickDepth == 0) {
    IMouseMod none;
    OnMouseUp(x, y, &none);
    return;
  }
  mSwallowedMouseUp = true;
  mSwallowedX = x;
  mSwallowedY = y;
}

void IGraphics::OnMouseUp(int x, int y, IMouseMod* mod)
{
  if (mod) mMouseMod = *mod;
  mMouseDown = false;
  const int idx = mMouseCapture >= 0 ? mMouseCapture : HitTest(x, y);
  ReleaseMouseCapture();
  IControl* control = mHostTookClick ? nullptr : mControls.Get(idx);
  mHostTookClick = false;
  // A control hidden during its drag (a mode change) gets no more of it.
  if (control && !control->mHidden) control->OnMouseUp(x, y, &mMouseMod);
  // The release goes to the parameter that was touched, and only once: a double click (which sends
  // no touch) or a lost capture must not release a parameter the host never saw touched.
  if (mTouchedParam >= 0 && mPlug) {
    const int touched = mTouchedParam;
    mTouchedParam = -1;
    mPlug->EndInformHostOfParamChange(touched);
  }
}

void IGraphics::OnMouseDrag(int x, int y, IMouseMod* mod)
{
  if (mod) mMouseMod = *mod;
  mMouseDown = true;
  IControl* control = mControls.Get(mMouseCapture);
  if (control && control->mHidden) {
    // Hidden during its drag (a mode change): the rest of the drag reaches nothing.
    ReleaseMouseCapture();
    return;
  }
  if (!control || (x == mMouseX && y == mMouseY)) return;
  const int dX = x - mMouseX, dY = y - mMouseY;
  mMouseX = x;
  mMouseY = y;
  control->OnMouseDrag(x, y, dX, dY, &mMouseMod);
}

bool IGraphics::OnMouseDblClick(int x, int y, IMouseMod* mod)
{
  if (mod) mMouseMod = *mod;
  ReleaseMouseCapture();
  const int idx = HitTest(x, y);
  if (idx < 0) return false;
  IControl* control = mControls.Get(idx);
  if (control->mDblClickAsClick) {
    mMouseCapture = idx;
    mMouseX = x;
    mMouseY = y;
    DispatchClick(control, x, y, false);
    return true;
  }
  DispatchClick(control, x, y, true);
  return false;
}

void IGraphics::OnMouseWheel(int x, int y, IMouseMod* mod, int delta)
{
  if (mod) {
    mod->W = true;
    mMouseMod = *mod;
  }
  const int idx = mMouseCapture >= 0 ? mMouseCapture : HitTest(x, y);
  IControl* control = mControls.Get(idx);
  if (!control || control->mHidden) return;
  // A wheel step outside a click is a gesture of its own for the host.
  const int paramIdx = control->mParamIdx;
  const bool ownGesture = paramIdx >= 0 && mPlug && mTouchedParam < 0;
  if (ownGesture) mPlug->BeginInformHostOfParamChange(paramIdx);
  control->OnMouseWheel(x, y, &mMouseMod, delta);
  if (ownGesture) mPlug->EndInformHostOfParamChange(paramIdx);
}

bool IGraphics::OnMouseOver(int x, int y, IMouseMod* mod)
{
  if (mod) mMouseMod = *mod;
  if (!mHandleMouseOver) return false;
  const int idx = mMouseCapture >= 0 ? mMouseCapture : HitTest(x, y, true);
  IControl* control = mControls.Get(idx);
  if (!control) return true;
  mMouseX = x;
  mMouseY = y;
  control->OnMouseOver(x, y, &mMouseMod);
  if (mMouseOver >= 0 && mMouseOver != idx) {
    if (IControl* previous = mControls.Get(mMouseOver)) previous->OnMouseOut();
  }
  mMouseOver = idx;
  return true;
}

bool IGraphics::OnKeyDown(int x, int y, int key)
{
  if (mKeyFocus) return mKeyFocus->OnKeyDown(x, y, key);
  int idx = mMouseCapture;
  if (idx < 0) idx = HitTest(x, y);
  if (idx > 0) {
    if (IControl* control = mControls.Get(idx)) return control->OnKeyDown(x, y, key);
  }
  return mKeyCatcher ? mKeyCatcher->OnKeyDown(x, y, key) : false;
}

void IGraphics::OnDrop(const char* path, int x, int y)
{
  if (!mHandleDrop) return;
  const int idx = mMouseCapture >= 0 ? mMouseCapture : HitTest(x, y);
  if (idx <= 0) return;
  if (IControl* control = mControls.Get(idx)) control->OnDrop(path);
}

// ---- Prompts ----

void IGraphics::PromptUserInput(IControl* control, IParam* param, IRECT* rect)
{
  if (!control || !param || !rect) return;
  const IParam::EParamType type = param->Type();
  const int nTexts = param->NDisplayTexts();
  if (type == IParam::kTypeEnum || (type == IParam::kTypeBool && nTexts > 0)) {
    char current[IParam::kTextLength * 2];
    param->GetDisplayForHost(current, true);
    IPopupMenu menu;
    for (int i = 0; i < nTexts; ++i) {
      const char* itemText = param->GetDisplayText(i);
      menu.AddItem(itemText, -1, std::strcmp(itemText, current) == 0 ? IPopupMenuItem::kItemChecked : 0);
    }
    IPopupMenu* chosen = CreateIPopupMenu(&menu, rect);
    if (chosen == &menu && menu.GetChosenItemIdx() >= 0)
      control->SetValueFromUserInput(param->ToNormalized((double)menu.GetChosenItemIdx()));
    return;
  }
  char current[64];
  param->GetDisplayForHost(current, false);
  CreateTextEntry(control, &control->mText, rect, current, param);
}

void IGraphics::SetFromStringAfterPrompt(IControl* control, IParam* param, const char* text)
{
  if (!param || !control) return;
  if (!text) text = "";
  double value;
  const IParam::EParamType type = param->Type();
  if (type == IParam::kTypeBool || type == IParam::kTypeEnum) {
    int mapped = 0;
    if (!param->MapDisplayText(text, &mapped)) mapped = 0;
    value = mapped;
  } else {
    value = ParseNumber(text);
    if (param->GetNegateDisplay()) value = -value;
  }
  control->SetValueFromUserInput(param->ToNormalized(value));
}

namespace {

// Reads a number as the C library's atof does, but always with '.' as the decimal point.
double ReadNumber(const char* text)
{
  static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
  return cLocale ? strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
}

}  // namespace

double ParseNumber(const char* text)
{
  if (!text) return 0.0;
  std::string copy(text);
  size_t k = copy.find('k');
  if (k == std::string::npos) k = copy.find('K');
  if (k == std::string::npos) return ReadNumber(copy.c_str());
  copy[k] = '.';
  return ReadNumber(copy.c_str()) * 1000.0;
}

// ---- Idle thread ----

bool IGraphics::StartIdleThread()
{
  if (mIdleThread.joinable()) return mIdleRunning;
  mIdleRunning = true;
  mIdleStopSignalled = false;
  mIdleThread = std::thread(&IGraphics::IdleLoop, this);

  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(mIdleThread.native_handle(), &policy, &param) == 0) {
    const int lowest = sched_get_priority_min(policy), highest = sched_get_priority_max(policy);
    int priority = 32;
    if (priority < lowest) priority = lowest;
    if (priority > highest) priority = highest;
    param.sched_priority = priority;
    pthread_setschedparam(mIdleThread.native_handle(), policy, &param);
  }
  return mIdleRunning;
}

void IGraphics::StopIdleThread()
{
  if (!mIdleThread.joinable()) return;
  mIdleRunning = false;
  {
    std::lock_guard<std::mutex> lock(mIdleMutex);
    if (!mIdleStopSignalled) {
      mIdleStopSignalled = true;
      mIdleCond.notify_all();
    }
  }
  mIdleThread.join();
}

void IGraphics::SetIdleHookEnabled(bool enabled)
{
  // Taking the lock waits for a tick that is running now.
  std::lock_guard<std::mutex> lock(mIdleHookMutex);
  mIdleHookEnabled = enabled;
}

void IGraphics::IdleLoop()
{
  std::unique_lock<std::mutex> lock(mIdleMutex);
  while (mIdleRunning) {
    // Sleeps 10 ms; a stop request wakes it at once and no further tick follows.
    if (mIdleCond.wait_for(lock, std::chrono::milliseconds(10), [this] { return mIdleStopSignalled; })) break;
    lock.unlock();
    {
      std::lock_guard<std::mutex> hook(mIdleHookMutex);
      if (mIdleHookEnabled && mPlug && mIdleRunning) mPlug->OnIdleThreadTick();
    }
    lock.lock();
  }
}
