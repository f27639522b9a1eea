#pragma once

// In-place complex DFT X[k] = sum x[m] e^(-2 pi i k m / n), unnormalised, natural order output.
// Radix-2 decimation in frequency in single precision; twiddles come from a rotation recurrence,
// which the speech classifier's trained thresholds were measured with. `lanes` (16, 8 or 4)
// bounds the vector width; every width gives the same values to the bit.
// Returns 0, or -1 (arrays untouched) unless n is a power of two from 2 to 1024.
int FFTLanes();  // the widest the processor has
int FFT(float* re, float* im, int n, int lanes = FFTLanes());

// The same transform of a real signal in re (im is not read, only written), with the bins left
// in bit-reversed order: bin k is at index BitReversedOrder(n)[k]. Every bin equals FFT's, but
// for the sign of a zero part. -1 (arrays untouched) unless n is a power of two from 8 to 1024.
int RealFFTBitReversed(float* re, float* im, int n, int lanes = FFTLanes());
// The index of every bin for size n (null when unsupported).
const unsigned short* BitReversedOrder(int n);
