/*
 * Sets up a sliding window of doubles: Init allocates its buffer, then Reset zeroes it along with
 * its sums, maximum, positions and counters.
 */
#include "MeanSquareWindow.h"

#include <new>

bool MeanSquareWindow::Init(int length, int hopLength)
{
    if (length < 1) length = 1;
    if (hopLength < 1) hopLength = 1;
    mBuffer.reset(new (std::nothrow) double[length]);
    // A failed allocation leaves the length at 0, so Reset writes nothing and Init returns false.
    mLength = mBuffer ? length : 0;
    mHopLength = hopLength;
    Reset();
    return mBuffer != nullptr;
}

void MeanSquareWindow::Reset()
{
    for (int i = 0; i < mLength; ++i) mBuffer[i] = 0.0;
    mWritePos = 0;
    mSum = 0.0;
    mTurnSum = 0.0;
    mMeanSquare = 0.0;
    mMax = 0.0;
    mFilled = 0;
    mNewValue = 0;
    mHasValue = 0;
    mHopCount = 0;
}
