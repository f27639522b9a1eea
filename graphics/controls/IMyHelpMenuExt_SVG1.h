#pragma once
// An invisible click area over the header's logo and title that opens the help menu: the About
// box, the manual and the version page in the system browser, and the switches for the tooltips
// and the true-peak measurement.

#include "graphics/IControl.h"
#include "graphics/IPopupMenu.h"
#include "platform/wdl/WDL_String.h"

// The About box's text, one line per item, each ended by a line break: maker, plug-in name,
// version, the given build date, API and architecture, host, connected and available channels,
// latency.
WDL_String AboutText(IPlugBase* plug, const char* buildDate);

class IMyHelpMenuExt_SVG1 : public IControl
{
public:
  // Positions of the menu's items.
  enum EMenuItem {
    kItemInfo = 0,
    kItemAbout = 2,
    kItemManual = 3,
    kItemVersion = 4,
    kItemTooltips = 6,
    kItemTruePeak = 8,
  };

  IMyHelpMenuExt_SVG1(IPlugBase* plug, const char* manualURL, const char* versionURL, int tooltipsParam,
                      int truePeakParam, IRECTResize layout);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  // Rebuilds the menu from the current values, shows it and carries out the choice.
  void ShowHelpMenu();

  IPopupMenu mMenu;
  WDL_String mManualURL;
  WDL_String mVersionURL;
  int mTooltipsParam;  // 0 leaves "Enable Tooltips" without action
  int mTruePeakParam;  // 0 leaves "Enable TruePeak" without action

private:
  void BuildMenu();
  bool IsSwitchedOn(int paramIdx) const;
  // Flips a switch parameter between 0 and 1 as a user change the host hears of: gesture begin,
  // the new value, gesture end.
  void Toggle(int paramIdx);
};
