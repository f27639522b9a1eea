#pragma once
// The GUI object of one plug-in instance: owns the controls and the back buffer, runs the redraw
// side of the frame loop, routes input events and offers the drawing primitives. The window-system
// half is supplied by a subclass through the pure virtual operations. The plug-in framework and
// its host binding reach it only through IPlugGUI.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "graphics/IGraphicsStructs.h"
#include "graphics/ShapeRenderCache.h"
#include "platform/wdl/WDL_PtrList.h"
#include "plug/IPlugGUI.h"

class IControl;
class IParam;
class IPlugBase;
class IPopupMenu;
class LICE_SysBitmap;
class WDL_String;

// Parses typed numbers; a 'k' (or 'K') stands for the decimal point of a value in thousands.
double ParseNumber(const char* text);

class IGraphics : public IPlugGUI
{
public:
  IGraphics(IPlugBase* plug, int width, int height, int fps = 0);
  ~IGraphics() override;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- Platform half ----
  virtual bool DrawScreen(IRECT* rect) = 0;
  virtual bool MeasureIText(IText* text, const char* str, IRECT* rect);
  virtual void ForceEndUserEdit() = 0;
  virtual void Resize(int w, int h, int keepControls);
  virtual void ResetGraphics();
  virtual bool WindowIsOpen();
  virtual const char* GetGUIAPI();
  // A modal box with the text; type is the button set (kMessageBoxOK: "OK" alone). Returns the
  // button pressed, 0 when no box could be shown.
  virtual int ShowMessageBox(const char* text, const char* caption, int type) = 0;
  static constexpr int kMessageBoxOK = 0;
  // Shows the menu; returns the menu (or submenu) holding the chosen item, null when dismissed.
  virtual IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) = 0;
  virtual void CreateTextEntry(IControl* control, IText* text, IRECT* rect, const char* str, IParam* param) = 0;
  virtual void HostPath(WDL_String* path) = 0;
  virtual void PluginPath(WDL_String* path) = 0;
  virtual void DesktopPath(WDL_String* path) = 0;
  virtual void AppSupportPath(WDL_String* path, bool isSystem = false) = 0;
  virtual void PromptForFile(WDL_String* file, int action = 0, WDL_String* dir = nullptr,
                             const char* extensions = "") = 0;
  virtual bool PromptForColor(IColor* color, const char* prompt = "") = 0;
  // True while this object lives. A box or a menu runs a nested main loop, in which the host may
  // destroy the plug-in and with it this object and its controls: a caller keeps the flag to know,
  // once the box returns, whether it may still touch them.
  std::shared_ptr<const bool> AliveFlag() const { return mAlive; }
  virtual bool OpenURL(const char* url) = 0;
  void* OpenWindow(void* parentView) override = 0;
  virtual void* OpenWindow(void* window, void* control);
  virtual void AttachSubWindow(void* hostWindow);
  virtual void RemoveSubWindow();
  void CloseWindow() override = 0;
  virtual void* GetWindow() = 0;
  virtual bool GetTextFromClipboard(WDL_String* str) = 0;
  virtual void UpdateFPS(int fps) = 0;
  virtual void SetCursor(int cursor) = 0;
  virtual void SetWindowTransparency(int alpha) = 0;
  virtual void HideMouseCursor();
  virtual void ShowMouseCursor();
  virtual void UpdateTooltips() = 0;
  virtual LICE_IBitmap* OSLoadBitmap(int id, const char* name) = 0;

  // ---- Controls and the frame loop ----
  virtual int AttachControl(IControl* control);
  virtual IControl* GetControl(int idx) const;
  virtual int GetNControls() const { return mControls.GetSize(); }
  void PrepDraw() override;
  virtual void ScaleControls(int refWidth, int refHeight, double scaleX, double scaleY);
  // The controls of the parameter show its value as the parameter holds it now (stepped), not the
  // value given, so that whichever write came last, the host's or the user's, is what they show.
  // The controls belong to the GUI thread: from any other thread (a host's parameter change) they
  // take it at the GUI thread's next tick.
  void SetParameterFromPlug(int paramIdx, double value, bool normalized) override;
  virtual void SetControlFromPlug(int controlIdx, double normalized);
  virtual void SetParameterFromGUI(int paramIdx, bool normalized, double value);
  virtual void OnGUITimerTick();
  // Whether the calling thread is the GUI thread: the one that opened the editor or ran the GUI
  // timer last (before either, the constructing one).
  bool OnGUIThread() const;
  virtual bool IsDirty(IRECT* rect);
  // The areas found dirty by the last IsDirty, overlapping ones merged. A platform half redraws
  // them one by one rather than their union: bars on one side and readouts on the other would
  // otherwise redraw most of the window.
  const std::vector<IRECT>& DirtyAreas() const { return mDirtyAreas; }
  virtual bool Draw(IRECT* rect);

  // ---- Drawing primitives (into the back buffer) ----
  virtual bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, IChannelBlend* blend);
  virtual bool DrawBitmapFrame(IBitmap* bitmap, IRECT* dest, int frame, IChannelBlend* blend);
  virtual bool FillIRect(IColor* color, IRECT* rect, IChannelBlend* blend);
  virtual bool DrawIText(IText* text, const char* str, IRECT* rect, bool measure = false);
  virtual LICE_IFont* CacheFont(IText* text);

  // ---- Events, prompts ----
  virtual void OnMouseDown(int x, int y, IMouseMod* mod);
  virtual void OnMouseUp(int x, int y, IMouseMod* mod);
  virtual void OnMouseDrag(int x, int y, IMouseMod* mod);
  virtual bool OnMouseDblClick(int x, int y, IMouseMod* mod);
  virtual void OnMouseWheel(int x, int y, IMouseMod* mod, int delta);
  virtual bool OnMouseOver(int x, int y, IMouseMod* mod);
  virtual bool OnKeyDown(int x, int y, int key);
  virtual void OnDrop(const char* path, int x, int y);
  virtual void ReleaseMouseCapture();
  // Ends whatever the mouse is doing when the editor closes mid-gesture: no control keeps the
  // capture, and the host sees the end of a parameter gesture it saw begin.
  void EndMouseGesture();
  // The mouse-up of a click went elsewhere: the platform's popup menu that the click opened
  // swallowed it, or another window took the pointer or the focus while the button was held. The
  // click's control gets a mouse-up in its place once the click has been handled, so the host's
  // gesture ends after the choice a menu made; outside a click, at once.
  void MouseUpSwallowed(int x, int y);
  // Runs show (a message box, a file chooser) on the GUI thread once the handler that asks for it
  // has returned: right after the click being handled, else at the timer's next tick. A handler
  // under the plug-in's lock asks for its boxes this way, so that the audio thread and the host's
  // sets, which wait for that lock, never wait for a person. Boxes not yet shown when this object
  // goes (with its plug-in) are dropped.
  void ShowModalLater(std::function<void()> show);
  virtual void PromptUserInput(IControl* control, IParam* param, IRECT* rect);
  virtual void SetFromStringAfterPrompt(IControl* control, IParam* param, const char* text);

  // ---- Idle thread ----
  virtual bool StartIdleThread();
  virtual void StopIdleThread();
  // Lets the idle thread call the plug-in's hook; the plug-in switches it on once it is fully
  // built and off before it starts tearing itself down.
  virtual void SetIdleHookEnabled(bool enabled);

  // ---- Accessors ----
  virtual IPlugBase* GetPlug() const { return mPlug; }
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  virtual int FPS() const { return mFPS; }
  virtual LICE_SysBitmap* GetDrawBitmap() const { return mDrawBitmap; }
  // The shapes rendered for this back buffer; emptied with each new back buffer.
  ShapeRenderCache& ShapeCache() { return mShapeCache; }
  void SetViewHost(IPlugViewHost* host) override { mViewHost = host; }
  IPlugViewHost* GetViewHost() const override { return mViewHost; }

  // Index of the topmost control that takes the mouse at (x, y), -1 for none.
  int HitTest(int x, int y, bool mouseOver = false) const;

  bool mScaleGuard = false;
  int mFPS = 25;
  WDL_PtrList<IControl> mControls;  // owned; index 0 is the background
  IPlugBase* mPlug = nullptr;
  IRECT mDrawRECT;
  std::vector<IRECT> mDirtyAreas;
  bool mCursorHidden = false;
  int mHiddenCursorX = -1, mHiddenCursorY = -1;
  LICE_SysBitmap* mDrawBitmap = nullptr;  // owned
  IPlugViewHost* mViewHost = nullptr;     // the host's view around the editor, not owned
  int mWidth = 0, mHeight = 0;
  int mIdleTicks = 0;
  int mMouseCapture = -1;
  int mMouseOver = -1;
  int mMouseX = 0, mMouseY = 0;
  bool mHandleMouseOver = false;
  bool mStrict = true;
  bool mShowTooltips = false;
  bool mHandleDrop = false;
  IControl* mKeyCatcher = nullptr;  // owned
  IControl* mKeyFocus = nullptr;
  bool mMouseDown = false;
  IMouseMod mMouseMod;

  std::thread mIdleThread;
  std::atomic<bool> mIdleRunning{false};
  bool mIdleStopSignalled = false;
  std::mutex mIdleMutex;
  std::condition_variable mIdleCond;

protected:
  void DeleteControls();
  // Cleared by the destructor: a nested loop (a box) that outlived the object must not touch it.
  const std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
  // Makes the calling thread the GUI thread (the editor opens, the timer ticks) and shows the
  // parameter values other threads set meanwhile.
  void EnterGUIThread();

private:
  void IdleLoop();
  // Hands a click (or a double click) to the control, then the mouse-up a menu swallowed in it.
  void DispatchClick(IControl* control, int x, int y, bool doubleClick);
  // Converts a real value of the parameter to its normalised form; false when there is no such
  // parameter.
  bool NormalizeParamValue(int paramIdx, bool normalized, double& value) const;
  // Shows the parameter's current value on its controls (GUI thread).
  void ShowParameterValue(int paramIdx);
  // Shows the current values of the parameters other threads set since the last time (GUI thread).
  void ShowDueParameterValues();
  // Runs the boxes asked for since the last time (GUI thread, outside every handler).
  void ShowDueModals();

  // One flag per parameter: another thread set it, and its controls take its value on the GUI
  // thread. The value itself is read from the parameter then, never copied at the set.
  std::vector<std::atomic<bool>> mParameterValueDue;
  std::atomic<std::thread::id> mGUIThread{std::this_thread::get_id()};

  // Parameter whose gesture the host was told of (touch without release yet), -1 for none.
  int mTouchedParam = -1;
  // The host took the last mouse-down: its mouse-up reaches no control.
  bool mHostTookClick = false;
  // Clicks being handled now (a menu runs inside one), and a mouse-up a menu swallowed meanwhile.
  int mClickDepth = 0;
  bool mSwallowedMouseUp = false;
  int mSwallowedX = 0, mSwallowedY = 0;
  std::mutex mModalsMutex;  // guards mModalsDue: a handler may run on a host thread
  std::vector<std::function<void()>> mModalsDue;
  std::mutex mIdleHookMutex;  // held while the hook runs, so disabling it waits for a running tick
  bool mIdleHookEnabled = false;
  ShapeRenderCache mShapeCache;
};
