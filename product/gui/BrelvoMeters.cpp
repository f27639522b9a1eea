// The bar meters, peak numbers, over lamps and numeric readouts of the current mode, refreshed
// from the published meter set on the GUI thread.
#include "product/Brelvo.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/IGraphics.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "product/MeterReadings.h"
#include "product/gui/ReadoutText.h"

#include <algorithm>

namespace {

// The text control marks itself dirty only when its text changes, so a steady value costs no
// redraw.
void ReplaceText(IGraphics* graphics, int ctrl, const char* text)
{
  // An index not holding an ISVGTextControl is skipped without effect.
  if (auto* control = dynamic_cast<ISVGTextControl*>(graphics->GetControl(ctrl))) control->SetText(text);
}

}  // namespace

// The readouts of one mode's readings; offsetOn and refLevel are the mode's Offset and RefLevel.
template <class Meter, int Count>
void Brelvo::UpdateReadoutsOf(const Reading<Meter> (&readings)[Count], const Meter& meter, bool offsetOn,
                              double refLevel)
{
  // Readings with no readout (negative index) are skipped; the others are written to their value
  // slot at 2 * readout.
  for (const Reading<Meter>& reading : readings) {
    if (reading.readout < 0) continue;
    const ReadingValue value = ValueOf(reading, meter);
    // Marked invalid unless the reading is valid always or the meter holds a value; FormatReadout
    // receives that flag.
    const bool valid = reading.validity == EReadoutValidity::kAlways || value.held;
    // The offset applies only to relative readings, even when the mode's offset is on.
    SetReadoutText(mReadoutCtrls[2 * reading.readout], offsetOn && reading.relative, valid, reading.decimals,
                   value.value, refLevel, value.floor);
  }
}

template <class Meter>
void Brelvo::UpdateChannelMetersOf(const Meter& meter, int barSlot, int lampSlot)
{
  // Each channel's bar comes from its peak envelope, its number from its peak maximum and its lamp
  // from its over value.
  for (int k = 0; k < kNumMeterChannels; ++k)
    SetChannelMeter(mMeterCtrls[barSlot + k], mMeterCtrls[kPeakTextSlot + k], mMeterCtrls[lampSlot + k],
                    AmplitudeToDb(meter.mPeak[k].mEnvelope), AmplitudeToDb(meter.mPeak[k].mMax), meter.mOver[k].mValue);
}

void Brelvo::SetChannelMeter(int barCtrl, int textCtrl, int lampCtrl, double barDb, double textDb, double lamp)
{
  IGraphics* graphics = Graphics();
  if (!graphics) return;
  // Maps -60 to 12 dB linearly onto 0 to 1: -24 dB gives 36 / 72 = 0.5; at or below -60 the bar is
  // 0, at 12 or above 1.
  const double bar = std::max(barDb, -60.0);
  graphics->SetControlFromPlug(barCtrl, bar < 12.0 ? (bar + 60.0) / 72.0 : 1.0);
  char text[kReadoutTextSize];
  FormatPeakNumber(text, textDb);
  ReplaceText(graphics, textCtrl, text);
  // The lamp is binary: lit only for values above 0.5.
  graphics->SetControlFromPlug(lampCtrl, lamp > 0.5 ? 1.0 : 0.0);
}

void Brelvo::SetReadoutText(int ctrl, bool offsetOn, bool valid, int decimals, double value, double refLevel,
                            double floorValue)
{
  if (!mGraphics) return;
  char text[kReadoutTextSize];
  FormatReadout(text, offsetOn, valid, decimals, value, refLevel, floorValue);
  ReplaceText(Graphics(), ctrl, text);
}

void Brelvo::UpdateChannelMeters()
{
  if (!mGraphics) return;
  // The scope reads the published meter set as the GUI reader; with no set published nothing
  // changes.
  MeterReadScope scope(mMeters, MeterExchange::kReaderGUI);
  const MeterSet* set = scope.Get();
  if (!set) return;
  switch (mType) {
  case kTypeRMS: UpdateChannelMetersOf(*set->mRMS, kLevelBarSlot, kLevelLedSlot); break;
  case kTypeEBU: UpdateChannelMetersOf(*set->mLoudness, kLevelBarSlot, kLevelLedSlot); break;
  case kTypeDIAL: UpdateChannelMetersOf(*set->mDialog, kDialogueBarSlot, kDialogueLedSlot); break;
  default: break;
  }
}

void Brelvo::UpdateReadouts()
{
  if (!mGraphics) return;
  MeterReadScope scope(mMeters, MeterExchange::kReaderGUI);
  const MeterSet* set = scope.Get();
  if (!set) return;
  switch (mType) {
  // Only the current mode's readings are refreshed, and the offset counts as on only when its
  // setting equals 1.
  case kTypeRMS: UpdateReadoutsOf(kRMSReadings, *set->mRMS, mRMSOffset == 1, mRMSRefLevel); break;
  case kTypeEBU: UpdateReadoutsOf(kEBUReadings, *set->mLoudness, mEBUOffset == 1, mEBURefLevel); break;
  case kTypeDIAL: UpdateReadoutsOf(kDialReadings, *set->mDialog, mDialOffset == 1, mDialRefLevel); break;
  default: break;
  }
}
