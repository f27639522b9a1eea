#pragma once

// Polyphase FIR resampler from 32000, 44100 or 48000 Hz to 16000 Hz in caller memory: upsamples by
// L, filters with an N-tap Kaiser-windowed sinc prototype and keeps every M-th sample. Each call
// turns GetInputFrameSize() inputs into mOutFrame outputs; at 44100 Hz one input may stay pending
// for the next call. The history follows the fields in the same memory as one straight buffer:
// the last mHistSize inputs, then the inputs of the call, so that every filter pass reads one run
// and inputs are copied once per call rather than stored one by one (or written there by the
// caller, see Inputs). Sixteen floats after the buffer are left for passes that read whole
// 64-byte blocks.
struct Resampler16k
{
  static constexpr int kHeaderBytes = 64;

  unsigned mUp;           // L
  unsigned mDown;         // M
  unsigned mOutFrame;     // outputs per call
  unsigned mInFrame;      // inputs per call without a pending sample
  unsigned mTaps;         // N
  unsigned mHistSize;     // inputs kept from call to call, a power of two
  unsigned mCapacity;     // floats in the buffer: the kept inputs, one call's inputs and a spare
  unsigned mPhase;        // filter phase carried between calls
  unsigned mWidePasses;   // 1: several outputs a pass where rate and processor allow (tests clear it)
  unsigned mPendingFlag;  // one input is pending
  const float* mCoefficients;
  float mPendingSample;
  unsigned mStarted;                         // the first input has been taken
  const struct Resampler16kPhases* mPhases;  // the prototype split by phase, for the filter passes

  // Bytes for the rate pair (0 when unsupported): the fields and the buffer; sets *inFrame to
  // the inputs per call.
  static int GetMemSize(int inRate, int outRate, int outFrame, int* inFrame);
  // 0, or -1 for an unsupported rate pair, a bad frame size or too little memory.
  static int Init(void* memory, int size, int outFrame, int inRate, int outRate);
  // The prototype table of an input rate (null when unsupported); built once per process.
  static const float* Coefficients(int inRate, int* taps);

  int GetInputFrameSize() const { return static_cast<int>(mInFrame - mPendingFlag); }
  // n must equal GetInputFrameSize(); writes mOutFrame samples. -1 (nothing done) otherwise.
  int Process(int n, const float* in, float* out);

  // Where the GetInputFrameSize() inputs of the next call go in the buffer, for a caller that
  // writes them there itself and then calls ProcessInputs in place of Process.
  float* Inputs() { return History() + mHistSize + mPendingFlag; }
  // Process on the inputs already written at Inputs(); writes mOutFrame samples.
  void ProcessInputs(float* out);

private:
  // Takes the next input: the newest index moves on. Past the inputs there are (the frame
  // sizes never let it come to that) a zero is taken, and the index stays in the buffer.
  void Take(float* buffer, unsigned& newest, unsigned filled) const
  {
    if (newest + 1 < mCapacity) ++newest;
    if (newest >= filled) buffer[newest] = 0.0f;
  }

  bool PairOfOutputs(const struct Resampler16kPhases& phases, const float* buffer, unsigned& newest, unsigned filled,
                     float* out);

  // Moves the phase on by one output, taking the inputs that brings.
  void Advance(float* buffer, unsigned& newest, unsigned filled)
  {
    for (mPhase += mDown; mPhase > mUp; mPhase -= mUp) Take(buffer, newest, filled);
  }

  float* History() { return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(this) + kHeaderBytes); }
};

static_assert(sizeof(Resampler16k) <= Resampler16k::kHeaderBytes, "resampler fields fit before the history");
