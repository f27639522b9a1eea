#pragma once

// Delay of up to 128 steps, stepped once per 100 ms block; length 0 passes values through.
struct BlockDelayLine
{
  static constexpr int kCapacity = 128;

  double mData[kCapacity] = {};
  int mCapacity = kCapacity;
  int mLength = 0;  // current delay in steps
  int mPos = 0;     // index of the next step

  // Clamps to 0 .. capacity; the position stays within the new length.
  void SetLength(int n)
  {
    if (n == mLength) return;
    mLength = n < 0 ? 0 : (n > mCapacity ? mCapacity : n);
    if (mPos >= mLength) mPos = 0;
  }

  // Returns the value stored mLength steps ago and stores x in its place.
  double Process(double x)
  {
    if (mLength == 0) return x;
    const double delayed = mData[mPos];
    mData[mPos] = x;
    if (++mPos == mLength) mPos = 0;
    return delayed;
  }
};
