#pragma once

#include <cmath>
#include <cstring>

// Estimates a channel's peak between its samples: each input is interpolated into 4 (up to
// 48 kHz) or 2 (up to 96 kHz) sub-samples by a 48-tap polyphase FIR, and the largest magnitude
// is kept. Above 96 kHz the sample magnitude itself is taken.
struct TruePeakOversampler
{
    static constexpr int kTapCount = 48;

    alignas(16) double mCoefficients4x[kTapCount] = {}; // entry 4k + p: coefficient k of phase p
    alignas(16) double mCoefficients2x[kTapCount] = {}; // entry 2k + p: coefficient k of phase p
    const double* mActive = nullptr;                // table in use; none without oversampling
    double mGain = 1.0;                             // 1 / sum of the active table
    int mFactor = 1;
    int mTaps = kTapCount;
    int mPos = 0;                                   // newest entry of the history, see below
    // The last 48 / factor scaled inputs, newest first from mPos, stored twice
    // (at i and i + 48 / factor) so that they are always read as one run.
    alignas(16) double mHistory[kTapCount] = {};
    double mValue = 0.0;                            // true peak of the last input sample
    double mMax = 0.0;                              // largest mValue since reset
    double mInputScale = 1.0;

    void Init(double sampleRate);
    void Reset();

    void Process(double x)
    {
        switch (mFactor) {
        case 4: ProcessOversampled<4>(x); break;
        case 2: ProcessOversampled<2>(x); break;
        default: Store(std::fabs(x)); break;
        }
    }

private:
    typedef double Double2 __attribute__((vector_size(16)));

    void Store(double value)
    {
        mValue = value;
        if (value > mMax) mMax = value;
    }

    // Phase p of the filter on the scaled inputs s_k (k samples ago) is the sum over k of
    // h[47 - p - kF] s_k, added in order of rising k. The tables are symmetric, so
    // h[47 - p - kF] = h[kF + p]: the coefficients of step k for all phases lie side by side,
    // and two phases are summed at once, each in its own lane and in the same order.
    template <int F>
    void ProcessOversampled(double x)
    {
        constexpr int kHistory = kTapCount / F;
        constexpr int kLanes = F / 2;
        const double scaled = mInputScale * x;
        mPos = (mPos == 0 ? kHistory : mPos) - 1;
        mHistory[mPos] = scaled;
        mHistory[mPos + kHistory] = scaled;
        const double* inputs = mHistory + mPos;
        const double* coefficients = mActive;

        Double2 sums[kLanes] = {};
        for (int k = 0; k < kHistory; ++k) {
            const Double2 input = {inputs[k], inputs[k]};
            for (int lane = 0; lane < kLanes; ++lane) {
                Double2 c;
                std::memcpy(&c, coefficients + k * F + 2 * lane, sizeof c);
                sums[lane] += c * input;
            }
        }
        double largest = std::fabs(x);
        for (int lane = 0; lane < kLanes; ++lane) {
            for (int i = 0; i < 2; ++i) {
                const double magnitude = std::fabs(sums[lane][i]);
                if (magnitude > largest) largest = magnitude;
            }
        }
        Store(largest * mGain);
    }
};
