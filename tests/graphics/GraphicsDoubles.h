#pragma once
// Test doubles for the GUI tests: a plug-in that records the host calls, a GUI object whose
// window-system half records calls and answers as scripted, a host view with a scripted
// answer to parameter clicks, and simple controls.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/IPopupMenu.h"
#include "platform/lice/lice.h"
#include "plug/IParam.h"
#include "plug/IPlugBase.h"
#include "tests/support/NullWindowGraphics.h"

// A plug-in of nParams gain parameters that records the calls its GUI makes toward the host
// (touch, set, release, resize) and the hooks the GUI runs.
class HostCallRecordingPlug : public IPlugBase
{
public:
  explicit HostCallRecordingPlug(int nParams = 4)
      : IPlugBase(nParams, "1-1", 1, "Test", "Test", "Test", 0x10000, 1, 1, 0, false, false, false, kAPIAAX)
  {
    for (int i = 0; i < nParams; ++i) GetParam(i)->InitDouble("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
  }

  // Replaces parameter idx by an uninitialised one (a parameter takes its kind from its first Init).
  IParam* FreshParam(int idx)
  {
    IParam* fresh = new IParam;
    delete mParams.Get(idx);
    mParams.Set(idx, fresh);
    return fresh;
  }

  void BeginInformHostOfParamChange(int paramIdx) override { events.push_back("touch " + std::to_string(paramIdx)); }
  void InformHostOfParamChange(int paramIdx, double) override { events.push_back("set " + std::to_string(paramIdx)); }
  void EndInformHostOfParamChange(int paramIdx) override { events.push_back("release " + std::to_string(paramIdx)); }
  void InformHostOfProgramChange() override {}
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int* numerator, int* denominator) override { *numerator = *denominator = 4; }
  void GetTime(ITimeInfo*) override {}
  bool ResizeGraphics(int w, int h, int keepControls) override
  {
    events.push_back("resize " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(keepControls));
    return true;
  }
  bool SendMidiMsg(IMidiMsg*) override { return false; }
  void OnGUITimer() override { ++guiTimerCalls; }
  void OnIdleThreadTick() override { ++idleTicks; }
  void OnParamChange(int paramIdx) override { changed.push_back(paramIdx); }

  std::vector<std::string> events;
  std::vector<int> changed;
  int guiTimerCalls = 0;
  std::atomic<int> idleTicks{0};
};

class TestGraphics : public NullWindowGraphics
{
public:
  TestGraphics(IPlugBase* plug, int w = 100, int h = 100, int fps = 30) : NullWindowGraphics(plug, w, h, fps) {}

  bool DrawScreen(IRECT* rect) override
  {
    screenCopies.push_back(*rect);
    return true;
  }
  int ShowMessageBox(const char*, const char*, int) override { return 1; }
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) override
  {
    ReleaseMouseCapture();
    shownMenuTexts.clear();
    shownMenuChecked.clear();
    for (int i = 0; i < menu->GetNItems(); ++i) {
      shownMenuTexts.push_back(menu->GetItemText(i));
      shownMenuChecked.push_back(menu->GetItem(i)->GetChecked());
    }
    menuRect = *rect;
    if (whileMenuOpen) {
      // The hook may delete this object (the host destroys the plug-in): nothing of it is touched.
      const std::function<void()> hook = whileMenuOpen;
      hook();
      return nullptr;
    }
    if (menuAnswer < 0) return nullptr;
    menu->SetChosenItemIdx(menuAnswer);
    return menu;
  }
  void CreateTextEntry(IControl* control, IText*, IRECT* rect, const char* str, IParam*) override
  {
    textEntryControl = control;
    textEntryRect = *rect;
    textEntryText = str;
  }
  bool OpenURL(const char*) override { return true; }

  std::vector<IRECT> screenCopies;
  int menuAnswer = -1;
  // Runs while a menu is open, which is then dismissed.
  std::function<void()> whileMenuOpen;
  std::vector<std::string> shownMenuTexts;
  std::vector<bool> shownMenuChecked;
  IRECT menuRect;
  IControl* textEntryControl = nullptr;
  IRECT textEntryRect;
  std::string textEntryText;
};

// The host's view around the editor: records parameter clicks ("parameter ID:modifier mask")
// and takes them when told to.
class TestViewContainer : public IPlugViewHost
{
public:
  void SetViewSize(int, int) override {}
  bool HandleParameterMouseDown(int paramIdx, unsigned modifiers) override
  {
    clicks.push_back(std::to_string(paramIdx + 1) + ":" + std::to_string(modifiers));
    return takes;
  }

  bool takes = false;
  std::vector<std::string> clicks;
};

// A control that fills its rectangle with one colour (or does nothing but count) and records
// what reaches it.
class FillControl : public IControl
{
public:
  FillControl(IPlugBase* plug, IRECT r, IColor color = IColor(255, 128, 128, 128), int paramIdx = -1)
      : IControl(plug, paramIdx, IChannelBlend(), IRECTResize(IRECTp(r.L), IRECTp(r.T), IRECTp(r.W()), IRECTp(r.H()))),
        mColor(color)
  {}

  FillControl(IPlugBase* plug, IRECTResize layout, int paramIdx = -1)
      : IControl(plug, paramIdx, IChannelBlend(), layout), mColor(255, 128, 128, 128)
  {}

  bool Draw(IGraphics* graphics) override
  {
    ++draws;
    IColor color = mColor;
    color.A = (int)(color.A * mBlend.mWeight);
    return graphics->FillIRect(&color, &mRECT, &mBlend);
  }
  void OnMouseDown(int x, int y, IMouseMod* mod) override
  {
    log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    IControl::OnMouseDown(x, y, mod);
  }
  void OnMouseUp(int x, int y, IMouseMod*) override
  {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod*) override
  {
    log.push_back("drag " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dX) + "," +
                  std::to_string(dY));
  }
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override
  {
    log.push_back("dbl");
    IControl::OnMouseDblClick(x, y, mod);
  }
  void OnMouseWheel(int, int, IMouseMod* mod, int d) override
  {
    log.push_back("wheel " + std::to_string(d) + (mod->W ? " W" : ""));
  }
  void OnMouseOver(int, int, IMouseMod*) override { log.push_back("over"); }
  void OnMouseOut() override { log.push_back("out"); }
  void OnGUIIdle() override { ++idles; }

  IColor mColor;
  int draws = 0;
  int idles = 0;
  std::vector<std::string> log;
};

// A plug-in with an attached GUI object; the plug-in deletes the GUI object.
struct GuiFixture
{
  explicit GuiFixture(int w = 100, int h = 100, int nParams = 4)
  {
    plug = new HostCallRecordingPlug(nParams);
    graphics = new TestGraphics(plug, w, h);
    plug->AttachGraphics(graphics);
  }
  ~GuiFixture() { delete plug; }
  GuiFixture(const GuiFixture&) = delete;
  GuiFixture& operator=(const GuiFixture&) = delete;

  FillControl* Add(IRECT r, IColor color = IColor(255, 128, 128, 128), int paramIdx = -1)
  {
    FillControl* control = new FillControl(plug, r, color, paramIdx);
    graphics->AttachControl(control);
    return control;
  }

  HostCallRecordingPlug* plug;
  TestGraphics* graphics;
};
