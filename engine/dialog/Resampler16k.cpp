#include "engine/dialog/Resampler16k.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <utility>

#include "engine/common/ProcessorFeatures.h"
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

// Sum of a[i] x b[i] over n values, n a multiple of 32; four running sums hide the latency.
float DotSse(const float* a, const float* b, unsigned n)
{
  Float4 s0 = {0.0f, 0.0f, 0.0f, 0.0f};
  Float4 s1 = s0, s2 = s0, s3 = s0;
  for (unsigned i = 0; i < n; i += 16) {
    s0 += LoadFloat4(a + i) * LoadFloat4(b + i);
    s1 += LoadFloat4(a + i + 4) * LoadFloat4(b + i + 4);
    s2 += LoadFloat4(a + i + 8) * LoadFloat4(b + i + 8);
    s3 += LoadFloat4(a + i + 12) * LoadFloat4(b + i + 12);
  }
  const Float4 sum = (s0 + s1) + (s2 + s3);
  return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

// Horizontal sum of the eight lanes.
__attribute__((target("avx2,fma"))) float SumLanes(__m256 v)
{
  const __m128 half = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  const __m128 pair = _mm_add_ps(half, _mm_movehl_ps(half, half));
  return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

// The same with eight lanes and fused multiply-adds where the processor has them; the sums are
// formed in another order, which changes the result by rounding only.
__attribute__((target("avx2,fma"))) float DotAvx(const float* a, const float* b, unsigned n)
{
  __m256 s0 = _mm256_setzero_ps();
  __m256 s1 = s0, s2 = s0, s3 = s0;
  for (unsigned i = 0; i < n; i += 32) {
    s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
    s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), s1);
    s2 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16), s2);
    s3 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24), s3);
  }
  return SumLanes(_mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3)));
}

// Two sums of DotSse's kind, a[k] by b[k] over n values each.
void PairDotSse(const float* const a[2], const float* const b[2], unsigned n, float* out)
{
  out[0] = DotSse(a[0], b[0], n);
  out[1] = DotSse(a[1], b[1], n);
}

// Two sums of DotAvx's kind in one pass, each to the bit as DotAvx forms it: the two sets of
// running sums interleave, so that the chains of one hide the latency of the other's.
__attribute__((target("avx2,fma"))) void PairDotAvx(const float* const a[2], const float* const b[2], unsigned n,
                                                    float* out)
{
  __m256 s0 = _mm256_setzero_ps();
  __m256 s1 = s0, s2 = s0, s3 = s0, t0 = s0, t1 = s0, t2 = s0, t3 = s0;
  const float *a0 = a[0], *b0 = b[0], *a1 = a[1], *b1 = b[1];
  for (unsigned i = 0; i < n; i += 32) {
    s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a0 + i), _mm256_loadu_ps(b0 + i), s0);
    t0 = _mm256_fmadd_ps(_mm256_loadu_ps(a1 + i), _mm256_loadu_ps(b1 + i), t0);
    s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a0 + i + 8), _mm256_loadu_ps(b0 + i + 8), s1);
    t1 = _mm256_fmadd_ps(_mm256_loadu_ps(a1 + i + 8), _mm256_loadu_ps(b1 + i + 8), t1);
    s2 = _mm256_fmadd_ps(_mm256_loadu_ps(a0 + i + 16), _mm256_loadu_ps(b0 + i + 16), s2);
    t2 = _mm256_fmadd_ps(_mm256_loadu_ps(a1 + i + 16), _mm256_loadu_ps(b1 + i + 16), t2);
    s3 = _mm256_fmadd_ps(_mm256_loadu_ps(a0 + i + 24), _mm256_loadu_ps(b0 + i + 24), s3);
    t3 = _mm256_fmadd_ps(_mm256_loadu_ps(a1 + i + 24), _mm256_loadu_ps(b1 + i + 24), t3);
  }
  out[0] = SumLanes(_mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3)));
  out[1] = SumLanes(_mm256_add_ps(_mm256_add_ps(t0, t1), _mm256_add_ps(t2, t3)));
}

// Four sums of c[i] x w_k[i] at once, sharing the loads of c; n a multiple of 32.
void QuadDotSse(const float* c, const float* const w[4], unsigned n, float* out)
{
  Float4 s0 = {0.0f, 0.0f, 0.0f, 0.0f};
  Float4 s1 = s0, s2 = s0, s3 = s0;
  for (unsigned i = 0; i < n; i += 4) {
    const Float4 coefficient = LoadFloat4(c + i);
    s0 += coefficient * LoadFloat4(w[0] + i);
    s1 += coefficient * LoadFloat4(w[1] + i);
    s2 += coefficient * LoadFloat4(w[2] + i);
    s3 += coefficient * LoadFloat4(w[3] + i);
  }
  out[0] = (s0[0] + s0[1]) + (s0[2] + s0[3]);
  out[1] = (s1[0] + s1[1]) + (s1[2] + s1[3]);
  out[2] = (s2[0] + s2[1]) + (s2[2] + s2[3]);
  out[3] = (s3[0] + s3[1]) + (s3[2] + s3[3]);
}

__attribute__((target("avx2,fma"))) void QuadDotAvx(const float* c, const float* const w[4], unsigned n, float* out)
{
  __m256 s0 = _mm256_setzero_ps();
  __m256 s1 = s0, s2 = s0, s3 = s0;
  for (unsigned i = 0; i < n; i += 8) {
    const __m256 coefficient = _mm256_loadu_ps(c + i);
    s0 = _mm256_fmadd_ps(coefficient, _mm256_loadu_ps(w[0] + i), s0);
    s1 = _mm256_fmadd_ps(coefficient, _mm256_loadu_ps(w[1] + i), s1);
    s2 = _mm256_fmadd_ps(coefficient, _mm256_loadu_ps(w[2] + i), s2);
    s3 = _mm256_fmadd_ps(coefficient, _mm256_loadu_ps(w[3] + i), s3);
  }
  // Fold the eight lanes of the four sums into one vector of four outputs.
  const __m256 pairs01 = _mm256_hadd_ps(s0, s1);
  const __m256 pairs23 = _mm256_hadd_ps(s2, s3);
  const __m256 quads = _mm256_hadd_ps(pairs01, pairs23);
  const __m128 sums = _mm_add_ps(_mm256_castps256_ps128(quads), _mm256_extractf128_ps(quads, 1));
  _mm_storeu_ps(out, sums);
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

// Sixteen outputs of QuadDotAvx's kind at once, each to the bit as QuadDotAvx forms it: its eight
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
  // tree of QuadDotAvx, for all sixteen outputs together: each round adds the even lanes of two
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

using DotFunction = float (*)(const float*, const float*, unsigned);
using QuadDotFunction = void (*)(const float*, const float* const[4], unsigned, float*);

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
      HasAvx2() ? DotAvx : DotSse,
      HasAvx2() ? QuadDotAvx : QuadDotSse,
      HasAvx2() ? PairDotAvx : PairDotSse,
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
