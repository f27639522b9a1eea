#include "engine/dialog/FFT.h"

#include "engine/common/ProcessorFeatures.h"
#include "engine/common/VectorLanes.h"
#include "engine/dialog/FloatVector.h"

#include <cmath>
#include <utility>

namespace {

constexpr int kMaxSize = 1024;

// Twiddles of every span from 4 to kMaxSize and the bit-reversed index of every size, built once
// at load time. The twiddles of a span come from its rotation recurrence in single precision,
// w_0 = 1, w_(j+1) = w_j (cos t - i sin t) with t = 2 pi / span rounded to single precision,
// exactly the values a recurrence run inside every transform would give.
struct FFTTables
{
  // Span s keeps its s/2 twiddles from index s/2 - 2 on.
  float twiddleRe[kMaxSize];
  float twiddleIm[kMaxSize];
  // Size n keeps its n bit-reversed indices from index n - 2 on.
  unsigned short reversed[2 * kMaxSize];
  // For the stages within a vector: row r for span 4 << r, lane i holding the span's twiddle
  // i mod (span / 2); the values of the lower lanes of each span are never used.
  static constexpr int kLaneSpans = 3;
  float laneTwiddleRe[kLaneSpans][16];
  float laneTwiddleIm[kLaneSpans][16];

  FFTTables()
  {
    for (int span = 4; span <= kMaxSize; span *= 2) {
      const int half = span / 2;
      const float theta = static_cast<float>(2.0 * M_PI / span);
      const float stepRe = static_cast<float>(std::cos(static_cast<double>(theta)));
      const float stepIm = -static_cast<float>(std::sin(static_cast<double>(theta)));
      float wRe = 1.0f;
      float wIm = 0.0f;
      for (int j = 0; j < half; ++j) {
        twiddleRe[half - 2 + j] = wRe;
        twiddleIm[half - 2 + j] = wIm;
        const float nextRe = wRe * stepRe - wIm * stepIm;
        wIm = wRe * stepIm + wIm * stepRe;
        wRe = nextRe;
      }
    }
    for (int r = 0; r < kLaneSpans; ++r) {
      const int half = 2 << r;
      for (int i = 0; i < 16; ++i) {
        laneTwiddleRe[r][i] = twiddleRe[half - 2 + i % half];
        laneTwiddleIm[r][i] = twiddleIm[half - 2 + i % half];
      }
    }
    for (int n = 2; n <= kMaxSize; n *= 2) {
      int j = 0;
      for (int i = 0; i < n; ++i) {
        reversed[n - 2 + i] = static_cast<unsigned short>(j);
        int m = n / 2;
        while (m >= 1 && j >= m) {
          j -= m;
          m /= 2;
        }
        j += m;
      }
    }
  }
};

const FFTTables kTables;

// Vectors of eight and sixteen floats for the wider butterflies; only functions built for a
// processor with those lanes use them. Two floats serve the smallest transform's last stage.
typedef float Float2 __attribute__((vector_size(8)));
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));

// One stage of span `span` (at least twice the lanes of V): every pair (k, k + span/2) becomes
// (a + b, (a - b) w_j), j = k mod span. The butterflies of one stage are independent, so they run
// group by group, a vector at a time; every lane does the same operations as a single butterfly
// would, and the file is built without contraction, so no multiply and add are fused at any width.
template <class V>
__attribute__((always_inline)) inline void ButterfliesIn(float* re, float* im, int n, int span)
{
  constexpr int kLanes = int(sizeof(V) / sizeof(float));
  const int half = span / 2;
  const float* twiddleRe = kTables.twiddleRe + half - 2;
  const float* twiddleIm = kTables.twiddleIm + half - 2;
  for (int group = 0; group < n; group += span) {
    float* aRe = re + group;
    float* aIm = im + group;
    float* bRe = aRe + half;
    float* bIm = aIm + half;
    for (int j = 0; j < half; j += kLanes) {
      V xRe, xIm, yRe, yIm, tRe, tIm;
      LoadLanes(xRe, aRe + j);
      LoadLanes(xIm, aIm + j);
      LoadLanes(yRe, bRe + j);
      LoadLanes(yIm, bIm + j);
      LoadLanes(tRe, twiddleRe + j);
      LoadLanes(tIm, twiddleIm + j);
      StoreLanes(aRe + j, V(xRe + yRe));
      StoreLanes(aIm + j, V(xIm + yIm));
      const V dRe = xRe - yRe, dIm = xIm - yIm;
      StoreLanes(bRe + j, V(dRe * tRe - dIm * tIm));
      StoreLanes(bIm + j, V(dRe * tIm + dIm * tRe));
    }
  }
}

// Four at a time (spans of 8 or more) on every processor.
void Butterflies(float* re, float* im, int n, int span)
{
  ButterfliesIn<Float4>(re, im, n, span);
}

// Eight at a time (spans of 16 or more) where the processor has AVX2.
__attribute__((target("avx2"))) void WideButterflies(float* re, float* im, int n, int span)
{
  ButterfliesIn<Float8>(re, im, n, span);
}

// Sixteen at a time (spans of 32 or more) where the processor has AVX-512.
__attribute__((target("avx512f"))) void WidestButterflies(float* re, float* im, int n, int span)
{
  ButterfliesIn<Float16>(re, im, n, span);
}

// The first stage of a real signal (every imaginary part zero): the products with the zero
// imaginary parts are left out, which changes at most the sign of a zero result. half is at least
// the lanes of V.
template <class V>
__attribute__((always_inline)) inline void FirstRealStageIn(float* re, float* im, int n)
{
  constexpr int kLanes = int(sizeof(V) / sizeof(float));
  const int half = n / 2;
  const float* twiddleRe = kTables.twiddleRe + half - 2;
  const float* twiddleIm = kTables.twiddleIm + half - 2;
  const V zero = {};
  for (int j = 0; j < half; j += kLanes) {
    V x, y, tRe, tIm;
    LoadLanes(x, re + j);
    LoadLanes(y, re + half + j);
    LoadLanes(tRe, twiddleRe + j);
    LoadLanes(tIm, twiddleIm + j);
    const V d = x - y;
    StoreLanes(re + j, V(x + y));
    StoreLanes(im + j, zero);
    StoreLanes(re + half + j, V(d * tRe));
    StoreLanes(im + half + j, V(d * tIm));
  }
}

void FirstRealStage(float* re, float* im, int n)
{
  FirstRealStageIn<Float4>(re, im, n);
}

__attribute__((target("avx2"))) void WideFirstRealStage(float* re, float* im, int n)
{
  FirstRealStageIn<Float8>(re, im, n);
}

__attribute__((target("avx512f"))) void WidestFirstRealStage(float* re, float* im, int n)
{
  FirstRealStageIn<Float16>(re, im, n);
}

// One stage of span Span (at most the lanes of V) on values held in lanes, whose partners sit
// Span / 2 lanes away: the lower lane of each pair becomes a + b, the upper (a - b) w with the
// twiddles given for its lane (none for span 2), as a single butterfly forms them.
template <int Span, class V, std::size_t... L>
__attribute__((always_inline)) inline void StageInLanes(V& re, V& im, const V& twiddleRe, const V& twiddleIm,
                                                        std::index_sequence<L...>)
{
  constexpr int kLanes = int(sizeof...(L)), kHalf = Span / 2;
  const V partnerRe = __builtin_shufflevector(re, re, int(L) ^ kHalf...);
  const V partnerIm = __builtin_shufflevector(im, im, int(L) ^ kHalf...);
  const V sumRe = re + partnerRe, sumIm = im + partnerIm;
  V differenceRe = partnerRe - re, differenceIm = partnerIm - im;
  if constexpr (Span > 2) {
    const V productRe = differenceRe * twiddleRe - differenceIm * twiddleIm;
    differenceIm = differenceRe * twiddleIm + differenceIm * twiddleRe;
    differenceRe = productRe;
  }
  re = __builtin_shufflevector(differenceRe, sumRe, (int(L) & kHalf ? int(L) : kLanes + int(L))...);
  im = __builtin_shufflevector(differenceIm, sumIm, (int(L) & kHalf ? int(L) : kLanes + int(L))...);
}

// The stages from span First (at most the lanes of V) down to 2, a vector of values at a time, the
// partners brought over by shuffles within the vector; n is a multiple of the lanes.
template <class V, int First>
__attribute__((always_inline)) inline void LastStagesFrom(float* re, float* im, int n)
{
  constexpr int kLanes = int(sizeof(V) / sizeof(float));
  constexpr auto kLaneIndices = std::make_index_sequence<kLanes>();
  V twiddleRe[FFTTables::kLaneSpans] = {}, twiddleIm[FFTTables::kLaneSpans] = {};
  for (int r = 0; r < FFTTables::kLaneSpans && (4 << r) <= First; ++r) {
    LoadLanes(twiddleRe[r], kTables.laneTwiddleRe[r]);
    LoadLanes(twiddleIm[r], kTables.laneTwiddleIm[r]);
  }
  for (int k = 0; k < n; k += kLanes) {
    V vRe, vIm;
    LoadLanes(vRe, re + k);
    LoadLanes(vIm, im + k);
    if constexpr (First >= 16) StageInLanes<16>(vRe, vIm, twiddleRe[2], twiddleIm[2], kLaneIndices);
    if constexpr (First >= 8) StageInLanes<8>(vRe, vIm, twiddleRe[1], twiddleIm[1], kLaneIndices);
    if constexpr (First >= 4) StageInLanes<4>(vRe, vIm, twiddleRe[0], twiddleIm[0], kLaneIndices);
    StageInLanes<2>(vRe, vIm, twiddleRe[0], twiddleIm[0], kLaneIndices);
    StoreLanes(re + k, vRe);
    StoreLanes(im + k, vIm);
  }
}

// LastStagesFrom for a first span known at run time (at most the lanes of V).
template <class V>
__attribute__((always_inline)) inline void LastStagesIn(float* re, float* im, int n, int first)
{
  constexpr int kLanes = int(sizeof(V) / sizeof(float));
  if constexpr (kLanes >= 16)
    if (first >= 16) return LastStagesFrom<V, 16>(re, im, n);
  if constexpr (kLanes >= 8)
    if (first >= 8) return LastStagesFrom<V, 8>(re, im, n);
  if constexpr (kLanes >= 4)
    if (first >= 4) return LastStagesFrom<V, 4>(re, im, n);
  LastStagesFrom<V, 2>(re, im, n);
}

// The lanes of a and b taken alternately: even holds a0 a2 ... b0 b2 ..., odd a1 a3 ... b1 b3 ...
template <class V, std::size_t... L>
__attribute__((always_inline)) inline void Deinterleave(const V& a, const V& b, V& even, V& odd,
                                                        std::index_sequence<L...>)
{
  even = __builtin_shufflevector(a, b, 2 * int(L)...);
  odd = __builtin_shufflevector(a, b, (2 * int(L) + 1)...);
}

// The inverse of Deinterleave.
template <class V, std::size_t... L>
__attribute__((always_inline)) inline void Interleave(const V& even, const V& odd, V& a, V& b,
                                                      std::index_sequence<L...>)
{
  constexpr int kLanes = int(sizeof...(L));
  a = __builtin_shufflevector(even, odd, ((L % 2 ? kLanes : 0) + int(L) / 2)...);
  b = __builtin_shufflevector(even, odd, ((L % 2 ? kLanes : 0) + kLanes / 2 + int(L) / 2)...);
}

// The stages of span 4 and 2 in one pass over each group of four, with the same operations as one
// butterfly at a time: as many groups side by side as V has lanes, value m of group g brought to
// lane g of the m-th vector and back; n is a multiple of four times the lanes. No shuffle is
// needed between the stages, which on four lanes makes this faster than the stages within vectors.
template <class V>
__attribute__((always_inline)) inline void LastTwoStagesInGroups(float* re, float* im, int n)
{
  constexpr int kLanes = int(sizeof(V) / sizeof(float));
  constexpr auto kLaneIndices = std::make_index_sequence<kLanes>();
  const V twiddleRe = V{} + kTables.twiddleRe[1], twiddleIm = V{} + kTables.twiddleIm[1];  // w_1 of span 4
  const V one = V{} + 1.0f, zero = {};
  for (int k = 0; k < n; k += 4 * kLanes) {
    V x[2][4];  // real and imaginary parts of the four values of each group
    for (int part = 0; part < 2; ++part) {
      const float* values = (part == 0 ? re : im) + k;
      V v[4], even[2], odd[2];
      for (int m = 0; m < 4; ++m) LoadLanes(v[m], values + m * kLanes);
      Deinterleave(v[0], v[1], even[0], odd[0], kLaneIndices);
      Deinterleave(v[2], v[3], even[1], odd[1], kLaneIndices);
      Deinterleave(even[0], even[1], x[part][0], x[part][2], kLaneIndices);
      Deinterleave(odd[0], odd[1], x[part][1], x[part][3], kLaneIndices);
    }
    const V a0Re = x[0][0] + x[0][2], a0Im = x[1][0] + x[1][2];
    const V a1Re = x[0][1] + x[0][3], a1Im = x[1][1] + x[1][3];
    // w_0 = 1 + 0i, applied as the general product so that rounding stays the same.
    const V d0Re = x[0][0] - x[0][2], d0Im = x[1][0] - x[1][2];
    const V b0Re = d0Re * one - d0Im * zero, b0Im = d0Re * zero + d0Im * one;
    const V d1Re = x[0][1] - x[0][3], d1Im = x[1][1] - x[1][3];
    const V b1Re = d1Re * twiddleRe - d1Im * twiddleIm, b1Im = d1Re * twiddleIm + d1Im * twiddleRe;
    const V y[2][4] = {{a0Re + a1Re, a0Re - a1Re, b0Re + b1Re, b0Re - b1Re},
                       {a0Im + a1Im, a0Im - a1Im, b0Im + b1Im, b0Im - b1Im}};
    for (int part = 0; part < 2; ++part) {
      float* values = (part == 0 ? re : im) + k;
      V v[4], even[2], odd[2];
      Interleave(y[part][0], y[part][2], even[0], even[1], kLaneIndices);
      Interleave(y[part][1], y[part][3], odd[0], odd[1], kLaneIndices);
      Interleave(even[0], odd[0], v[0], v[1], kLaneIndices);
      Interleave(even[1], odd[1], v[2], v[3], kLaneIndices);
      for (int m = 0; m < 4; ++m) StoreLanes(values + m * kLanes, v[m]);
    }
  }
}

// Four at a time on every processor: in groups where there are sixteen values or more, else within
// vectors (of two for the transform of two values).
void LastStages(float* re, float* im, int n, int first)
{
  if (n >= 16) {
    LastTwoStagesInGroups<Float4>(re, im, n);
  } else if (n >= 4) {
    LastStagesIn<Float4>(re, im, n, first);
  } else {
    LastStagesIn<Float2>(re, im, n, first);
  }
}

__attribute__((target("avx2"))) void WideLastStages(float* re, float* im, int n, int first)
{
  LastStagesIn<Float8>(re, im, n, first);
}

__attribute__((target("avx512f"))) void WidestLastStages(float* re, float* im, int n, int first)
{
  LastStagesIn<Float16>(re, im, n, first);
}

void BitReverse(float* re, float* im, int n)
{
  const unsigned short* reversed = kTables.reversed + n - 2;
  for (int i = 0; i < n; ++i) {
    const int j = reversed[i];
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
}

// The stages from span `from` down to 2, in the widest lanes allowed; the bins stay in
// bit-reversed order. The spans wider than a vector run butterfly by butterfly in lanes, the rest
// within the vectors.
void Stages(float* re, float* im, int n, int from, int lanes)
{
  const int width = lanes >= 16 && n >= 16 ? 16 : lanes >= 8 && n >= 8 ? 8 : n >= 4 ? 4 : 2;
  int span = from;
  for (; span > width; span /= 2) {
    if (lanes >= 16 && span >= 32) {
      WidestButterflies(re, im, n, span);
    } else if (lanes >= 8 && span >= 16) {
      WideButterflies(re, im, n, span);
    } else {
      Butterflies(re, im, n, span);
    }
  }
  if (width == 16) {
    WidestLastStages(re, im, n, span);
  } else if (width == 8) {
    WideLastStages(re, im, n, span);
  } else {
    LastStages(re, im, n, span);
  }
}

bool Supported(int n)
{
  return n >= 2 && n <= kMaxSize && (n & (n - 1)) == 0;
}

}  // namespace

int FFTLanes()
{
  static const int lanes = HasEightLanes() ? 16 : HasFourLanes() ? 8 : 4;
  return lanes;
}

int FFT(float* re, float* im, int n, int lanes)
{
  if (!Supported(n)) return -1;
  Stages(re, im, n, n, lanes);
  BitReverse(re, im, n);
  return 0;
}

int RealFFTBitReversed(float* re, float* im, int n, int lanes)
{
  if (!Supported(n) || n < 8) return -1;
  if (lanes >= 16 && n >= 32) {
    WidestFirstRealStage(re, im, n);
  } else if (lanes >= 8 && n >= 16) {
    WideFirstRealStage(re, im, n);
  } else {
    FirstRealStage(re, im, n);
  }
  Stages(re, im, n, n / 2, lanes);
  return 0;
}

const unsigned short* BitReversedOrder(int n)
{
  return Supported(n) ? kTables.reversed + n - 2 : nullptr;
}
