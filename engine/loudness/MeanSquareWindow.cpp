#include "engine/loudness/MeanSquareWindow.h"

#include <new>

bool MeanSquareWindow::Init(int length, int hopLength)
{
  if (length < 1) length = 1;
  if (hopLength < 1) hopLength = 1;
  mBuffer.reset(new (std::nothrow) double[length]());
  mLength = mBuffer ? length : 0;
  mHopLength = hopLength;
  Reset();
  return mBuffer != nullptr;
}

// The ring keeps its old contents: no entry is read before the next turn has rewritten it,
// which spares the audio thread a pass over up to seconds of samples.
void MeanSquareWindow::Reset()
{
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
