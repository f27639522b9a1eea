#pragma once

// A counter that raises a refresh every `period` samples: one step per sample resets it when it
// reaches the period. AdvanceRefreshCounter takes frames samples at once and leaves the count
// those steps would leave; returns whether any of them reached the period.
inline bool AdvanceRefreshCounter(int& count, int period, int frames)
{
  if (frames <= 0) return false;
  if (period <= 1) {
    count = 0;  // every step reaches it
    return true;
  }
  if (count >= period) {  // the first step reaches it at once, the rest start from 0
    count = (frames - 1) % period;
    return true;
  }
  const int toPeriod = period - count;
  if (frames < toPeriod) {
    count += frames;
    return false;
  }
  count = (frames - toPeriod) % period;
  return true;
}
