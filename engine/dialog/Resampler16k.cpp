#include "engine/dialog/Resampler16k.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <utility>

#include "engine/common/ProcessorFeatures.h"
#include "engine/common/VectorLanes.h"
#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/FloatVector.h"

namespace {

struct RateRow
{
  int inRate;
  unsigned up;
  unsigned down;
  unsigned taps;
  double cutoff;  // normalised to half the filter's rate (L x input rate)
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

typedef float Float8 __attribute__((vector_size(32)));

// The two widths the filter passes run in differ in two steps, each kept as it was measured (their
// results differ by rounding): four lanes multiply and add apart on every processor and add up a
// single sum's lanes in pairs, ((l0 + l1) + (l2 + l3)); eight, where the processor has AVX2 and
// FMA, multiply and add in one fused step and fold a single sum's lanes in halves.
__attribute__((always_inline)) inline void MultiplyAdd(Float4& sum, const Float4& a, const Float4& b)
{
  sum += a * b;
}

__attribute__((target("avx2,fma"))) inline void MultiplyAdd(Float8& sum, const Float8& a, const Float8& b)
{
  sum = _mm256_fmadd_ps(a, b, sum);
}

__attribute__((always_inline)) inline float SingleSum(const Float4& v)
{
  return (v[0] + v[1]) + (v[2] + v[3]);
}

// ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)).
__attribute__((target("avx2,fma"))) inline float SingleSum(const Float8& v)
{
  const Float4 half = __builtin_shufflevector(v, v, 0, 1, 2, 3) + __builtin_shufflevector(v, v, 4, 5, 6, 7);
  const Float4 pair = half + __builtin_shufflevector(half, half, 2, 3, 2, 3);
  return pair[0] + pair[1];
}

// Sum of a[i] x b[i] over n values, n a multiple of four vectors; four running sums hide the
// latency.
template <class V>
__attribute__((always_inline)) inline float DotIn(const float* a, const float* b, unsigned n)
{
  constexpr unsigned kLanes = sizeof(V) / sizeof(float);
  V sums[4] = {};
  for (unsigned i = 0; i < n; i += 4 * kLanes) {
#pragma GCC unroll 4
    for (unsigned j = 0; j < 4; ++j) {
      V x, y;
      LoadLanes(x, a + i + j * kLanes);
      LoadLanes(y, b + i + j * kLanes);
      MultiplyAdd(sums[j], x, y);
    }
  }
  return SingleSum(V((sums[0] + sums[1]) + (sums[2] + sums[3])));
}

// Two sums of DotIn's kind, a[k] by b[k] over n values each, to the bit as DotIn forms them, in
// one pass: the two sets of running sums interleave, so that the chains of one hide the latency of
// the other's.
template <class V>
__attribute__((always_inline)) inline void PairDotIn(const float* const a[2], const float* const b[2], unsigned n,
                                                     float* out)
{
  constexpr unsigned kLanes = sizeof(V) / sizeof(float);
  V sums[2][4] = {};
  for (unsigned i = 0; i < n; i += 4 * kLanes) {
#pragma GCC unroll 4
    for (unsigned j = 0; j < 4; ++j) {
#pragma GCC unroll 2
      for (unsigned k = 0; k < 2; ++k) {
        V x, y;
        LoadLanes(x, a[k] + i + j * kLanes);
        LoadLanes(y, b[k] + i + j * kLanes);
        MultiplyAdd(sums[k][j], x, y);
      }
    }
  }
  for (unsigned k = 0; k < 2; ++k) out[k] = SingleSum(V((sums[k][0] + sums[k][1]) + (sums[k][2] + sums[k][3])));
}

// The first lane of the pair that lane `lane` of PairSums adds up, of the two vectors' 2 x lanes.
constexpr int PairStart(int lane, int lanes)
{
  return (lane % 4 < 2 ? 0 : lanes - 4) + lane + lane % 4;
}

// sums = the sums of adjacent lane pairs of a and b, block by block of four lanes: block q of sums
// holds a(4q) + a(4q + 1), a(4q + 2) + a(4q + 3), then the same of b.
template <class V, std::size_t... L>
__attribute__((always_inline)) inline void PairSums(V& sums, const V& a, const V& b, std::index_sequence<L...>)
{
  constexpr int kLanes = int(sizeof...(L));
  sums = __builtin_shufflevector(a, b, PairStart(int(L), kLanes)...) +
         __builtin_shufflevector(a, b, (PairStart(int(L), kLanes) + 1)...);
}

// v = v plus its lanes Half further on, in the lanes before Half.
template <int Half, class V, std::size_t... L>
__attribute__((always_inline)) inline void FoldHalves(V& v, std::index_sequence<L...>)
{
  v += __builtin_shufflevector(v, v, int((L + Half) % sizeof...(L))...);
}

// Four sums of c[i] x w_k[i] at once, sharing the loads of c; n a multiple of the lanes.
template <class V>
__attribute__((always_inline)) inline void QuadDotIn(const float* c, const float* const w[4], unsigned n, float* out)
{
  constexpr unsigned kLanes = sizeof(V) / sizeof(float);
  constexpr auto kLaneIndices = std::make_index_sequence<kLanes>();
  V sums[4] = {};
  for (unsigned i = 0; i < n; i += kLanes) {
    V coefficient;
    LoadLanes(coefficient, c + i);
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) {
      V window;
      LoadLanes(window, w[k] + i);
      MultiplyAdd(sums[k], coefficient, window);
    }
  }
  // Each sum's lanes are added in pairs, then pairs of pairs, within each block of four lanes (the
  // four sums side by side), and the blocks are then folded in halves.
  V pairs01, pairs23, all;
  PairSums(pairs01, sums[0], sums[1], kLaneIndices);
  PairSums(pairs23, sums[2], sums[3], kLaneIndices);
  PairSums(all, pairs01, pairs23, kLaneIndices);
  if constexpr (kLanes >= 16) FoldHalves<8>(all, kLaneIndices);
  if constexpr (kLanes >= 8) FoldHalves<4>(all, kLaneIndices);
  for (unsigned k = 0; k < 4; ++k) out[k] = all[k];
}

float DotFour(const float* a, const float* b, unsigned n)
{
  return DotIn<Float4>(a, b, n);
}

__attribute__((target("avx2,fma"), flatten)) float DotEight(const float* a, const float* b, unsigned n)
{
  return DotIn<Float8>(a, b, n);
}

void PairDotFour(const float* const a[2], const float* const b[2], unsigned n, float* out)
{
  PairDotIn<Float4>(a, b, n, out);
}

__attribute__((target("avx2,fma"), flatten)) void PairDotEight(const float* const a[2], const float* const b[2],
                                                               unsigned n, float* out)
{
  PairDotIn<Float8>(a, b, n, out);
}

void QuadDotFour(const float* c, const float* const w[4], unsigned n, float* out)
{
  QuadDotIn<Float4>(c, w, n, out);
}

__attribute__((target("avx2,fma"), flatten)) void QuadDotEight(const float* c, const float* const w[4], unsigned n,
                                                               float* out)
{
  QuadDotIn<Float8>(c, w, n, out);
}

// Where a sixteen-output pass finds its window: kAnyAlignment for unaligned loads, else the
// window's index in floats from a 64-byte boundary.
constexpr unsigned kAnyAlignment = 16;

// The sixteen window values from float Offset on. With the window's alignment known they come
// from the one or two aligned 64-byte blocks that hold them, joined by an align-right, in place
// of a load split across two cache lines; reading whole blocks reads up to 15 floats past the
// values, which the buffer's spare covers.
template <unsigned Alignment, unsigned Offset>
__attribute__((target("avx512f"), always_inline)) inline __m512 WindowValues(const float* window)
{
  if constexpr (Alignment == kAnyAlignment) {
    return _mm512_loadu_ps(window + Offset);
  } else {
    constexpr unsigned kFromBlock = Alignment + Offset;
    const float* block = window - Alignment + kFromBlock / 16 * 16;
    if constexpr (kFromBlock % 16 == 0) {
      return _mm512_load_ps(block);
    } else {
      const __m512i low = _mm512_castps_si512(_mm512_load_ps(block));
      const __m512i high = _mm512_castps_si512(_mm512_load_ps(block + 16));
      // All lanes taken; the masked form spares the unmasked one's undefined source.
      return _mm512_castsi512_ps(_mm512_mask_alignr_epi32(low, 0xffff, high, low, kFromBlock % 16));
    }
  }
}

// Sixteen outputs of QuadDotEight's kind at once, each to the bit as QuadDotEight forms it: its eight
// lanes run the same chains of fused multiply-adds and are added up in the same tree. Output i + 8
// starts 8 x Down inputs after output i, so one sixteen-float vector of the window serves output i
// in its low half and output i + 8, Down - 1 steps behind, in its high half. `paired` holds those
// steps' coefficients side by side (Length / 8 + Down - 1 rows of sixteen); masks keep each half
// out of the steps that are not its own.
template <unsigned Length, unsigned Down, unsigned Alignment>
struct SixteenDots
{
  static constexpr unsigned kSteps = Length / 8;
  static constexpr unsigned kSkew = Down - 1;

  // Step Row of the eight sums, for outputs I... and I... + 8.
  template <unsigned Row, unsigned... I>
  __attribute__((target("avx512f"), always_inline)) static inline void
  Step(const float* paired, const float* window, __m512 (&sums)[8], std::integer_sequence<unsigned, I...>)
  {
    const __m512 coefficients = _mm512_load_ps(paired + 16 * Row);
    if constexpr (Row < kSkew) {
      ((sums[I] =
            _mm512_mask3_fmadd_ps(coefficients, WindowValues<Alignment, 8 * Row + I * Down>(window), sums[I], 0x00ff)),
       ...);
    } else if constexpr (Row < kSteps) {
      ((sums[I] = _mm512_fmadd_ps(coefficients, WindowValues<Alignment, 8 * Row + I * Down>(window), sums[I])), ...);
    } else {
      ((sums[I] =
            _mm512_mask3_fmadd_ps(coefficients, WindowValues<Alignment, 8 * Row + I * Down>(window), sums[I], 0xff00)),
       ...);
    }
  }

  template <unsigned... Row>
  __attribute__((target("avx512f"), always_inline)) static inline void
  Steps(const float* paired, const float* window, __m512 (&sums)[8], std::integer_sequence<unsigned, Row...>)
  {
    (Step<Row>(paired, window, sums, std::make_integer_sequence<unsigned, 8>()), ...);
  }

  __attribute__((target("avx512f"))) static void Run(const float* paired, const float* window, float* out)
  {
    __m512 sums[8];
#pragma GCC unroll 8
    for (unsigned i = 0; i < 8; ++i) sums[i] = _mm512_setzero_ps();
    Steps(paired, window, sums, std::make_integer_sequence<unsigned, kSteps + kSkew>());
    StoreLaneSums(sums, out);
  }

  // Adds up each output's eight lanes as ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)), the
  // tree of QuadDotEight, for all sixteen outputs together: each round adds the even lanes of two
  // vectors to their odd lanes, and the last round puts the outputs in order.
  __attribute__((target("avx512f"), always_inline)) static inline void StoreLaneSums(const __m512 (&sums)[8],
                                                                                     float* out)
  {
    const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odd = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    // Pairs of lanes, four per output: pairs[p] holds outputs 2p, 2p + 8, 2p + 1, 2p + 9.
    __m512 pairs[4];
#pragma GCC unroll 4
    for (unsigned p = 0; p < 4; ++p)
      pairs[p] = _mm512_add_ps(_mm512_permutex2var_ps(sums[2 * p], even, sums[2 * p + 1]),
                               _mm512_permutex2var_ps(sums[2 * p], odd, sums[2 * p + 1]));
    // Quads, two per output: quads[0] holds outputs 0, 8, 1, 9, 2, 10, 3, 11; quads[1] 4, 12, 5, ...
    __m512 quads[2];
#pragma GCC unroll 2
    for (unsigned q = 0; q < 2; ++q)
      quads[q] = _mm512_add_ps(_mm512_permutex2var_ps(pairs[2 * q], even, pairs[2 * q + 1]),
                               _mm512_permutex2var_ps(pairs[2 * q], odd, pairs[2 * q + 1]));
    const __m512i firstQuads = _mm512_set_epi32(30, 26, 22, 18, 14, 10, 6, 2, 28, 24, 20, 16, 12, 8, 4, 0);
    const __m512i secondQuads = _mm512_set_epi32(31, 27, 23, 19, 15, 11, 7, 3, 29, 25, 21, 17, 13, 9, 5, 1);
    _mm512_storeu_ps(out, _mm512_add_ps(_mm512_permutex2var_ps(quads[0], firstQuads, quads[1]),
                                        _mm512_permutex2var_ps(quads[0], secondQuads, quads[1])));
  }
};

bool HasAvx2()
{
  static const bool has = HasFourLanes();
  return has;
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

}  // namespace

// The prototype split into its L + 1 phases (0 .. L): phase p holds coefficients p, p + L, ...
// in reverse order, zero-padded in front to a multiple of 32, so that one pass over the newest
// history samples in time order applies them.
struct Resampler16kPhases
{
  const float* coefficients;
  const unsigned* offset;  // of each phase in coefficients
  const unsigned* length;  // padded length of each phase
  float (*dot)(const float*, const float*, unsigned);
  void (*quadDot)(const float*, const float* const[4], unsigned, float*);
  // With upsampling: two outputs of their own phases in one pass.
  void (*pairDot)(const float* const[2], const float* const[2], unsigned, float*);
  // Without upsampling, where the processor has AVX-512: phase 1 sixteen outputs at a time, for
  // a window at 0, 4, 8 or 12 floats from a 64-byte boundary (as in memory aligned to 16 bytes)
  // and, last, for any window.
  void (*sixteenDots[5])(const float* paired, const float* window, float* out);
  const float* paired;  // phase 1 in the rows sixteenDots reads

  // The pass for the window; null where there is none.
  void (*SixteenDotsFor(const float* window) const)(const float*, const float*, float*)
  {
    const unsigned alignment = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window) / sizeof(float) % 16);
    return sixteenDots[alignment % 4 == 0 ? alignment / 4 : 4];
  }
};

namespace {

// Static storage for the phases of one rate, filled once; phase p starts at p x kStride.
template <int Index>
struct PhaseStorage
{
  static constexpr RateRow kRow = kRates[Index];
  static constexpr unsigned kPhases = kRow.up + 1;
  static constexpr unsigned kStride = PadTo32((kRow.taps + kRow.up - 1) / kRow.up);

  // Phase 1's padded length without upsampling, and the rows of its paired table.
  static constexpr unsigned kPhaseOneLength = PadTo32(kRow.taps - 1);
  static constexpr unsigned kPairedRows = kRow.up == 1 ? kPhaseOneLength / 8 + kRow.down - 1 : 0;

  float coefficients[kPhases * kStride] = {};
  unsigned offset[kPhases] = {};
  unsigned length[kPhases] = {};
  alignas(64) float paired[16 * kPairedRows + 16] = {};

  explicit PhaseStorage(const float* prototype)
  {
    for (unsigned p = 0; p < kPhases; ++p) {
      const unsigned count = p < kRow.taps ? (kRow.taps - p + kRow.up - 1) / kRow.up : 0;
      offset[p] = p * kStride;
      length[p] = PadTo32(count);
      float* last = coefficients + offset[p] + length[p] - 1;
      for (unsigned k = 0; k < count; ++k) last[-static_cast<int>(k)] = prototype[p + k * kRow.up];
    }
    // Row t: phase 1's step t in the low half, its step t - (down - 1) in the high half.
    const unsigned steps = kPhaseOneLength / 8, skew = kRow.down - 1;
    for (unsigned t = 0; kRow.up == 1 && t < steps + skew; ++t) {
      for (unsigned l = 0; l < 8; ++l) {
        paired[16 * t + l] = t < steps ? coefficients[offset[1] + 8 * t + l] : 0.0f;
        paired[16 * t + 8 + l] = t >= skew ? coefficients[offset[1] + 8 * (t - skew) + l] : 0.0f;
      }
    }
  }

  template <unsigned Alignment>
  static void (*SixteenDotsIfAny())(const float*, const float*, float*)
  {
    // Built for the rates without upsampling only: unrolled at 44100 Hz it would be vast.
    if constexpr (kRow.up != 1) {
      return nullptr;
    } else {
      return HasEightLanes() ? SixteenDots<kPhaseOneLength, kRow.down, Alignment>::Run : nullptr;
    }
  }
};

template <int Index>
const Resampler16kPhases* PhaseTable()
{
  static const PhaseStorage<Index> storage(PrototypeTable<Index>());
  static const Resampler16kPhases phases = {
      storage.coefficients,
      storage.offset,
      storage.length,
      HasAvx2() ? DotEight : DotFour,
      HasAvx2() ? QuadDotEight : QuadDotFour,
      HasAvx2() ? PairDotEight : PairDotFour,
      {PhaseStorage<Index>::template SixteenDotsIfAny<0>(), PhaseStorage<Index>::template SixteenDotsIfAny<4>(),
       PhaseStorage<Index>::template SixteenDotsIfAny<8>(), PhaseStorage<Index>::template SixteenDotsIfAny<12>(),
       PhaseStorage<Index>::template SixteenDotsIfAny<kAnyAlignment>()},
      storage.paired};
  return &phases;
}

}  // namespace

const float* Resampler16k::Coefficients(int inRate, int* taps)
{
  const RateRow* row = FindRate(inRate, 16000);
  if (row == nullptr) return nullptr;
  if (taps != nullptr) *taps = static_cast<int>(row->taps);
  if (inRate == 32000) return PrototypeTable<0>();
  if (inRate == 44100) return PrototypeTable<1>();
  return PrototypeTable<2>();
}

namespace {

// The kept inputs, one call's inputs and a spare, in whole vectors.
unsigned BufferFloats(const RateRow& row, unsigned inFrame)
{
  return (HistorySize(row) + inFrame + 1 + 3) & ~3u;
}

// Floats after the buffer that the sixteen-output passes may read, reading whole 64-byte blocks,
// but never use.
constexpr unsigned kReadSpare = 16;

unsigned InputFrame(const RateRow& row, unsigned outFrame)
{
  return outFrame * row.down / row.up + (row.down % row.up != 0 ? 1 : 0);
}

}  // namespace

int Resampler16k::GetMemSize(int inRate, int outRate, int outFrame, int* inFrame)
{
  const RateRow* row = FindRate(inRate, outRate);
  if (row == nullptr || outFrame <= 0) return 0;
  const unsigned frame = InputFrame(*row, static_cast<unsigned>(outFrame));
  if (inFrame != nullptr) *inFrame = static_cast<int>(frame);
  return kHeaderBytes + 4 * static_cast<int>(BufferFloats(*row, frame) + kReadSpare);
}

int Resampler16k::Init(void* memory, int size, int outFrame, int inRate, int outRate)
{
  const int bytes = GetMemSize(inRate, outRate, outFrame, nullptr);
  if (bytes == 0 || size < bytes) return -1;
  Resampler16k* state = CreateInCallerMemory<Resampler16k>(memory, size);
  if (state == nullptr) return -1;
  const RateRow& row = *FindRate(inRate, outRate);
  state->mUp = row.up;
  state->mDown = row.down;
  state->mOutFrame = static_cast<unsigned>(outFrame);
  state->mInFrame = InputFrame(row, state->mOutFrame);
  state->mTaps = row.taps;
  state->mHistSize = HistorySize(row);
  state->mCapacity = BufferFloats(row, state->mInFrame);
  state->mWidePasses = 1;
  state->mCoefficients = Coefficients(inRate, nullptr);
  state->mPhases = inRate == 32000 ? PhaseTable<0>() : inRate == 44100 ? PhaseTable<1>() : PhaseTable<2>();
  std::memset(state->History(), 0, sizeof(float) * (state->mCapacity + kReadSpare));
  return 0;
}

int Resampler16k::Process(int n, const float* in, float* out)
{
  if (n != GetInputFrameSize()) return -1;
  std::memcpy(Inputs(), in, sizeof(float) * static_cast<unsigned>(n));
  ProcessInputs(out);
  return 0;
}

// The next two outputs in one pass where both phases have the same length and both steps of the
// phase stay within the inputs there are (as they do but at the end of a call); false, with
// nothing done, elsewhere.
bool Resampler16k::PairOfOutputs(const Resampler16kPhases& phases, const float* buffer, unsigned& newest,
                                 unsigned filled, float* out)
{
  unsigned phase = mPhase, last = newest;
  const float* coefficients[2];
  const float* windows[2];
  unsigned length = 0;
  for (unsigned k = 0; k < 2; ++k) {
    if (k == 1 && phases.length[phase] != length) return false;
    length = phases.length[phase];
    coefficients[k] = phases.coefficients + phases.offset[phase];
    windows[k] = buffer + last + 1 - length;
    for (phase += mDown; phase > mUp; phase -= mUp) ++last;
  }
  if (last >= filled) return false;
  phases.pairDot(coefficients, windows, length, out);
  mPhase = phase;
  newest = last;
  return true;
}

void Resampler16k::ProcessInputs(float* out)
{
  float* buffer = History();
  const Resampler16kPhases& phases = *mPhases;

  // The kept inputs end at mHistSize - 1; the pending input and this call's follow them.
  unsigned filled = mHistSize;
  if (mPendingFlag != 0) buffer[filled++] = mPendingSample;
  filled += static_cast<unsigned>(GetInputFrameSize());
  unsigned newest = mHistSize - 1;
  if (mStarted == 0) {
    newest = mHistSize;  // the very first input is taken before the first output
    mStarted = 1;
  }

  unsigned j = 0;
  while (j < mOutFrame) {
    // Coefficient mPhase + kL weighs the input k steps before the newest.
    const unsigned length = phases.length[mPhase];
    const float* coefficients = phases.coefficients + phases.offset[mPhase];
    if (mWidePasses != 0 && phases.sixteenDots[0] != nullptr && mPhase == 1 && j + 16 <= mOutFrame &&
        newest + 16 * mDown < filled) {
      const float* window = buffer + newest + 1 - length;
      phases.SixteenDotsFor(window)(phases.paired, window, out + j);
      newest += 16 * mDown;
      j += 16;
      continue;
    }
    if (mUp == 1 && mPhase == 1 && j + 4 <= mOutFrame && newest + 4 * mDown < filled) {
      // Without upsampling every output after the first uses phase 1 and takes M inputs:
      // four outputs share one pass over it.
      const float* windows[4];
      for (unsigned k = 0; k < 4; ++k) windows[k] = buffer + newest + k * mDown + 1 - length;
      phases.quadDot(coefficients, windows, length, out + j);
      newest += 4 * mDown;
      j += 4;
      continue;
    }
    if (mWidePasses != 0 && mUp > 1 && j + 2 <= mOutFrame && PairOfOutputs(phases, buffer, newest, filled, out + j)) {
      j += 2;
      continue;
    }
    out[j++] = phases.dot(coefficients, buffer + newest + 1 - length, length);
    Advance(buffer, newest, filled);
  }

  // An input not taken waits for the next call; the newest mHistSize inputs move to the front.
  mPendingFlag = newest + 1 < filled ? 1 : 0;
  if (mPendingFlag != 0) mPendingSample = buffer[newest + 1];
  std::memmove(buffer, buffer + newest + 1 - mHistSize, sizeof(float) * mHistSize);
}
