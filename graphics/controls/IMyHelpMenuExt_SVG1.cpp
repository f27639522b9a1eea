/*
 * Opens the help menu on a click and carries out the chosen item. AboutText gathers the plug-in's
 * details for a message box, two items open URLs, and two items flip switch parameters through
 * Toggle. The menu is rebuilt on every click, so its check marks show the parameters' current
 * values. The positions in EMenuItem must match the order in which BuildMenu adds items,
 * separators included. After the menu returns, the editor's alive flag decides whether this
 * control may still be touched.
 */
#include "graphics/controls/IMyHelpMenuExt_SVG1.h"

#include <memory>

#include "graphics/IGraphics.h"
#include "plug/IPlugBase.h"

namespace {

// The compiler's date for this file, shown as the About box's build date.
constexpr const char* kBuildDate = __DATE__;

int CountConnectedInputs(IPlugBase* plug)
{
  // Counts only the channels currently connected; the About box shows these beside the totals.
  int connected = 0;
  for (int i = 0; i < plug->NInChannels(); ++i)
    if (plug->IsInChannelConnected(i)) ++connected;
  return connected;
}

int CountConnectedOutputs(IPlugBase* plug)
{
  int connected = 0;
  for (int i = 0; i < plug->NOutChannels(); ++i)
    if (plug->IsOutChannelConnected(i)) ++connected;
  return connected;
}

}  // namespace

WDL_String AboutText(IPlugBase* plug, const char* buildDate)
{
  int inputs, outputs;
  {
    // The audio thread sets the channels' connections for each block, under the plug-in's lock.
    WDL_MutexLock lock(&plug->mMutex);
    inputs = CountConnectedInputs(plug);
    outputs = CountConnectedOutputs(plug);
  }
  const int version = plug->GetEffectVersion();
  WDL_String text;
  text.AppendFormatted(0, "Manufacturer: %s\n", plug->GetMfrName());
  text.AppendFormatted(0, "Plugin name: %s\n", plug->GetEffectName());
  // The version is packed with the major number in the upper 16 bits and the minor and patch
  // numbers in one byte each, so 0x010203 shows as 1.2.3.
  text.AppendFormatted(0, "Version: %d.%d.%d\n", (version >> 16) & 0xFFFF, (version >> 8) & 0xFF, version & 0xFF);
  text.AppendFormatted(0, "Build date: %s\n", buildDate);
  text.AppendFormatted(0, "Format: %s %s\n", plug->GetAPIString(), plug->GetArchString());
  text.AppendFormatted(0, "Host: %s\n", plug->GetHostName());
  // Connected counts come first, then the totals: 1 of 2 inputs and 2 of 2 outputs connected read
  // "1-2 (2-2)".
  text.AppendFormatted(0, "Channels: %d-%d (%d-%d)\n", inputs, outputs, plug->NInChannels(), plug->NOutChannels());
  // A latency of 64 samples reads "Plugin delay: 64 smp".
  text.AppendFormatted(0, "Plugin delay: %d%ssmp\n", plug->GetLatency(), " ");
  return text;
}

IMyHelpMenuExt_SVG1::IMyHelpMenuExt_SVG1(IPlugBase* plug, const char* manualURL, const char* versionURL,
                                         int tooltipsParam, int truePeakParam, IRECTResize layout)
    : IControl(plug, -1, IChannelBlend(), layout), mTooltipsParam(tooltipsParam), mTruePeakParam(truePeakParam)
{
  mManualURL.Set(manualURL ? manualURL : "");
  mVersionURL.Set(versionURL ? versionURL : "");
}

void IMyHelpMenuExt_SVG1::OnMouseDown(int, int, IMouseMod*)
{
  IGraphics* graphics = GetGUI();
  if (!graphics) return;
  // The flag is held before the menu opens, so it can be read even after the control is destroyed.
  const std::shared_ptr<const bool> alive = graphics->AliveFlag();
  ShowHelpMenu();
  // The host may have destroyed the plug-in, and this control with it, while the menu or the About
  // box was open.
  if (*alive) graphics->mMouseDown = false;
}

void IMyHelpMenuExt_SVG1::OnMouseDblClick(int, int, IMouseMod*) {}

bool IMyHelpMenuExt_SVG1::Draw(IGraphics*)
{
  return true;
}

bool IMyHelpMenuExt_SVG1::IsSwitchedOn(int paramIdx) const
{
  const IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  // A switch is on only when its value truncates to exactly 1; a missing parameter counts as off.
  return param && int(param->Value()) == 1;
}

void IMyHelpMenuExt_SVG1::BuildMenu()
{
  // Resetting the chosen index too keeps a choice from an earlier showing from being acted on.
  mMenu.mMenuItems.Empty(true);
  mMenu.SetChosenItemIdx(-1);
  const int checked = IPopupMenuItem::kItemChecked;
  // Positions: title 0, separator 1, About 2, Manual 3, Version 4, separator 5, Tooltips 6,
  // separator 7, TruePeak 8, as EMenuItem lists them.
  mMenu.AddItem("Info", -1, IPopupMenuItem::kItemTitle);
  mMenu.AddSeparator();
  mMenu.AddItem("About ...");
  mMenu.AddItem("Open Manual ...");
  mMenu.AddItem("Check Version ...");
  mMenu.AddSeparator();
  mMenu.AddItem("Enable Tooltips", -1, IsSwitchedOn(mTooltipsParam) ? checked : 0);
  mMenu.AddSeparator();
  mMenu.AddItem("Enable TruePeak", -1, IsSwitchedOn(mTruePeakParam) ? checked : 0);
}

void IMyHelpMenuExt_SVG1::ShowHelpMenu()
{
  IGraphics* graphics = GetGUI();
  if (!mPlug || !graphics) return;
  BuildMenu();
  // An item is acted on only when the call hands back mMenu itself.
  if (graphics->CreateIPopupMenu(&mMenu, &mRECT) != &mMenu) return;
  switch (mMenu.GetChosenItemIdx()) {
  case kItemAbout:
    graphics->ShowMessageBox(AboutText(mPlug, kBuildDate).Get(), "About", IGraphics::kMessageBoxOK);
    break;
  case kItemManual: graphics->OpenURL(mManualURL.Get()); break;
  case kItemVersion: graphics->OpenURL(mVersionURL.Get()); break;
  case kItemTooltips: Toggle(mTooltipsParam); break;
  case kItemTruePeak: Toggle(mTruePeakParam); break;
  default: break;
  }
}

void IMyHelpMenuExt_SVG1::Toggle(int paramIdx)
{
  // Index 0 means no switch, and the index must name an existing parameter.
  if (paramIdx == 0 || !mPlug->GetParam(paramIdx)) return;
  // The opposite of the current state, as a normalized 0 or 1.
  const double normalized = IsSwitchedOn(paramIdx) ? 0.0 : 1.0;
  mPlug->BeginInformHostOfParamChange(paramIdx);
  mPlug->SetParameterFromGUI(paramIdx, normalized);  // sets it, tells the host, lets the plug-in react
  mPlug->EndInformHostOfParamChange(paramIdx);
}
