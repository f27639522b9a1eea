#include "product/Brelvo.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/IGraphics.h"
#include "product/MeterReadings.h"

void Brelvo::OnGUITimer()
{
  // The timer's thread is the GUI thread; what another thread asked of the GUI is applied here,
  // before the tick's redraw.
  mGUIThread.store(std::this_thread::get_id());
  if (mModeDisplayDue.exchange(false)) ApplyModeDisplay();
  if (mTooltipsDue.exchange(false)) ApplyTooltips();
  if (!mGUIOpened) return;
  if (mResizePending.exchange(false) && mGraphics)
    Graphics()->Resize(int(mGUIBaseWidth * mGUIScaleX), int(mGUIBaseHeight * mGUIScaleY), true);
  if (mMetersDue.exchange(false, std::memory_order_relaxed)) UpdateChannelMeters();
  if (mReadoutsDue.exchange(false, std::memory_order_relaxed)) UpdateReadouts();
  if (GetHost() != kHostReaper && mWriteAutomation && mOutputWriteDue.load(std::memory_order_relaxed)) {
    mOutputWriteDue.store(false, std::memory_order_relaxed);
    WriteOutputParams(MeterExchange::kReaderGUI);
  }
}

void Brelvo::OnIdleThreadTick()
{
  // The hook is open only while the object is whole (see the constructor and destructor).
  mIdleHookRunning.fetch_add(1);
  if (mIdleHookOpen.load() && GetHost() == kHostReaper && mWriteAutomation &&
      mOutputWriteDue.load(std::memory_order_relaxed)) {
    mOutputWriteDue.store(false, std::memory_order_relaxed);
    WriteOutputParams(MeterExchange::kReaderIdle);
  }
  mIdleHookRunning.fetch_sub(1);
}

void Brelvo::WriteOutputParams(MeterExchange::EReader reader)
{
  MeterReadScope scope(mMeters, reader);
  const MeterSet* set = scope.Get();
  if (!set) return;

  double values[7];
  int first = 0, count = 0;
  switch (mType) {
  case kTypeRMS: {
    const RMSMeter& meter = *set->mRMS;
    const double relative = mRMSOffset == 1 ? mRMSRefLevel : 0.0;
    auto level = [](double db, double offset) { return db + ModeOffset(db, offset); };
    values[0] = level(RoundedRMSLevelDb(meter.mIntegratedMeanSquare), meter.mLevelOffsetDb) - relative;
    values[1] = level(RoundedRMSLevelDb(meter.mMeanSquare), meter.mLevelOffsetDb) - relative;
    values[2] = level(RoundedRMSLevelDb(meter.mMeanSquareMax), meter.mLevelOffsetDb) - relative;
    values[3] = level(RoundedPeakLevelDb(meter.mSamplePeakMax), meter.mPeakOffsetDb);
    values[4] = level(RoundedPeakLevelDb(meter.GetTruePeakMax()), meter.mPeakOffsetDb);
    values[5] = meter.GetCrest();
    first = kOutRMSIL;
    count = 6;
    break;
  }
  case kTypeEBU: {
    const LoudnessMeter& meter = *set->mLoudness;
    const double relative = mEBUOffset == 1 ? mEBURefLevel : 0.0;
    values[0] = RoundToTenth(meter.mIntegrated.mLoudness) - relative;
    values[1] = RoundedLoudnessLevel(meter.mMomentary.mMeanSquare) - relative;
    values[2] = RoundedLoudnessLevel(meter.mMomentary.mMax) - relative;
    values[3] = RoundedLoudnessLevel(meter.mShortTerm.mMeanSquare) - relative;
    values[4] = RoundedLoudnessLevel(meter.mShortTerm.mMax) - relative;
    values[5] = LoudnessTruePeakMaxDb(meter);
    values[6] = meter.mRange.mRange;
    first = kOutEBUIL;
    count = 7;
    break;
  }
  case kTypeDIAL: {
    const DialogLoudnessMeter& meter = *set->mDialog;
    const double relative = mDialOffset == 1 ? mDialRefLevel : 0.0;
    const int blocks = meter.mGate.mBlockCount;
    values[0] = RoundedLoudnessLevel(meter.mGate.mSpeechMeanSquare) - relative;
    values[1] = meter.mDialogRange.mRange;
    values[2] = blocks > 0 ? 100.0 * meter.mGate.mSpeechBlockCount / blocks : 0.0;
    values[3] = RoundedLoudnessLevel(meter.mShortTerm.mMeanSquare) - relative;
    values[4] = RoundedLoudnessLevel(meter.mShortTerm.mMax) - relative;
    values[5] = DialogTruePeakMaxDb(meter);
    values[6] = meter.mRange.mRange;
    first = kOutDialIL;
    count = 7;
    break;
  }
  default: return;
  }

  for (int i = 0; i < count; ++i) {
    // One limit for the stored value and the host's: a NaN reading is the floor, infinities the ends.
    IParam* param = GetParam(first + i);
    param->Set(param->Clamp(values[i]));
    InformHostOfParamChange(first + i, param->ToNormalized(param->Value()));
  }
}
