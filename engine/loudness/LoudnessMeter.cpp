#include "engine/loudness/LoudnessMeter.h"

namespace {

// The short-term hop: the window's 3 s times (1 - overlap) with an overlap of 29/30, carried
// through in double precision. It truncates to one sample short of 100 ms at 32, 44.1 and
// 48 kHz (3199, 4409 and 4799 samples).
constexpr double kShortTermHopSeconds = (1.0 - 0.9666666666666667) * 3.0;

}  // namespace

bool LoudnessMeter::Init(double sampleRate)
{
  bool allocated = InitFrontEnd(sampleRate, 3.0 * sampleRate, kShortTermHopSeconds * sampleRate);
  allocated &= mIntegrated.Init(36000, kAbsoluteGateLufs, -10.0);
  Reset();
  return allocated;
}

void LoudnessMeter::Reset()
{
  ResetPeaks();
  ResetLoudnessFrontEnd();
  mIntegrated.Reset();
}

void LoudnessMeter::ProcessLoudnessBlock(int layout, bool measure, const double* const (&x)[kChannels], int frames)
{
  MeasureBlock(layout, measure, x, frames, [this](const double(&)[kChannels][kPart], int, int, int) {
    if (mMomentary.mNewValue) mIntegrated.Push(mMomentary.mMeanSquare);
  });
}
