#pragma once

#include <cmath>

#include "engine/common/VectorLanes.h"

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
        ProcessLanes<Double2, 4>(x);
      break;
    case 2: ProcessLanes<Double2, 2>(x); break;
    default: Store(std::fabs(x)); break;
    }
  }

  // Process for each sample of a block; values[i] is mValue after sample i (values may be x).
  // The block filters sum each phase in the same order as Process, each product added in one
  // fused step, so the values differ from Process's in the last bits at most; every block
  // filter width gives the same values bit for bit.
  void ProcessBlock(const double* x, double* values, int frames);

  // Samples per part of the block filters, whose scratch lives on the stack.
  static constexpr int kPart = 64;

private:
  typedef double Double2 __attribute__((vector_size(16)));

  void Store(double value)
  {
    mValue = value;
    if (value > mMax) mMax = value;
  }

  // The filter of factor F with the phases in vectors V of two or four lanes, each phase summed in
  // the same order. Two-lane vectors read each input as a stored pair, four-lane ones broadcast
  // the single stored input.
  template <class V, int F>
  __attribute__((always_inline)) void ProcessLanes(double x)
  {
    constexpr int kLanes = int(sizeof(V) / sizeof(double));
    constexpr int kHistory = kTapCount / F;
    constexpr int kVectors = F / kLanes;
    constexpr int kCopies = kLanes == 2 ? 2 : 1;  // of each input in the history
    static_assert(kVectors * kLanes == F, "whole vectors of phases");
    const double scaled = mInputScale * x;
    const int pos = (mPos == 0 ? kHistory : mPos) - 1;
    mPos = pos;
    for (int c = 0; c < kCopies; ++c) mHistory[kCopies * pos + c] = mHistory[kCopies * (pos + kHistory) + c] = scaled;
    const double* inputs = mHistory + kCopies * pos;
    const double* table = F == 4 ? mCoefficients4x : mCoefficients2x;

    V sums[kVectors], coefficients, input;
    LoadInput<kCopies>(input, inputs, 0);
    for (int v = 0; v < kVectors; ++v) {
      LoadLanes(coefficients, table + v * kLanes);
      sums[v] = coefficients * input;
    }
#pragma GCC unroll 24
    for (int k = 1; k < kHistory; ++k) {
      LoadInput<kCopies>(input, inputs, k);
      for (int v = 0; v < kVectors; ++v) {
        LoadLanes(coefficients, table + (k * kVectors + v) * kLanes);
        sums[v] += coefficients * input;
      }
    }
    double largest = std::fabs(x);
    for (int v = 0; v < kVectors; ++v) {
      for (int i = 0; i < kLanes; ++i) {
        const double magnitude = std::fabs(sums[v][i]);
        if (magnitude > largest) largest = magnitude;
      }
    }
    Store(largest * mGain);
  }

  // History entry k in every lane of v (by reference: the callers are built for the baseline
  // processor too, where wider vectors have no registers to be passed in).
  template <int Copies, class V>
  __attribute__((always_inline)) static void LoadInput(V& v, const double* inputs, int k)
  {
    if constexpr (Copies == 1) {
      v = V{} + inputs[k];
    } else {
      LoadLanes(v, inputs + Copies * k);
    }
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
