#pragma once

#include <memory>

#include "engine/common/OneFrame.h"
#include "engine/common/VectorLanes.h"

// Sliding window over per-sample powers. Keeps the last mLength values in a ring, emits their
// mean square once every mHopLength pushes and tracks the largest value emitted once the window
// is full. Before the ring is full an emitted value is the partial sum divided by the full length.
//
// The running sum is re-based at every turn of the ring on a sum of that turn's values alone,
// so rounding left behind by values that have left the window never accumulates: after any
// number of turns the window reads exactly as a fresh one fed with its current contents.
struct MeanSquareWindow
{
  std::unique_ptr<double[]> mBuffer;  // ring of the last pushed powers
  int mLength = 0;                    // window length in samples; 0 until Init succeeds
  int mWritePos = 0;                  // ring index of the next push
  double mSum = 0.0;                  // running sum of the values in the ring; never below 0
  double mMeanSquare = 0.0;           // value emitted at the last hop
  double mMax = 0.0;                  // largest emitted value since reset
  int mFilled = 0;                    // set once the ring has been written round once
  int mNewValue = 0;                  // 1 after a push that emitted a value
  int mHasValue = 0;                  // set by the first emitted value
  int mHopCount = 0;                  // pushes since the last emitted value
  int mHopLength = 0;                 // pushes from one emitted value to the next
  double mTurnSum = 0.0;              // sum of the values pushed since the ring last turned

  // Channel layout codes of the loudness meters.
  enum Layout { kMono = 0, kStereo = 1, kQuad = 2, kQuadLfe = 3, kFivePointOne = 4 };

  // Channel weights per layout code. Orders: "1.0" C; "2.0" L R; "4.0" L R Ls Rs; "4.1" L R Ls Rs
  // LFE; "5.1" L R C LFE Ls Rs.
  static constexpr double kWeights[5][6] = {
      {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},   {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},   {1.0, 1.0, 1.41, 1.41, 1.0, 1.0},
      {1.0, 1.0, 1.41, 1.41, 0.0, 1.0}, {1.0, 1.0, 1.0, 0.0, 1.41, 1.41},
  };

  // Allocates the ring (lengths below 1 count as 1) and resets. Returns false, leaving a
  // window that ignores every push, when the memory cannot be had.
  bool Init(int length, int hopLength);
  void Reset();

  void Push(double power)
  {
    if (mLength == 0) return;
    const double leaving = mBuffer[mWritePos];
    mBuffer[mWritePos] = power;
    mTurnSum += power;
    if (++mWritePos == mLength) {
      mWritePos = 0;
      mFilled = 1;
      mSum = mTurnSum;  // the ring now holds exactly this turn's values
      mTurnSum = 0.0;
    } else {
      mSum += power;
      if (mFilled) {
        mSum -= leaving;
        if (mSum < 0.0) mSum = 0.0;
      }
    }

    mNewValue = 0;
    if (++mHopCount < mHopLength) return;
    mHopCount = 0;
    mNewValue = 1;
    mHasValue = 1;
    const double meanSquare = mSum / mLength;
    mMeanSquare = meanSquare;
    if (!mFilled || meanSquare > mMax) mMax = meanSquare;
  }

  // Pushes from now on that neither complete a turn of the ring nor emit a value.
  int QuietPushes() const
  {
    if (mLength == 0) return 1 << 30;
    const int beforeTurn = mLength - 1 - mWritePos;
    const int beforeValue = mHopLength - 1 - mHopCount;
    return beforeTurn < beforeValue ? beforeTurn : beforeValue;
  }

  // Push for each of count powers, count at most QuietPushes(): the same steps without the turn
  // and the emission, with the sums kept in registers. What a reader takes from the window
  // (mMeanSquare, mMax, mFilled, mHasValue) stays as it was.
  void PushQuiet(const double* powers, int count)
  {
    if (mLength == 0 || count <= 0) return;
    double* ring = mBuffer.get() + mWritePos;
    double sum = mSum, turnSum = mTurnSum;
    if (mFilled) {
      for (int i = 0; i < count; ++i) {
        const double leaving = ring[i];
        ring[i] = powers[i];
        turnSum += powers[i];
        sum += powers[i];
        sum -= leaving;
        if (__builtin_expect(sum < 0.0, 0)) sum = 0.0;
      }
    } else {
      for (int i = 0; i < count; ++i) {
        ring[i] = powers[i];
        turnSum += powers[i];
        sum += powers[i];
      }
    }
    FinishQuiet(sum, turnSum, count);
  }

  void FinishQuiet(double sum, double turnSum, int count)
  {
    mSum = sum;
    mTurnSum = turnSum;
    mWritePos += count;
    mHopCount += count;
    mNewValue = 0;
  }

  // PushQuiet of the same powers into two windows, count at most the QuietPushes() of both. Once
  // both rings are full the two run in one loop, so that their sums advance side by side.
  static void PushQuiet(MeanSquareWindow& first, MeanSquareWindow& second, const double* powers, int count)
  {
    if (count <= 0 || first.mLength == 0 || second.mLength == 0 || !first.mFilled || !second.mFilled) {
      first.PushQuiet(powers, count);
      second.PushQuiet(powers, count);
      return;
    }
    double* firstRing = first.mBuffer.get() + first.mWritePos;
    double* secondRing = second.mBuffer.get() + second.mWritePos;
    double firstSum = first.mSum, firstTurnSum = first.mTurnSum;
    double secondSum = second.mSum, secondTurnSum = second.mTurnSum;
    for (int i = 0; i < count; ++i) {
      const double power = powers[i];
      const double firstLeaving = firstRing[i], secondLeaving = secondRing[i];
      firstRing[i] = power;
      secondRing[i] = power;
      firstTurnSum += power;
      secondTurnSum += power;
      firstSum += power;
      secondSum += power;
      firstSum -= firstLeaving;
      secondSum -= secondLeaving;
      if (__builtin_expect(firstSum < 0.0, 0)) firstSum = 0.0;
      if (__builtin_expect(secondSum < 0.0, 0)) secondSum = 0.0;
    }
    first.FinishQuiet(firstSum, firstTurnSum, count);
    second.FinishQuiet(secondSum, secondTurnSum, count);
  }

  void PushChannels(int layout, double ch0, double ch1, double ch2, double ch3, double ch4, double ch5)
  {
    Push(WeightedPower(layout, ch0, ch1, ch2, ch3, ch4, ch5));
  }

  // Channel-weighted power of one sample of each of six channels for a layout code: one frame
  // through WeightedPowers. Channels the layout does not route are expected to be silent, so
  // leaving them out changes nothing. Unknown codes weigh every channel 1.
  static double WeightedPower(int layout, double ch0, double ch1, double ch2, double ch3, double ch4, double ch5)
  {
    const OneFrame frame(ch0, ch1, ch2, ch3, ch4, ch5);
    double power;
    WeightedPowers(layout, frame.channels, OneFrame::kChannels, 1, &power);
    return power;
  }

  // The channel-weighted power of frames samples[k][0 .. frames - 1] of the first count channels
  // (at most six) into powers: per frame, 0 plus each channel's weight times its square, in channel
  // order, two frames side by side.
  static void WeightedPowers(int layout, const double* const* samples, int count, int frames, double* powers)
  {
    constexpr int kLanes = 2;
    typedef DoubleLanes<kLanes>::Vector Vector;
    const double* weights = kWeights[layout >= kMono && layout <= kFivePointOne ? layout : kMono];
    for (int i = 0; i < frames; ++i) powers[i] = 0.0;
    for (int k = 0; k < count; ++k) {
      const double weight = weights[k];
      const double* channel = samples[k];
      int i = 0;
      for (; i + kLanes <= frames; i += kLanes) {
        Vector sample, power;
        LoadLanes(sample, channel + i);
        LoadLanes(power, powers + i);
        AddWeightedSquare(power, weight, sample);
        StoreLanes(powers + i, power);
      }
      for (; i < frames; ++i) AddWeightedSquare(powers[i], weight, channel[i]);
    }
  }

  // power += weight x sample^2, for a frame or a vector of frames.
  template <class T>
  static void AddWeightedSquare(T& power, double weight, const T& sample)
  {
    power += weight * (sample * sample);
  }
};
