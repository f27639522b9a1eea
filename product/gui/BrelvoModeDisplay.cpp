// The mode display: one mode's controls shown, the other two hidden, and the texts that follow
// the settings (units, peak-meter caption and unit, channel labels).
#include "product/Brelvo.h"

#include "graphics/IGraphics.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "product/MeterReadings.h"

namespace {

// The settings the display is derived from, read together under the plug-in's mutex.
struct ModeDisplaySettings
{
  int type, rmsMeterMode, rmsOffset, ebuOffset, dialOffset, truePeak, ebuChannelConfig, dialChannelConfig;
};

// Sets the unit of each readout whose reading is relative: it follows the offset setting of its
// mode.
template <class Meter, int Count, class SetText>
void RelativeUnits(const Reading<Meter> (&readings)[Count], const int* readoutCtrls, const char* unit, SetText setText)
{
  for (const Reading<Meter>& reading : readings)
    if (reading.relative && reading.readout >= 0) setText(readoutCtrls[2 * reading.readout + 1], unit);
}

constexpr const char* kRMSChannelLabels[kNumMeterChannels] = {"L", "R", "3", "4", "5", "6"};
// Channel labels of the loudness modes by channel configuration "1.0", "2.0", "4.0", "4.1", "5.1".
constexpr const char* kLoudnessChannelLabels[5][kNumMeterChannels] = {
    {"M", "", "", "", "", ""},         {"L", "R", "", "", "", ""},         {"L", "R", "Ls", "Rs", "", ""},
    {"L", "R", "Ls", "Rs", "LFE", ""}, {"L", "R", "C", "LFE", "Ls", "Rs"},
};

int Clamped(int value, int low, int high)
{
  return value < low ? low : value > high ? high : value;
}

const char* RMSUnit(const ModeDisplaySettings& s)
{
  if (s.rmsOffset == 1) return "dB";
  return s.rmsMeterMode == 1 ? "dBFS" : "dBov";
}

bool Contains(const WDL_TypedBuf<int>& list, int value)
{
  const int* items = list.Get();
  for (int i = 0; i < list.GetSize(); ++i)
    if (items[i] == value) return true;
  return false;
}

// Changes visibility only where it differs, so a repeated display marks nothing.
void SetHidden(IControl* control, bool hidden)
{
  if (control && control->mHidden != hidden) control->Hide(hidden);
}

}  // namespace

void Brelvo::UpdateModeDisplay()
{
  if (!mGraphics) return;
  // The GUI thread changes hands under the plug-in's lock: held from the check to the last change.
  WDL_MutexLock lock(&mMutex);
  if (!OnGUIThread()) {
    mModeDisplayDue.store(true);
    return;
  }
  mModeDisplayDue.store(false);
  ApplyModeDisplay();
}

bool Brelvo::OnGUIThread() const
{
  const IGraphics* graphics = Graphics();
  return !graphics || graphics->OnGUIThread();
}

void Brelvo::ApplyTooltips()
{
  IGraphics* graphics = Graphics();
  if (!graphics) return;
  {
    WDL_MutexLock lock(&mMutex);
    // Mouse-over handling stays on when the tooltips go off.
    graphics->mShowTooltips = mTooltips != 0;
    if (mTooltips != 0) graphics->mHandleMouseOver = true;
  }
  // An open window follows the switch at once.
  graphics->UpdateTooltips();
}

void Brelvo::ApplyDueDisplay()
{
  if (mModeDisplayDue.exchange(false)) ApplyModeDisplay();
  if (mTooltipsDue.exchange(false)) ApplyTooltips();
}

void Brelvo::ApplyModeDisplay()
{
  IGraphics* graphics = Graphics();
  if (!graphics || graphics->GetNControls() == 0) return;

  ModeDisplaySettings s;
  {
    WDL_MutexLock lock(&mMutex);
    s = {Clamped(mType, kTypeRMS, kTypeDIAL),
         mRMSMeterMode,
         mRMSOffset,
         mEBUOffset,
         mDialOffset,
         mTruePeak,
         Clamped(mEBUChannelConfig, 0, 4),
         Clamped(mDialChannelConfig, 0, 4)};
  }

  // Groups: the controls of the other modes hidden (the orange meters belong to two groups and
  // stay when either of their modes is shown), those of the current mode shown.
  const WDL_TypedBuf<int>& shown = mModeGroups[s.type];
  for (int mode = 0; mode < 3; ++mode) {
    if (mode == s.type) continue;
    const int* items = mModeGroups[mode].Get();
    for (int i = 0; i < mModeGroups[mode].GetSize(); ++i)
      if (!Contains(shown, items[i])) SetHidden(graphics->GetControl(items[i]), true);
  }
  for (int i = 0; i < shown.GetSize(); ++i) SetHidden(graphics->GetControl(shown.Get()[i]), false);

  // Texts; each is marked dirty only when it changes.
  auto setText = [graphics](int index, const char* text) {
    if (auto* control = dynamic_cast<ISVGTextControl*>(graphics->GetControl(index))) control->SetText(text);
  };
  RelativeUnits(kRMSReadings, mReadoutCtrls, RMSUnit(s), setText);
  RelativeUnits(kEBUReadings, mReadoutCtrls, s.ebuOffset == 1 ? "LU" : "LUFS", setText);
  RelativeUnits(kDialReadings, mReadoutCtrls, s.dialOffset == 1 ? "LK" : "LKFS", setText);

  const bool truePeak = s.type != kTypeRMS && s.truePeak == 1;
  setText(mReadoutCtrls[kMeterCaptionSlot], truePeak ? "True Peak" : "Peak");
  setText(mReadoutCtrls[kMeterUnitSlot], truePeak ? "dBTP" : "dBFS");

  const char* const* labels = s.type == kTypeRMS   ? kRMSChannelLabels
                              : s.type == kTypeEBU ? kLoudnessChannelLabels[s.ebuChannelConfig]
                                                   : kLoudnessChannelLabels[s.dialChannelConfig];
  for (int k = 0; k < kNumMeterChannels; ++k) setText(mMeterCtrls[kChannelLabelSlot + k], labels[k]);
}
