#pragma once

// Polyphase FIR resampler from 32000, 44100 or 48000 Hz to 16000 Hz in caller memory: upsamples by
// L, filters with an N-tap Kaiser-windowed sinc prototype and keeps every M-th sample. Each call
// turns GetInputFrameSize() inputs into mOutFrame outputs; at 44100 Hz one input may stay pending
// for the next call. The history follows the fields in the same memory, kept twice over
// (2 x mHistSize floats) so that every filter pass reads it as one run.
struct Resampler16k
{
    static constexpr int kHeaderBytes = 64;

    unsigned mUp;           // L
    unsigned mDown;         // M
    unsigned mOutFrame;     // outputs per call
    unsigned mInFrame;      // inputs per call without a pending sample
    unsigned mTaps;         // N
    unsigned mHistSize;     // power of two
    unsigned mHistMask;
    unsigned mPhase;        // filter phase carried between calls
    unsigned mHistPos;      // history index of the newest input
    unsigned mPendingFlag;  // one input is pending
    const float* mCoefficients;
    float mPendingSample;
    unsigned mStarted;      // the first input has been taken
    const struct Resampler16kPhases* mPhases; // the prototype split by phase, for the filter passes

    // Bytes for the rate pair (0 when unsupported): the fields and the doubled history; sets
    // *inFrame to the inputs per call.
    static int GetMemSize(int inRate, int outRate, int outFrame, int* inFrame);
    // 0, or -1 for an unsupported rate pair, a bad frame size or too little memory.
    static int Init(void* memory, int size, int outFrame, int inRate, int outRate);
    // The prototype table of an input rate (null when unsupported); built once per process.
    static const float* Coefficients(int inRate, int* taps);

    int GetInputFrameSize() const { return static_cast<int>(mInFrame - mPendingFlag); }
    // n must equal GetInputFrameSize(); writes mOutFrame samples. -1 (nothing done) otherwise.
    int Process(int n, const float* in, float* out);

private:
    void Store(float sample)
    {
        mHistPos = (mHistPos + 1) & mHistMask;
        History()[mHistPos] = sample;
        History()[mHistPos + mHistSize] = sample;
    }

    // Moves the phase on by one output, taking the inputs that brings into the history.
    void Advance(const float* in, int n, int& consumed)
    {
        mPhase += mDown;
        while (mPhase > mUp) {
            if (mPendingFlag != 0) {
                Store(mPendingSample);
                mPendingFlag = 0;
            } else {
                // The frame sizes keep this within n; the guard only protects the memory.
                Store(consumed < n ? in[consumed] : 0.0f);
                ++consumed;
            }
            mPhase -= mUp;
        }
    }

    float* History() { return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(this) + kHeaderBytes); }
};

static_assert(sizeof(Resampler16k) <= Resampler16k::kHeaderBytes, "resampler fields fit before the history");
