#include "product/Brelvo.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "product/MeterReadings.h"

#include <algorithm>
#include <cmath>
#include <string>

void Brelvo::OnParamChange(int index)
{
  WDL_MutexLock lock(&mMutex);
  if (mInParamChange) return;  // a nested call from a control the handler itself updates
  mInParamChange = true;
  HandleParamChange(index);
  mInParamChange = false;
}

void Brelvo::ResetMeasurement()
{
  if (mRMSMeter) mRMSMeter->Reset();
  if (mLoudnessMeter) mLoudnessMeter->Reset();
  if (mDialogMeter) mDialogMeter->Reset();
  mMetersDue.store(true, std::memory_order_relaxed);
  mReadoutsDue.store(true, std::memory_order_relaxed);
}

void Brelvo::Reconfigure()
{
  if (mRMSMeter) {
    mRMSMeter->SetWindowLength(mRMSWindowMs);
    mRMSMeter->SetMeterMode(mRMSMeterMode);
  }
  if (mDialogMeter) mDialogMeter->Init(mSampleRate, mDialSWindowMs);
  for (WeightingFilter& filter : mWeightingFilters) filter.Design(mRMSWeighting, mSampleRate);
  mMetersDue.store(true, std::memory_order_relaxed);
  mReadoutsDue.store(true, std::memory_order_relaxed);
}

namespace {

// Stores a mirror's new value; true when it changed.
template <class T>
bool StoreChanged(T& mirror, T value)
{
  if (mirror == value) return false;
  mirror = value;
  return true;
}

}  // namespace

void Brelvo::HandleParamChange(int index)
{
  if (index >= 0 && index < kNumParams) {
    ReactToParam(index);
  } else {
    RunCommand(index);
  }
}

void Brelvo::ReactToParam(int index)
{
  const IParam* param = GetParam(index);
  const double value = param->Value();
  const int whole = param->Int();
  switch (index) {
  case kGUIScale: ChangeGUIScale(value); break;
  case kType:
  case kRMSChannelConfig:
  case kEBUChannelConfig:
  case kDialChannelConfig: ChangeRouting(index, whole); break;
  case kSync: mSync = whole; break;
  case kWriteAutomationData: StoreChanged(mWriteAutomation, whole); break;
  case kRMSGain:
  case kEBUGain:
  case kDialGain: ChangeGain(index, value); break;
  case kRMSRefLevel: mRMSRefLevel = value; break;
  case kEBURefLevel: mEBURefLevel = value; break;
  case kDialRefLevel: mDialRefLevel = value; break;
  case kRMSOffset:
  case kEBUOffset:
  case kDialOffset: ChangeOffset(index, whole); break;
  case kRMSMeterMode:
  case kRMSWindow:
  case kRMSWeighting:
  case kDialSWindow: ChangeMeterSetting(index, value, whole); break;
  case kReset:
    if (whole == 1) ResetMeasurement();
    break;
  case kToggleTooltips: ChangeTooltips(whole); break;
  case kEnableTruePeak:
    mTruePeak = whole;
    UpdateModeDisplay();
    break;
  default:  // "GUI Layout" and the output parameters
    break;
  }
}

void Brelvo::ChangeGUIScale(double scale)
{
  if (!StoreChanged(mGUIScale, scale)) return;
  mGUIScaleX = mGUIScaleY = mGUIScale;
  mResizePending.store(true);
}

// The mode or the channel configuration of a mode: the meters start again and the display follows.
void Brelvo::ChangeRouting(int index, int whole)
{
  int& mirror = index == kType               ? mType
                : index == kRMSChannelConfig ? mRMSChannelConfig
                : index == kEBUChannelConfig ? mEBUChannelConfig
                                             : mDialChannelConfig;
  if (!StoreChanged(mirror, whole)) return;
  ResetMeasurement();
  UpdateModeDisplay();
}

void Brelvo::ChangeGain(int index, double gain)
{
  double& mirror = index == kRMSGain ? mRMSGain : index == kEBUGain ? mEBUGain : mDialGain;
  if (StoreChanged(mirror, gain)) ResetMeasurement();
}

void Brelvo::ChangeOffset(int index, int whole)
{
  int& mirror = index == kRMSOffset ? mRMSOffset : index == kEBUOffset ? mEBUOffset : mDialOffset;
  if (StoreChanged(mirror, whole)) UpdateModeDisplay();
}

// The RMS meter mode, the RMS window, the weighting and the dialogue short-term window: the meters
// are configured again and start again.
void Brelvo::ChangeMeterSetting(int index, double value, int whole)
{
  bool changed = false;
  switch (index) {
  case kRMSMeterMode: changed = StoreChanged(mRMSMeterMode, whole); break;
  case kRMSWindow: changed = StoreChanged(mRMSWindowMs, value); break;
  case kRMSWeighting: changed = StoreChanged(mRMSWeighting, whole); break;
  case kDialSWindow:
    changed = StoreChanged(mDialSWindowMs, std::isfinite(value) ? std::trunc(value) : mDialSWindowMs);
    break;
  default: return;
  }
  if (!changed) return;
  Reconfigure();
  ResetMeasurement();
  if (index == kRMSMeterMode) UpdateModeDisplay();
}

void Brelvo::ChangeTooltips(int whole)
{
  mTooltips = whole;
  if (OnGUIThread()) {
    ApplyTooltips();
  } else {
    mTooltipsDue.store(true);
  }
}

void Brelvo::RunCommand(int command)
{
  switch (command) {
  case kCmdMatchRMSIntegrated:
  case kCmdMatchRMSMomentaryMax:
  case kCmdMatchRMSPeak:
  case kCmdMatchRMSTruePeak:
  case kCmdMatchEBUIntegrated:
  case kCmdMatchEBUShortTermMax:
  case kCmdMatchEBUMomentaryMax:
  case kCmdMatchEBUTruePeak:
  case kCmdMatchDialIntegrated:
  case kCmdMatchDialShortTermMax:
  case kCmdMatchDialMomentaryMax:
  case kCmdMatchDialTruePeak:
    if (MouseButtonDown()) MatchGainToReference(command);
    break;
  case kCmdResetScaleCtrlClick:
    if (MouseButtonDown() && MouseControlWithoutShift()) SetGUIScale(1.0);
    break;
  case kCmdResizeDrag: {
    double dx = 0.0, dy = 0.0;
    if (LastResizeDrag(&dx, &dy)) ApplyResizeDrag(dx, dy);
    break;
  }
  case kCmdResetScale: SetGUIScale(1.0); break;
  case kCmdSaveDefaultPreset: SaveAsDefault(); break;
  default: break;
  }
}

// "Save as Default" comes from the preset browser on the GUI thread; a file that could not be
// written is said to the user there, as a failed "Save Preset..." is. The box waits until this
// handler has returned: it runs under the plug-in's lock.
void Brelvo::SaveAsDefault()
{
  if (SaveDefaultPreset(IPlugPathes::mPresetFolder) || !mGraphics) return;
  std::string text("The default preset could not be saved:\n");
  if (IPlugPathes::mPresetFolder.GetLength())
    text += DefaultPresetPath(IPlugPathes::mPresetFolder).Get();
  else
    text += "there is no user data folder.";
  IGraphics* graphics = Graphics();
  graphics->ShowModalLater(
      [graphics, text] { graphics->ShowMessageBox(text.c_str(), "Preset", IGraphics::kMessageBoxOK); });
}

void Brelvo::MatchGainToReference(int command)
{
  if (!mRMSMeter || !mLoudnessMeter || !mDialogMeter) return;

  MatchLevel level;
  int gainIndex;
  double reference;
  if (command <= kCmdMatchRMSTruePeak) {
    level = MatchLevelOf(*mRMSMeter, command);
    gainIndex = kRMSGain;
    reference = mRMSRefLevel;
  } else if (command <= kCmdMatchEBUTruePeak) {
    level = MatchLevelOf(*mLoudnessMeter, command);
    gainIndex = kEBUGain;
    reference = mEBURefLevel;
  } else {
    level = MatchLevelOf(*mDialogMeter, command);
    gainIndex = kDialGain;
    reference = mDialRefLevel;
  }
  if (!level.valid) return;

  // The level was measured with the gain the member holds.
  const double ungained = level.db - ParamMirror(gainIndex);
  const double gain = std::clamp(reference - ungained, -60.0, 60.0);
  // Sets the parameter and informs the host; the nested OnParamChange returns at the guard, so the
  // member follows the parameter here. The gain's controls take the value and pass it on; an editor
  // without them (or no editor) has the parameter set directly.
  const IParam* param = GetParam(gainIndex);
  bool hasControl = false;
  for (int i = 0; mGraphics && i < Graphics()->GetNControls() && !hasControl; ++i)
    hasControl = Graphics()->GetControl(i)->mParamIdx == gainIndex;
  if (hasControl) {
    Graphics()->SetParameterFromGUI(gainIndex, false, gain);
  } else {
    SetParameterFromGUI(gainIndex, param->ToNormalized(gain));
  }
  ChangeGain(gainIndex, param->Value());
  ResetMeasurement();
}

void Brelvo::SetGUIScale(double scale)
{
  mGUIScale = mGUIScaleX = mGUIScaleY = scale;
  SetParameterFromGUI1(kGUIScale, false, scale);
  mResizePending.store(true);
}

void Brelvo::ApplyResizeDrag(double dx, double dy)
{
  if (dx == 0.0 && dy == 0.0) return;
  int width, height;
  ScaledWindowSize(&width, &height);
  const double scale = std::sqrt((dx / double(width) + 1.0) * (dy / double(height) + 1.0)) * mGUIScale;
  // A drag past the window's own size gives the root of a negative product: keep the scale then.
  if (!std::isfinite(scale)) return;
  SetGUIScale(std::clamp(scale, 0.5, 3.0));
}
