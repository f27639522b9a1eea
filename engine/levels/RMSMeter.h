#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/common/OneFrame.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/OverIndicator.h"
#include "engine/levels/PeakEnvelope.h"
#include "engine/levels/TruePeakOversampler.h"

// Meter of the "RMS" mode: per-channel bars, sample and true-peak maxima, a sliding mean square
// of the weighted channel powers and the mean of every power since reset. It keeps linear values
// and the offsets of its calculation mode; readers convert.
struct RMSMeter
{
  static constexpr int kChannels = 6;

  enum ChannelConfig { kStereo = 0, kLeft = 1, kRight = 2, kFourChannels = 3, kSixChannels = 4 };
  enum MeterMode { kSum = 0, kAES17 = 1, kAverage = 2 };
  enum ChannelWeights { kUnweighted = 0, kBS1770Weights = 1, kLeqMWeights = 2 };

  double mSampleRate = 0.0;
  std::unique_ptr<double[]> mBuffer;  // ring of the last per-sample powers
  int mCapacity = 0;
  int mWritePos = 0;
  int mFilled = 0;  // 1 once the window has been written round since reset
  int mHopCount = 0;
  double mWindowSum = 0.0;
  double mTurnSum = 0.0;        // sum of the powers written since the ring last turned
  double mMeanSquare = 0.0;     // "ML"
  double mMeanSquareMax = 0.0;  // "ML Max"
  double mIntegratedSum = 0.0;
  std::int64_t mIntegratedCount = 0;   // 64 bits: no overflow in any session length
  double mIntegratedMeanSquare = 0.0;  // "IL"
  double mSamplePeakMax = 0.0;         // "Peak Max"
  double mMinWindowMs = 10.0;
  double mMaxWindowMs = 10000.0;
  double mWindowMs = 10.0;
  int mWindowLength = 0;
  double mOverlap = 0.75;
  double mLevelOffsetDb = 0.0;  // added by readers to every RMS level
  double mPeakOffsetDb = 0.0;   // added by readers to every peak level
  int mMeterMode = kSum;
  TruePeakOversampler mTruePeak[kChannels];
  PeakEnvelope mPeak[kChannels];
  OverIndicator mOver[kChannels];

  // Sets the meter up for the rate with a ring for the longest window, then resets. Returns false
  // when the ring cannot be allocated, and at a rate it does not support (SampleRateRange.h) or
  // one whose longest window does not fit a sample count: it then has no window and keeps no
  // rate, and its peak measures stay as they were set up before.
  bool Init(double minWindowMs, double maxWindowMs, double sampleRate);
  void Reset();
  void SetWindowLength(double ms);
  void SetMeterMode(int mode);

  // Bars, peak markers and over lamps of the routed channels: one frame through ProcessPeakBlock.
  void ProcessPeak(int c, double x0, double x1, double x2, double x3, double x4, double x5)
  {
    const OneFrame frame(x0, x1, x2, x3, x4, x5);
    ProcessPeakBlock(c, frame.channels, 1);
  }

  // True peaks (when truePeakOn is not 0) and the sample peak maximum of the routed channels: one
  // frame through ProcessTruePeakBlock.
  void ProcessTruePeak(int c, double x0, double x1, double x2, double x3, double x4, double x5, double truePeakOn)
  {
    const OneFrame frame(x0, x1, x2, x3, x4, x5);
    ProcessTruePeakBlock(c, frame.channels, 1, truePeakOn);
  }

  // Bars, peak markers and over lamps of the routed channels for each frame of a block, channel by
  // channel: x[k][i] is sample i of channel k. Only the routed channels are read; the bar levels
  // of the routed channels run side by side.
  void ProcessPeakBlock(int c, const double* const (&x)[kChannels], int frames)
  {
    constexpr int kPart = 64;
    ForRouted(c, [&](auto first, auto end) {
      constexpr int kCount = decltype(end)::value - decltype(first)::value;
      for (int start = 0; start < frames; start += kPart) {
        const int count = frames - start < kPart ? frames - start : kPart;
        double amplitude[kCount][kPart], level[kCount][kPart], largest[kCount];
        const double* amplitudes[kCount];
        double* levels[kCount];
        for (int j = 0; j < kCount; ++j) {
          for (int i = 0; i < count; ++i) amplitude[j][i] = std::fabs(MeasuredSample(x[first + j][start + i]));
          amplitudes[j] = amplitude[j];
          levels[j] = level[j];
        }
        PeakEnvelope::ProcessChannels(mPeak + first, kCount, amplitudes, levels, largest, count);
        for (int j = 0; j < kCount; ++j) mOver[first + j].ProcessBlock(level[j], count, largest[j]);
      }
    });
  }

  // True peaks (when truePeakOn is not 0) and the sample peak maximum of the routed channels for
  // each frame of a block, channel by channel: x[k][i] is sample i of channel k.
  void ProcessTruePeakBlock(int c, const double* const (&x)[kChannels], int frames, double truePeakOn)
  {
    constexpr int kPart = 64;
    ForRouted(c, [&](auto first, auto end) {
      for (int start = 0; start < frames; start += kPart) {
        const int count = frames - start < kPart ? frames - start : kPart;
        double largest = 0.0;
        for (int k = first; k < end; ++k) {
          double measured[kPart], values[kPart];
          for (int i = 0; i < count; ++i) measured[i] = MeasuredSample(x[k][start + i]);
          if (truePeakOn != 0.0) mTruePeak[k].ProcessBlock(measured, values, count);
          for (int i = 0; i < count; ++i) {
            const double magnitude = std::fabs(measured[i]);
            if (magnitude > largest) largest = magnitude;
          }
        }
        if (largest > mSamplePeakMax) mSamplePeakMax = largest;
      }
    });
  }

  // Window and integration of the weighted power of the routed channels for each frame of a
  // block: y[k][i] is the output of weighting filter k for frame i; w selects the channel
  // weights. Only the routed channels are read.
  void ProcessRMSBlock(int c, int w, const double* const (&y)[kChannels], int frames)
  {
    constexpr int kPart = 64;
    const double* weight = Weights(c, w);
    const bool mean = mMeterMode == kAES17 || mMeterMode == kAverage;
    for (int start = 0; start < frames; start += kPart) {
      const int count = frames - start < kPart ? frames - start : kPart;
      double powers[kPart] = {};
      ForRouted(c, [&](auto first, auto end) {
        for (int i = 0; i < count; ++i) {
          double p = 0.0;
          for (int k = first; k < end; ++k) {
            const double v = MeasuredSample(y[k][start + i]);
            p += weight[k] * (v * v);
          }
          powers[i] = mean ? p / (end - first) : p;
        }
      });
      for (int i = 0; i < count; ++i) {
        mIntegratedSum += powers[i];
        if (mWindowLength > 0) AddToWindow(powers[i]);
      }
      mIntegratedCount += count;
    }
    if (frames > 0) mIntegratedMeanSquare = mIntegratedSum / static_cast<double>(mIntegratedCount);
  }

  // ProcessRMSBlock for one frame of the outputs of the six weighting filters.
  void ProcessRMS(int c, int w, double y0, double y1, double y2, double y3, double y4, double y5)
  {
    const OneFrame frame(y0, y1, y2, y3, y4, y5);
    ProcessRMSBlock(c, w, frame.channels, 1);
  }

  // The number of leading positions that hold every routed channel of configuration c (the
  // channels the weighting filters need to run); 0 for unknown codes.
  static int RoutedChannels(int c)
  {
    int count = 0;
    ForRouted(c, [&](auto, auto end) { count = end; });
    return count;
  }

  // Crest factor in dB: peak maximum minus integrated level, rounded; 0 when not positive or
  // while the integrated level is at the floor.
  double GetCrest() const;

  // "TP Max": the largest true peak of the six channels.
  double GetTruePeakMax() const;

private:
  template <int N>
  using Position = std::integral_constant<int, N>;

  // Calls body(first, end) with the routed positions [first, end) of configuration c as
  // compile-time constants, so that the loops over them unroll; nothing for unknown codes.
  template <class Body>
  static void ForRouted(int c, Body body)
  {
    switch (c) {
    case kStereo: body(Position<0>(), Position<2>()); break;
    case kLeft: body(Position<0>(), Position<1>()); break;
    case kRight: body(Position<1>(), Position<2>()); break;
    case kFourChannels: body(Position<0>(), Position<4>()); break;
    case kSixChannels: body(Position<0>(), Position<6>()); break;
    default: break;
    }
  }

  static const double* Weights(int c, int w)
  {
    if (c == kSixChannels && w == kBS1770Weights) return kBS1770SixChannels;
    if (c == kSixChannels && w == kLeqMWeights) return kLeqMSixChannels;
    if (c == kFourChannels && w == kLeqMWeights) return kLeqMFourChannels;
    return kNoWeights;
  }
  static const double kNoWeights[kChannels];
  static const double kBS1770SixChannels[kChannels];
  static const double kLeqMSixChannels[kChannels];
  static const double kLeqMFourChannels[kChannels];

  void AddToWindow(double p)
  {
    mWindowSum += p;
    mTurnSum += p;
    // While filling, the slot about to be written was not written since the reset, so the
    // value leaving the window is 0; the ring needs no clearing on reset.
    const double leaving = mFilled ? mBuffer[mWritePos] : 0.0;
    mBuffer[mWritePos] = p;
    ++mWritePos;
    ++mHopCount;
    if (mWritePos >= mWindowLength) {
      // The ring now holds exactly this turn's values: the sum is re-based on them alone, so
      // rounding left by values that have gone never builds up. At the first turn this is the
      // sum as it stands.
      mWritePos = 0;
      mWindowSum = mTurnSum;
      mTurnSum = 0.0;
      if (!mFilled) {
        TakeMeanSquare();
        mFilled = 1;
      }
    } else if (!mFilled) {
      TakeMeanSquare();  // the partial sum over the full length
      return;
    } else {
      const double slid = mWindowSum - leaving;
      mWindowSum = slid > 0.0 ? slid : 0.0;
    }
    if (mHopCount > (1.0 - mOverlap) * mWindowLength) {
      mHopCount = 0;
      TakeMeanSquare();
    }
  }

  void TakeMeanSquare()
  {
    mMeanSquare = mWindowSum / mWindowLength;
    if (mMeanSquare > mMeanSquareMax) mMeanSquareMax = mMeanSquare;
  }

  void SetWindow(double ms, int length);
};
