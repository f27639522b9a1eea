#pragma once
// Small records of the plug-in framework: channel configurations and channel records,
// preset records, the transport record and the MIDI message type.

#include <cstdint>

#include "platform/wdl/WDL_HeapBuf.h"
#include "plug/ByteChunk.h"

// One channel configuration of the configuration string ("inputs-outputs").
struct ChannelIOConfig
{
  int mNIn = 0;
  int mNOut = 0;
};

struct InputChannel
{
  bool mConnected = false;
  double** mSrc = nullptr;  // its entry in the plug-in's input pointer array
  WDL_TypedBuf<double> mScratchBuf;
};

struct OutputChannel
{
  bool mConnected = false;
  double** mDest = nullptr;  // its entry in the plug-in's output pointer array
  float* mFDest = nullptr;   // the host's float buffer of the current block, may be null
  WDL_TypedBuf<double> mScratchBuf;
};

struct IPreset
{
  static constexpr int kNameSize = 256;  // 255 characters and the terminator

  bool mInitialized = false;
  char mName[kNameSize] = {};
  ByteChunk mChunk;
};

// Transport of the current block; -1.0 in a double means "not known".
struct ITimeInfo
{
  double mTempo = -1.0;
  double mSamplePos = -1.0;
  double mPPQPos = -1.0;
  double mLastBar = -1.0;
  double mCycleStart = -1.0;
  double mCycleEnd = -1.0;
  int mNumerator = 4;
  int mDenominator = 4;
  bool mTransportIsRunning = false;
  bool mTransportLoopEnabled = false;
};

// A short MIDI message at a sample offset of the block.
struct IMidiMsg
{
  int mOffset = 0;
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;
};
