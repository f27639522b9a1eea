#include "Resampler16k.h"

#include <cmath>
#include <cstring>

#include "CallerMemory.h"

namespace {

struct RateRow
{
    int inRate;
    unsigned up;
    unsigned down;
    unsigned taps;
    double cutoff; // normalised to half the filter's rate (L x input rate)
};

constexpr RateRow kRates[] = {
    {32000, 1, 2, 129, 0.44824063},
    {44100, 160, 441, 28225, 0.0020972434},
    {48000, 1, 3, 193, 0.31032916},
};

const RateRow* FindRate(int inRate, int outRate)
{
    if (outRate != 16000) return nullptr;
    for (const RateRow& row : kRates)
        if (row.inRate == inRate) return &row;
    return nullptr;
}

// Modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x)
{
    const double quarterSquare = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 200 && term > 1e-17 * sum; ++k) {
        term *= quarterSquare / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

void BuildPrototype(const RateRow& row, float* table)
{
    constexpr double kBeta = 8.6;
    const double centre = (row.taps - 1) / 2.0;
    const double norm = 1.0 / BesselI0(kBeta);
    for (unsigned i = 0; i < row.taps; ++i) {
        const double offset = i - centre;
        const double t = row.cutoff * offset;
        const double sinc = t == 0.0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
        const double ratio = offset / centre;
        const double window = BesselI0(kBeta * std::sqrt(1.0 - ratio * ratio)) * norm;
        table[i] = static_cast<float>(0.99 * row.up * row.cutoff * sinc * window);
    }
}

template <int Index>
const float* PrototypeTable()
{
    static float table[kRates[Index].taps];
    static const bool built = (BuildPrototype(kRates[Index], table), true);
    (void)built;
    return table;
}

unsigned HistorySize(const RateRow& row)
{
    const unsigned needed = (row.taps + row.up - 1) / row.up;
    unsigned size = 1;
    while (size < needed) size *= 2;
    return size;
}

} // namespace

const float* Resampler16k::Coefficients(int inRate, int* taps)
{
    const RateRow* row = FindRate(inRate, 16000);
    if (row == nullptr) return nullptr;
    if (taps != nullptr) *taps = static_cast<int>(row->taps);
    if (inRate == 32000) return PrototypeTable<0>();
    if (inRate == 44100) return PrototypeTable<1>();
    return PrototypeTable<2>();
}

int Resampler16k::GetMemSize(int inRate, int outRate, int outFrame, int* inFrame)
{
    const RateRow* row = FindRate(inRate, outRate);
    if (row == nullptr || outFrame <= 0) return 0;
    if (inFrame != nullptr) {
        const unsigned frame = static_cast<unsigned>(outFrame) * row->down / row->up;
        *inFrame = static_cast<int>(frame + (row->down % row->up != 0 ? 1 : 0));
    }
    return kHeaderBytes + 4 * static_cast<int>(HistorySize(*row));
}

int Resampler16k::Init(void* memory, int size, int outFrame, int inRate, int outRate)
{
    int inFrame = 0;
    const int bytes = GetMemSize(inRate, outRate, outFrame, &inFrame);
    if (bytes == 0 || size < bytes) return -1;
    Resampler16k* state = CreateInCallerMemory<Resampler16k>(memory, size);
    if (state == nullptr) return -1;
    const RateRow& row = *FindRate(inRate, outRate);
    state->mUp = row.up;
    state->mDown = row.down;
    state->mOutFrame = static_cast<unsigned>(outFrame);
    state->mInFrame = static_cast<unsigned>(inFrame);
    state->mTaps = row.taps;
    state->mHistSize = HistorySize(row);
    state->mHistMask = state->mHistSize - 1;
    state->mCoefficients = Coefficients(inRate, nullptr);
    std::memset(state->History(), 0, sizeof(float) * state->mHistSize);
    return 0;
}

int Resampler16k::Process(int n, const float* in, float* out)
{
    if (n != GetInputFrameSize()) return -1;
    float* history = History();
    const float* coefficients = mCoefficients;
    int consumed = 0;
    if (mStarted == 0) {
        mHistPos = 0;
        history[0] = in[0];
        mStarted = 1;
        consumed = 1;
    }
    for (unsigned j = 0; j < mOutFrame; ++j) {
        float sum = 0.0f;
        unsigned h = mHistPos;
        for (unsigned t = mPhase; t < mTaps; t += mUp) {
            sum += coefficients[t] * history[h];
            h = (h - 1) & mHistMask;
        }
        out[j] = sum;

        mPhase += mDown;
        while (mPhase > mUp) {
            mHistPos = (mHistPos + 1) & mHistMask;
            if (mPendingFlag != 0) {
                history[mHistPos] = mPendingSample;
                mPendingFlag = 0;
            } else {
                // The frame sizes keep this within n; the guard only protects the memory.
                history[mHistPos] = consumed < n ? in[consumed] : 0.0f;
                ++consumed;
            }
            mPhase -= mUp;
        }
    }
    if (consumed < n) {
        mPendingSample = in[consumed];
        mPendingFlag = 1;
    } else {
        mPendingFlag = 0;
    }
    return 0;
}
