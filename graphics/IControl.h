#pragma once
// Base of every GUI control, with its scalable layout.

#include <string>
#include <vector>

#include "graphics/IGraphicsStructs.h"
#include "platform/wdl/WDL_String.h"

class IGraphics;
class IPlugBase;
class IParam;

enum ERectMode {
  kRectModeFixed = 0,       // the value itself
  kRectModeFromRight = 1,   // (reference width + value) x horizontal scale
  kRectModeFromBottom = 2,  // (reference height + value) x vertical scale
  kRectModeScaled = 3       // value x the scale of its axis
};

// One layout coordinate of the origin-and-size form.
struct IRECTp
{
  int value = 0;
  int mode = kRectModeFixed;

  IRECTp() = default;
  IRECTp(int v, int m = kRectModeFixed) : value(v), mode(m) {}
};

// One layout coordinate of the four-edge form.
struct IRECTp1
{
  int value = 0;
  int mode = kRectModeFixed;

  IRECTp1() = default;
  IRECTp1(int v, int m = kRectModeFixed) : value(v), mode(m) {}
};

// A control's layout in base units. Variant 0 uses x, y, w, h; variant 1 the four edges;
// any other variant resolves to the empty rectangle.
struct IRECTResize
{
  IRECTp x, y, w, h;
  IRECTp1 left, top, right, bottom;
  int variant = 0;

  IRECTResize() = default;
  IRECTResize(IRECTp x_, IRECTp y_, IRECTp w_, IRECTp h_) : x(x_), y(y_), w(w_), h(h_), variant(0) {}
  IRECTResize(IRECTp1 l, IRECTp1 t, IRECTp1 r, IRECTp1 b) : left(l), top(t), right(r), bottom(b), variant(1) {}
};

// Reference size and scale from which a layout resolves into pixels.
class IResize
{
public:
  int mRefWidth = 100;
  int mRefHeight = 100;
  double mScaleX = 1.0;
  double mScaleY = 1.0;

  virtual void SetScale(double scaleX, double scaleY)
  {
    mScaleX = scaleX;
    mScaleY = scaleY;
  }
  virtual ~IResize() = default;

  // Resolves one coordinate; the sum is formed in integers and truncated after scaling.
  int ResolveX(int value, int mode) const;
  int ResolveY(int value, int mode) const;
};

class IControl : public IResize
{
public:
  struct AuxParam
  {
    double mValue;
    int mParamIdx;
  };

  IControl(IPlugBase* plug, int paramIdx, IChannelBlend blend, IRECTResize layout);
  ~IControl() override = default;

  virtual void OnMouseDown(int x, int y, IMouseMod* mod);
  virtual void OnMouseUp(int x, int y, IMouseMod* mod);
  virtual void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod);
  virtual void OnMouseDblClick(int x, int y, IMouseMod* mod);
  virtual void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
  virtual bool OnKeyDown(int x, int y, int key);
  virtual void OnMouseOver(int x, int y, IMouseMod* mod);
  virtual void OnMouseOut();
  virtual void OnDrop(const char* path);
  virtual bool Draw(IGraphics* graphics) = 0;
  virtual void SetValueFromPlug(double value);
  virtual double GetValue();
  virtual void SetValueFromUserInput(double value);
  virtual void SetDefaultValue(double value);
  virtual void SetRECT(IRECT rect);
  virtual void TextFromTextEntry(const char* text);
  virtual void Hide(bool hide);
  virtual void SetSkipDraw(bool skip);
  virtual void GrayOut(bool gray);
  virtual void SetDimmed(bool dim);
  virtual bool IsHit(int x, int y);
  virtual void SetDirty(bool pushParamToPlug);
  virtual bool SetClean();
  virtual bool IsDirty();
  virtual void OnGUIIdle();
  virtual void SetAuxParamValueFromPlug(int auxIdx, double value);
  // The area the control's drawing covers: its rectangle, or more where a picture reaches past it
  // (a shadow). A dirty control's redraw covers this area, and its drawing is clipped to it.
  virtual IRECT GetDrawRECT() { return mRECT; }

  // The layout resolved with the current reference size and scale.
  IRECT GetScaledRECT() const;
  // Any layout resolved as the control's own is, in the form its variant names.
  IRECT ScaleLayout(const IRECTResize& layout) const;

  void PromptUserInput();
  void PromptUserInput(IRECT* rect);

  // Position of the aux entry following paramIdx, -1 when there is none.
  int AuxParamIdx(int paramIdx) const;
  void AddAuxParam(int paramIdx);

  // The bound parameter, null when there is none or the index names no parameter.
  IParam* GetParam() const;
  IGraphics* GetGUI() const;

  // Replaces a caption's text; marks it dirty only when the text changed.
  void SetCaptionText(const char* text);
  const std::string& GetCaptionText() const { return mCaption; }

  IRECTResize mLayout;
  bool mScalable = true;
  int mTextEntryLength = 7;
  IText mText;
  IPlugBase* mPlug = nullptr;
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx = -1;
  std::vector<AuxParam> mAuxParams;
  double mValue = 0.0;
  double mDefaultValue = -1.0;
  double mClampLo = 0.0;
  double mClampHi = 1.0;
  bool mDirty = true;
  bool mHidden = false;
  bool mSkipDraw = false;
  bool mGrayed = false;
  bool mRedrawRequested = false;
  bool mNoPrompt = true;
  bool mDblClickAsClick = false;
  bool mMouseOverWhenGrayed = false;
  IChannelBlend mBlend;
  IControl* mValDisplayControl = nullptr;   // not owned
  IControl* mNameDisplayControl = nullptr;  // not owned
  WDL_String mTooltip;

protected:
  // Whether a value the user chose differs from the bound parameter's (from the control's own
  // without one): the control's value can lag behind a host's set until the GUI thread's tick, so
  // only the parameter tells whether the choice changes anything.
  bool DiffersFromParam(double value) const;

  std::string mCaption;  // text shown when this control serves as a value or name caption

private:
  void RefreshCaptions(IParam* param);
};
