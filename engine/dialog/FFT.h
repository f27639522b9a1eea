#pragma once

// In-place complex DFT X[k] = sum x[m] e^(-2 pi i k m / n), unnormalised, natural order output.
// Radix-2 decimation in frequency in single precision; twiddles come from a rotation recurrence,
// which the speech classifier's trained thresholds were measured with.
// Returns 0, or -1 (arrays untouched) unless n is a power of two from 2 to 1024.
int FFT(float* re, float* im, int n);
