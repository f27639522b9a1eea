#pragma once

#include <cmath>

// Estimates a channel's peak between its samples: each input is interpolated into 4 (up to
// 48 kHz) or 2 (up to 96 kHz) sub-samples by a 48-tap polyphase FIR, and the largest magnitude
// is kept. Above 96 kHz the sample magnitude itself is taken.
//
// Phase p of the filter on the scaled inputs s_k (k samples ago) is the sum over k of
// h[47 - p - kF] s_k, added in order of rising k. The tables are symmetric, so
// h[47 - p - kF] = h[kF + p]: the coefficients of step k for all phases lie side by side, and
// the phases are summed at once, each in its own vector lane and in the same order.
struct TruePeakOversampler
{
  static constexpr int kTapCount = 48;

  alignas(32) double mCoefficients4x[kTapCount] = {};  // entry 4k + p: coefficient k of phase p
  alignas(32) double mCoefficients2x[kTapCount] = {};  // entry 2k + p: coefficient k of phase p
  // Table in use (none without oversampling). The filters address their table directly, so
  // that a copy of the record never reads the original's table.
  const double* mActive = nullptr;
  double mGain = 1.0;  // 1 / sum of the active table
  int mFactor = 1;
  int mTaps = kTapCount;
  int mPos = 0;  // newest entry of the history
  // The last 48 / factor scaled inputs, newest first from mPos, kept twice (at i and
  // i + 48 / factor) so that the filter reads them as one run. The two-lane filters store each
  // input as a pair, ready as a vector operand; the four-lane one stores it once.
  alignas(32) double mHistory[2 * kTapCount] = {};
  double mValue = 0.0;  // true peak of the last input sample
  double mMax = 0.0;    // largest mValue since reset
  double mInputScale = 1.0;
  // 4x with all phases in one 4-lane vector, where the processor has the instructions (AVX2);
  // chosen by Init, and the history layout follows it.
  bool mFourLanes = false;
  // Lanes of the block filter: 8 (AVX-512) or 4 (AVX2) successive samples side by side, or 1
  // for the sample-by-sample filter. Chosen by Init from the processor; lower values may be set
  // after Init (the tests compare the paths).
  int mBlockLanes = 1;

  void Init(double sampleRate);
  void Reset();

  void Process(double x)
  {
    switch (mFactor) {
    case 4:
      if (mFourLanes)
        ProcessFourLanes(x);
      else
        ProcessTwoLanes<4>(x);
      break;
    case 2: ProcessTwoLanes<2>(x); break;
    default: Store(std::fabs(x)); break;
    }
  }

  // Process for each sample of a block; values[i] is mValue after sample i (values may be x).
  // The block filters sum each phase in the same order as Process, so the values are the same
  // bit for bit.
  void ProcessBlock(const double* x, double* values, int frames);

  // Samples per part of the block filters, whose scratch lives on the stack.
  static constexpr int kPart = 64;

private:
  // Two doubles in one vector register; may alias the double arrays it is read from.
  typedef double Double2 __attribute__((vector_size(16), may_alias));

  void Store(double value)
  {
    mValue = value;
    if (value > mMax) mMax = value;
  }

  template <int F>
  void ProcessTwoLanes(double x)
  {
    constexpr int kHistory = kTapCount / F;
    constexpr int kVectors = F / 2;
    const double scaled = mInputScale * x;
    const int pos = (mPos == 0 ? kHistory : mPos) - 1;
    mPos = pos;
    Double2* pairs = reinterpret_cast<Double2*>(mHistory);
    pairs[pos] = pairs[pos + kHistory] = Double2{scaled, scaled};
    const Double2* inputs = pairs + pos;
    const double* table = F == 4 ? mCoefficients4x : mCoefficients2x;
    const Double2* coefficients = reinterpret_cast<const Double2*>(table);

    Double2 sums[kVectors];
    for (int v = 0; v < kVectors; ++v) sums[v] = coefficients[v] * inputs[0];
#pragma GCC unroll 24
    for (int k = 1; k < kHistory; ++k) {
      for (int v = 0; v < kVectors; ++v) sums[v] += coefficients[k * kVectors + v] * inputs[k];
    }
    double largest = std::fabs(x);
    for (int v = 0; v < kVectors; ++v) {
      for (int i = 0; i < 2; ++i) {
        const double magnitude = std::fabs(sums[v][i]);
        if (magnitude > largest) largest = magnitude;
      }
    }
    Store(largest * mGain);
  }

  // The 4x filter with all four phases in one vector; chosen by Init where the processor
  // has the instructions.
  void ProcessFourLanes(double x);

  // History entry i (at mPos the newest input) in the layout of the filter in use: one double
  // for the four-lane filter, a pair for the two-lane ones.
  bool SingleHistory() const
  {
    return mFourLanes && mFactor == 4;
  }
  double HistoryEntry(int i) const
  {
    return SingleHistory() ? mHistory[i] : mHistory[2 * i];
  }
  void StoreHistory(int i, double input)
  {
    if (SingleHistory()) {
      mHistory[i] = input;
    } else {
      mHistory[2 * i] = mHistory[2 * i + 1] = input;
    }
  }
  // Up to kPart samples through the block filter of mBlockLanes lanes.
  void ProcessPart(const double* x, double* values, int count);
};
