#include "product/Brelvo.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "product/MeterReadings.h"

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

namespace {

// The values of the readings that have an output parameter, in the order of the parameters; the
// reference level is taken off the relative ones. Returns the number of values.
template <class Meter, int Count>
int OutputValues(const Reading<Meter> (&readings)[Count], const Meter& meter, double relative, double* values)
{
  int count = 0;
  for (const Reading<Meter>& reading : readings)
    if (reading.output >= 0) values[count++] = ValueOf(reading, meter).value - (reading.relative ? relative : 0.0);
  return count;
}

}  // namespace

void Brelvo::WriteOutputParams(MeterExchange::EReader reader)
{
  MeterReadScope scope(mMeters, reader);
  const MeterSet* set = scope.Get();
  if (!set) return;

  double values[kMaxReadingsOfMode];
  int first = 0, count = 0;
  switch (mType) {
  case kTypeRMS:
    first = kRMSReadings[0].output;
    count = OutputValues(kRMSReadings, *set->mRMS, mRMSOffset == 1 ? mRMSRefLevel : 0.0, values);
    break;
  case kTypeEBU:
    first = kEBUReadings[0].output;
    count = OutputValues(kEBUReadings, *set->mLoudness, mEBUOffset == 1 ? mEBURefLevel : 0.0, values);
    break;
  case kTypeDIAL:
    first = kDialReadings[0].output;
    count = OutputValues(kDialReadings, *set->mDialog, mDialOffset == 1 ? mDialRefLevel : 0.0, values);
    break;
  default: return;
  }

  for (int i = 0; i < count; ++i) {
    // One limit for the stored value and the host's: a NaN reading is the floor, infinities the ends.
    IParam* param = GetParam(first + i);
    param->Set(param->Clamp(values[i]));
    InformHostOfParamChange(first + i, param->ToNormalized(param->Value()));
  }
}
