#include "product/Brelvo.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "graphics/IGraphics.h"
#include "product/MeterReadings.h"

void Brelvo::OnGUITimer()
{
  // What another thread asked of the GUI is applied before the tick's redraw.
  ApplyDueDisplay();
  if (!mGUIOpened) return;
  if (mResizePending.exchange(false) && mGraphics) {
    int width, height;
    {
      WDL_MutexLock lock(&mMutex);
      width = int(mGUIBaseWidth * mGUIScaleX);
      height = int(mGUIBaseHeight * mGUIScaleY);
    }
    Graphics()->Resize(width, height, true);
  }
  // The meters, the mode with its settings and the output parameters change under the plug-in's
  // mutex (audio blocks, parameter changes), so they are read under it too. The timer never waits
  // for the audio thread: while another thread holds the mutex the refreshes stay due for the next
  // tick.
  WDL_MutexTryLock lock(&mMutex);
  if (!lock.Held()) return;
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
  if (mIdleHookOpen.load() && GetHost() == kHostReaper && mOutputWriteDue.load(std::memory_order_relaxed)) {
    // As the GUI timer: under the mutex, without waiting for it.
    WDL_MutexTryLock lock(&mMutex);
    if (lock.Held() && mWriteAutomation) {
      mOutputWriteDue.store(false, std::memory_order_relaxed);
      WriteOutputParams(MeterExchange::kReaderIdle);
    }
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
