// The bar meters, peak numbers, over lamps and numeric readouts of the current mode, refreshed
// from the published meter set on the GUI thread.
#include "product/Brelvo.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "product/MeterReadings.h"
#include "product/gui/ReadoutText.h"

#include <algorithm>

namespace {

// The text control marks itself dirty only when its text changes, so a steady value costs no
// redraw.
void ReplaceText(IGraphics* graphics, int ctrl, const char* text)
{
  if (auto* control = dynamic_cast<ISVGTextControl*>(graphics->GetControl(ctrl))) control->SetText(text);
}

bool HoldsBlock(const GatedBlockRing& ring)
{
  return ring.mWrapped != 0 || ring.mWritePos > 0;
}

template <class Meter>
void ChannelMeters(Brelvo* plug, const Meter& meter, int barSlot, int lampSlot)
{
  for (int k = 0; k < kNumMeterChannels; ++k)
    plug->SetChannelMeter(plug->mMeterCtrls[barSlot + k], plug->mMeterCtrls[kPeakTextSlot + k],
                          plug->mMeterCtrls[lampSlot + k], AmplitudeToDb(meter.mPeak[k].mEnvelope),
                          AmplitudeToDb(meter.mPeak[k].mMax), meter.mOver[k].mValue);
}

}  // namespace

void Brelvo::SetChannelMeter(int barCtrl, int textCtrl, int lampCtrl, double barDb, double textDb, double lamp)
{
  IGraphics* graphics = Graphics();
  if (!graphics) return;
  const double bar = std::max(barDb, -60.0);
  graphics->SetControlFromPlug(barCtrl, bar < 12.0 ? (bar + 60.0) / 72.0 : 1.0);
  char text[kReadoutTextSize];
  FormatPeakNumber(text, textDb);
  ReplaceText(graphics, textCtrl, text);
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
  MeterReadScope scope(mMeters, MeterExchange::kReaderGUI);
  const MeterSet* set = scope.Get();
  if (!set) return;
  switch (mType) {
  case kTypeRMS: ChannelMeters(this, *set->mRMS, kOrangeBarSlot, kOrangeLedSlot); break;
  case kTypeEBU: ChannelMeters(this, *set->mLoudness, kOrangeBarSlot, kOrangeLedSlot); break;
  case kTypeDIAL: ChannelMeters(this, *set->mDialog, kCyanBarSlot, kCyanLedSlot); break;
  default: break;
  }
}

void Brelvo::UpdateReadouts()
{
  if (!mGraphics) return;
  MeterReadScope scope(mMeters, MeterExchange::kReaderGUI);
  const MeterSet* set = scope.Get();
  if (!set) return;
  auto readout = [this](int index, bool offsetOn, bool valid, int decimals, double value, double refLevel,
                        double floorValue) {
    SetReadoutText(mReadoutCtrls[2 * index], offsetOn, valid, decimals, value, refLevel, floorValue);
  };

  switch (mType) {
  case kTypeRMS: {
    const RMSMeter& meter = *set->mRMS;
    const bool offsetOn = mRMSOffset == 1;
    const double ref = mRMSRefLevel;
    // The calculation mode's offsets move a measured level and its floor together, so silence
    // reads the same in every mode.
    auto level = [&](int index, bool offsetOn, double db, double offset, double floorValue) {
      const double shift = ModeOffset(db, offset);
      readout(index, offsetOn, true, 1, db + shift, ref, floorValue + shift);
    };
    level(0, offsetOn, RoundedRMSLevelDb(meter.mIntegratedMeanSquare), meter.mLevelOffsetDb, -143.0);
    level(1, offsetOn, RoundedRMSLevelDb(meter.mMeanSquare), meter.mLevelOffsetDb, -143.0);
    level(2, offsetOn, RoundedRMSLevelDb(meter.mMeanSquareMax), meter.mLevelOffsetDb, -144.0);
    level(3, false, RoundedPeakLevelDb(meter.mSamplePeakMax), meter.mPeakOffsetDb, -143.0);
    level(4, false, RoundedPeakLevelDb(meter.GetTruePeakMax()), meter.mPeakOffsetDb, -143.0);
    readout(5, false, true, 1, std::max(0.0, meter.GetCrest()), ref, 0.0);
    break;
  }
  case kTypeEBU: {
    const LoudnessMeter& meter = *set->mLoudness;
    const bool offsetOn = mEBUOffset == 1;
    const double ref = mEBURefLevel;
    readout(6, offsetOn, HoldsBlock(meter.mIntegrated), 1, RoundToTenth(meter.mIntegrated.mLoudness), ref, -70.0);
    readout(7, offsetOn, true, 1, RoundedLoudnessLevel(meter.mShortTerm.mMeanSquare), ref, -70.0);
    readout(8, offsetOn, true, 1, RoundedLoudnessLevel(meter.mShortTerm.mMax), ref, -70.0);
    readout(9, offsetOn, true, 1, RoundedLoudnessLevel(meter.mMomentary.mMeanSquare), ref, -70.0);
    readout(10, offsetOn, true, 1, RoundedLoudnessLevel(meter.mMomentary.mMax), ref, -70.0);
    readout(11, false, true, 1, LoudnessTruePeakMaxDb(meter), ref, -143.0);
    readout(12, false, HoldsBlock(meter.mRange), 1, meter.mRange.mRange, ref, 0.0);
    break;
  }
  case kTypeDIAL: {
    const DialogLoudnessMeter& meter = *set->mDialog;
    const bool offsetOn = mDialOffset == 1;
    const double ref = mDialRefLevel;
    const DialogGate& gate = meter.mGate;
    const bool speech = gate.mWrapped != 0 || gate.mWritePos > 0;
    const double percentage = gate.mBlockCount > 0 ? 100.0 * gate.mSpeechBlockCount / gate.mBlockCount : 0.0;
    readout(13, offsetOn, speech, 1, RoundedLoudnessLevel(gate.mSpeechMeanSquare), ref, -70.0);
    readout(14, offsetOn, true, 1, RoundedLoudnessLevel(meter.mShortTerm.mMeanSquare), ref, -70.0);
    readout(15, offsetOn, true, 1, RoundedLoudnessLevel(meter.mShortTerm.mMax), ref, -70.0);
    readout(16, false, HoldsBlock(meter.mDialogRange), 1, meter.mDialogRange.mRange, ref, 0.0);
    readout(17, false, speech, 0, percentage, ref, 0.0);
    readout(18, false, true, 1, DialogTruePeakMaxDb(meter), ref, -143.0);
    readout(19, false, HoldsBlock(meter.mRange), 1, meter.mRange.mRange, ref, 0.0);
    break;
  }
  default: break;
  }
}
