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

typedef float Float4 __attribute__((vector_size(16)));

Float4 Load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Sum of a[i] x b[i] over n values, n a multiple of 32; four running sums hide the latency.
float DotSse(const float* a, const float* b, unsigned n)
{
    Float4 s0 = {0.0f, 0.0f, 0.0f, 0.0f};
    Float4 s1 = s0, s2 = s0, s3 = s0;
    for (unsigned i = 0; i < n; i += 16) {
        s0 += Load(a + i) * Load(b + i);
        s1 += Load(a + i + 4) * Load(b + i + 4);
        s2 += Load(a + i + 8) * Load(b + i + 8);
        s3 += Load(a + i + 12) * Load(b + i + 12);
    }
    const Float4 sum = (s0 + s1) + (s2 + s3);
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

// The same with eight lanes where the processor has them; the sums are formed in another order,
// which changes the result by rounding only.
__attribute__((target("avx2"))) float DotAvx(const float* a, const float* b, unsigned n)
{
    typedef float Float8 __attribute__((vector_size(32), aligned(4))); // loads need no alignment
    Float8 s0 = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Float8 s1 = s0, s2 = s0, s3 = s0;
    for (unsigned i = 0; i < n; i += 32) {
        s0 += *reinterpret_cast<const Float8*>(a + i) * *reinterpret_cast<const Float8*>(b + i);
        s1 += *reinterpret_cast<const Float8*>(a + i + 8) * *reinterpret_cast<const Float8*>(b + i + 8);
        s2 += *reinterpret_cast<const Float8*>(a + i + 16) * *reinterpret_cast<const Float8*>(b + i + 16);
        s3 += *reinterpret_cast<const Float8*>(a + i + 24) * *reinterpret_cast<const Float8*>(b + i + 24);
    }
    const Float8 sum = (s0 + s1) + (s2 + s3);
    return ((sum[0] + sum[4]) + (sum[1] + sum[5])) + ((sum[2] + sum[6]) + (sum[3] + sum[7]));
}

using DotFunction = float (*)(const float*, const float*, unsigned);

DotFunction ChooseDot()
{
    static const DotFunction chosen = __builtin_cpu_supports("avx2") ? DotAvx : DotSse;
    return chosen;
}

constexpr unsigned PadTo32(unsigned n)
{
    return (n + 31u) & ~31u;
}

// Every padded phase must fit in the history it is applied to (256 samples at every rate).
static_assert(PadTo32(193) <= 256 && PadTo32(129) <= 256 && PadTo32((28225 + 159) / 160) <= 256,
              "phases fit in the history");

unsigned HistorySize(const RateRow& row)
{
    const unsigned needed = (row.taps + row.up - 1) / row.up;
    unsigned size = 1;
    while (size < needed) size *= 2;
    return size;
}

} // namespace

// The prototype split into its L + 1 phases (0 .. L): phase p holds coefficients p, p + L, ...
// in reverse order, zero-padded in front to a multiple of 32, so that one pass over the newest
// history samples in time order applies them.
struct Resampler16kPhases
{
    const float* coefficients;
    const unsigned* offset; // of each phase in coefficients
    const unsigned* length; // padded length of each phase
    float (*dot)(const float*, const float*, unsigned);
};

namespace {

// Static storage for the phases of one rate, filled once; phase p starts at p x kStride.
template <int Index>
struct PhaseStorage
{
    static constexpr RateRow kRow = kRates[Index];
    static constexpr unsigned kPhases = kRow.up + 1;
    static constexpr unsigned kStride = PadTo32((kRow.taps + kRow.up - 1) / kRow.up);

    float coefficients[kPhases * kStride] = {};
    unsigned offset[kPhases] = {};
    unsigned length[kPhases] = {};

    explicit PhaseStorage(const float* prototype)
    {
        for (unsigned p = 0; p < kPhases; ++p) {
            const unsigned count = p < kRow.taps ? (kRow.taps - p + kRow.up - 1) / kRow.up : 0;
            offset[p] = p * kStride;
            length[p] = PadTo32(count);
            float* last = coefficients + offset[p] + length[p] - 1;
            for (unsigned k = 0; k < count; ++k) last[-static_cast<int>(k)] = prototype[p + k * kRow.up];
        }
    }
};

template <int Index>
const Resampler16kPhases* PhaseTable()
{
    static const PhaseStorage<Index> storage(PrototypeTable<Index>());
    static const Resampler16kPhases phases = {storage.coefficients, storage.offset, storage.length, ChooseDot()};
    return &phases;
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
    return kHeaderBytes + 8 * static_cast<int>(HistorySize(*row));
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
    state->mPhases = inRate == 32000 ? PhaseTable<0>() : inRate == 44100 ? PhaseTable<1>() : PhaseTable<2>();
    std::memset(state->History(), 0, 2 * sizeof(float) * state->mHistSize);
    return 0;
}

void Resampler16k::Store(float sample)
{
    mHistPos = (mHistPos + 1) & mHistMask;
    History()[mHistPos] = sample;
    History()[mHistPos + mHistSize] = sample;
}

int Resampler16k::Process(int n, const float* in, float* out)
{
    if (n != GetInputFrameSize()) return -1;
    const float* history = History();
    const Resampler16kPhases& phases = *mPhases;
    int consumed = 0;
    if (mStarted == 0) {
        mHistPos = mHistMask; // the first input lands at index 0
        Store(in[0]);
        mStarted = 1;
        consumed = 1;
    }
    for (unsigned j = 0; j < mOutFrame; ++j) {
        // Coefficient mPhase + kL weighs the input k steps before the newest.
        const unsigned length = phases.length[mPhase];
        const float* window = history + mHistPos + mHistSize + 1 - length;
        out[j] = phases.dot(phases.coefficients + phases.offset[mPhase], window, length);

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
    if (consumed < n) {
        mPendingSample = in[consumed];
        mPendingFlag = 1;
    } else {
        mPendingFlag = 0;
    }
    return 0;
}
