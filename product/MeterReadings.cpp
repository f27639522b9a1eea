#include "product/MeterReadings.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace {

template <class Oversamplers>
double LargestTruePeak(const Oversamplers& truePeaks)
{
  double largest = 0.0;
  for (const auto& oversampler : truePeaks) largest = std::max(largest, oversampler.mMax);
  return largest;
}

MatchLevel Above(double db, double floor, bool hasValue = true)
{
  MatchLevel level;
  level.valid = hasValue && db > floor;
  level.db = db;
  return level;
}

}  // namespace

double ModeOffset(double db, double offset)
{
  return db > -144.0 ? offset : 0.0;
}

double RoundedRMSLevelDb(double meanSquare)
{
  return RoundToTenth(AmplitudeToDb(std::sqrt(std::max(0.0, meanSquare))));
}

double RoundedPeakLevelDb(double amplitude)
{
  return RoundToTenth(AmplitudeToDb(amplitude));
}

double RoundedLoudnessLevel(double power)
{
  return RoundToTenth(PowerToLoudness(power));
}

double LoudnessTruePeakMaxDb(const LoudnessMeter& meter)
{
  return AmplitudeToDb(LargestTruePeak(meter.mTruePeak));
}

double DialogTruePeakMaxDb(const DialogLoudnessMeter& meter)
{
  return AmplitudeToDb(LargestTruePeak(meter.mTruePeak));
}

MatchLevel RMSMatchLevel(const RMSMeter& meter, int which)
{
  double db = -144.0, offset = 0.0;
  switch (which) {
  case 0: db = RoundedRMSLevelDb(meter.mIntegratedMeanSquare), offset = meter.mLevelOffsetDb; break;
  case 1: db = RoundedRMSLevelDb(meter.mMeanSquareMax), offset = meter.mLevelOffsetDb; break;
  case 2: db = RoundedPeakLevelDb(meter.mSamplePeakMax), offset = meter.mPeakOffsetDb; break;
  case 3: db = RoundedPeakLevelDb(meter.GetTruePeakMax()), offset = meter.mPeakOffsetDb; break;
  default: return MatchLevel();
  }
  MatchLevel level = Above(db, -144.0);
  level.db = db + ModeOffset(db, offset);
  return level;
}

template <class Meter>
static MatchLevel WindowMatchLevel(const Meter& meter, int which)
{
  switch (which) {
  case 1: return Above(RoundedLoudnessLevel(meter.mShortTerm.mMax), -144.0, meter.mShortTerm.mHasValue != 0);
  case 2: return Above(RoundedLoudnessLevel(meter.mMomentary.mMax), -144.0, meter.mMomentary.mHasValue != 0);
  case 3: return Above(AmplitudeToDb(LargestTruePeak(meter.mTruePeak)), -144.0);
  default: return MatchLevel();
  }
}

MatchLevel LoudnessMatchLevel(const LoudnessMeter& meter, int which)
{
  if (which != 0) return WindowMatchLevel(meter, which);
  const bool holdsBlock = meter.mIntegrated.mWrapped != 0 || meter.mIntegrated.mWritePos > 0;
  return Above(RoundToTenth(meter.mIntegrated.mLoudness), -70.0, holdsBlock);
}

MatchLevel DialogMatchLevel(const DialogLoudnessMeter& meter, int which)
{
  if (which != 0) return WindowMatchLevel(meter, which);
  const bool holdsBlock = meter.mGate.mWrapped != 0 || meter.mGate.mWritePos > 0;
  return Above(RoundedLoudnessLevel(meter.mGate.mSpeechMeanSquare), -70.0, holdsBlock);
}
