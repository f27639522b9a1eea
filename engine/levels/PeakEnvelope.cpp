#include "engine/levels/PeakEnvelope.h"

#include <cmath>

void PeakEnvelope::Init(double sampleRate)
{
  // Falls by a factor of 10 every 0.5 s.
  mReleaseFactor = 1.0 / std::pow(10.0, 1.0 / (0.5 * sampleRate));
  Reset();
}

void PeakEnvelope::Reset()
{
  mMax = 0.0;
  mEnvelope = 0.0;
}
