#pragma once
// A GUI object that draws nothing and records what the plug-in pushes into it.

#include <vector>

#include "IGraphics.h"

class RecordingGraphics : public IGraphics
{
public:
  explicit RecordingGraphics(IPlugBase* plug) : IGraphics(plug, 10, 10) {}

  struct Push
  {
    int mIdx;
    double mValue;
    bool mNormalized;
  };
  std::vector<Push> mPushes;
  int mPrepared = 0;

  void PrepDraw() override { ++mPrepared; }
  void SetParameterFromPlug(int paramIdx, double value, bool normalized) override
  {
    mPushes.push_back({paramIdx, value, normalized});
  }

  bool DrawScreen(IRECT*) override { return false; }
  void ForceEndUserEdit() override {}
  int ShowMessageBox(const char*, const char*, int) override { return 0; }
  IPopupMenu* CreateIPopupMenu(IPopupMenu*, IRECT*) override { return nullptr; }
  void CreateTextEntry(IControl*, IText*, IRECT*, const char*, IParam*) override {}
  void HostPath(WDL_String*) override {}
  void PluginPath(WDL_String*) override {}
  void DesktopPath(WDL_String*) override {}
  void AppSupportPath(WDL_String*, bool) override {}
  void PromptForFile(WDL_String*, int, WDL_String*, const char*) override {}
  bool PromptForColor(IColor*, const char*) override { return false; }
  bool OpenURL(const char*) override { return false; }
  void* OpenWindow(void*) override { return nullptr; }
  void CloseWindow() override {}
  void* GetWindow() override { return nullptr; }
  bool GetTextFromClipboard(WDL_String*) override { return false; }
  void UpdateFPS(int) override {}
  void SetCursor(int) override {}
  void SetWindowTransparency(int) override {}
  void UpdateTooltips() override {}
  LICE_IBitmap* OSLoadBitmap(int, const char*) override { return nullptr; }
};
