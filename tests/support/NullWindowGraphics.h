/*
 * Subclasses IGraphics, passing plug, size and frame rate straight to its constructor, and gives
 * each window-system override an empty body. The overrides that return something answer false, 0
 * or null, so a caller sees an absent window, menu, bitmap or clipboard text and never a real one.
 * A double only needs to override the hooks it records or scripts.
 */
#pragma once
// A GUI object whose window-system half does nothing: the base of the tests' GUI doubles, which
// override only the operations they record or script.

#include "graphics/IGraphics.h"

class NullWindowGraphics : public IGraphics
{
public:
  // The frame rate defaults to 30 when a test gives none.
  NullWindowGraphics(IPlugBase* plug, int w, int h, int fps = 30) : IGraphics(plug, w, h, fps) {}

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
  // No native window is made, and GetWindow agrees by also returning null.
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
