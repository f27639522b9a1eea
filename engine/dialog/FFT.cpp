#include "engine/dialog/FFT.h"

#include "engine/common/ProcessorFeatures.h"
#include "engine/common/VectorLanes.h"
#include "engine/dialog/FloatVector.h"

#include <cmath>
#include <immintrin.h>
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
// processor with those lanes use them.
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

// The last stage: every pair (k, k + 1), k even, becomes (a + b, a - b).
void LastButterflies(float* re, float* im, int n)
{
  for (int k = 0; k < n; k += 2) {
    const float aRe = re[k], aIm = im[k];
    re[k] = aRe + re[k + 1];
    im[k] = aIm + im[k + 1];
    re[k + 1] = aRe - re[k + 1];
    im[k + 1] = aIm - im[k + 1];
  }
}

// The stages of span 4 and 2 in one pass over each group of four, with the same operations as
// one butterfly at a time; four groups side by side, turned into lanes by transposing.
void LastTwoStages(float* re, float* im, int n)
{
  const float wRe = kTables.twiddleRe[1], wIm = kTables.twiddleIm[1];  // w_1 of span 4
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 twiddleRe = _mm_set1_ps(wRe), twiddleIm = _mm_set1_ps(wIm);
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    __m128 x0Re = _mm_loadu_ps(re + k), x1Re = _mm_loadu_ps(re + k + 4);
    __m128 x2Re = _mm_loadu_ps(re + k + 8), x3Re = _mm_loadu_ps(re + k + 12);
    __m128 x0Im = _mm_loadu_ps(im + k), x1Im = _mm_loadu_ps(im + k + 4);
    __m128 x2Im = _mm_loadu_ps(im + k + 8), x3Im = _mm_loadu_ps(im + k + 12);
    // Lane g of xm now holds element m of group g.
    _MM_TRANSPOSE4_PS(x0Re, x1Re, x2Re, x3Re);
    _MM_TRANSPOSE4_PS(x0Im, x1Im, x2Im, x3Im);
    const __m128 a0Re = _mm_add_ps(x0Re, x2Re), a0Im = _mm_add_ps(x0Im, x2Im);
    const __m128 a1Re = _mm_add_ps(x1Re, x3Re), a1Im = _mm_add_ps(x1Im, x3Im);
    // w_0 = 1 + 0i, applied as the general product so that rounding stays the same.
    const __m128 d0Re = _mm_sub_ps(x0Re, x2Re), d0Im = _mm_sub_ps(x0Im, x2Im);
    const __m128 b0Re = _mm_sub_ps(_mm_mul_ps(d0Re, one), _mm_mul_ps(d0Im, zero));
    const __m128 b0Im = _mm_add_ps(_mm_mul_ps(d0Re, zero), _mm_mul_ps(d0Im, one));
    const __m128 d1Re = _mm_sub_ps(x1Re, x3Re), d1Im = _mm_sub_ps(x1Im, x3Im);
    const __m128 b1Re = _mm_sub_ps(_mm_mul_ps(d1Re, twiddleRe), _mm_mul_ps(d1Im, twiddleIm));
    const __m128 b1Im = _mm_add_ps(_mm_mul_ps(d1Re, twiddleIm), _mm_mul_ps(d1Im, twiddleRe));
    __m128 y0Re = _mm_add_ps(a0Re, a1Re), y1Re = _mm_sub_ps(a0Re, a1Re);
    __m128 y2Re = _mm_add_ps(b0Re, b1Re), y3Re = _mm_sub_ps(b0Re, b1Re);
    __m128 y0Im = _mm_add_ps(a0Im, a1Im), y1Im = _mm_sub_ps(a0Im, a1Im);
    __m128 y2Im = _mm_add_ps(b0Im, b1Im), y3Im = _mm_sub_ps(b0Im, b1Im);
    _MM_TRANSPOSE4_PS(y0Re, y1Re, y2Re, y3Re);
    _MM_TRANSPOSE4_PS(y0Im, y1Im, y2Im, y3Im);
    _mm_storeu_ps(re + k, y0Re);
    _mm_storeu_ps(re + k + 4, y1Re);
    _mm_storeu_ps(re + k + 8, y2Re);
    _mm_storeu_ps(re + k + 12, y3Re);
    _mm_storeu_ps(im + k, y0Im);
    _mm_storeu_ps(im + k + 4, y1Im);
    _mm_storeu_ps(im + k + 8, y2Im);
    _mm_storeu_ps(im + k + 12, y3Im);
  }
  for (; k < n; k += 4) {
    const float x0Re = re[k], x1Re = re[k + 1], x2Re = re[k + 2], x3Re = re[k + 3];
    const float x0Im = im[k], x1Im = im[k + 1], x2Im = im[k + 2], x3Im = im[k + 3];
    const float a0Re = x0Re + x2Re, a0Im = x0Im + x2Im;
    const float a1Re = x1Re + x3Re, a1Im = x1Im + x3Im;
    const float d0Re = x0Re - x2Re, d0Im = x0Im - x2Im;
    const float b0Re = d0Re * 1.0f - d0Im * 0.0f, b0Im = d0Re * 0.0f + d0Im * 1.0f;
    const float d1Re = x1Re - x3Re, d1Im = x1Im - x3Im;
    const float b1Re = d1Re * wRe - d1Im * wIm, b1Im = d1Re * wIm + d1Im * wRe;
    re[k] = a0Re + a1Re;
    im[k] = a0Im + a1Im;
    re[k + 1] = a0Re - a1Re;
    im[k + 1] = a0Im - a1Im;
    re[k + 2] = b0Re + b1Re;
    im[k + 2] = b0Im + b1Im;
    re[k + 3] = b0Re - b1Re;
    im[k + 3] = b0Im - b1Im;
  }
}

// A complex product as the butterflies form it: (re + i im)(tRe + i tIm), term by term.
__attribute__((target("avx512f"))) inline void Rotate(__m512& re, __m512& im, __m512 tRe, __m512 tIm)
{
  const __m512 productRe = _mm512_sub_ps(_mm512_mul_ps(re, tRe), _mm512_mul_ps(im, tIm));
  im = _mm512_add_ps(_mm512_mul_ps(re, tIm), _mm512_mul_ps(im, tRe));
  re = productRe;
}

// One stage of span 8, 4 or 2 on sixteen values held in lanes, whose partners sit `half` lanes
// away: `swapped` holds each lane's partner, the lanes in `lower` become a + b and the others
// (a - b) w with the twiddles given for their lanes, as the butterflies form them.
__attribute__((target("avx512f"))) inline void SmallSpan(__m512& re, __m512& im, __m512 swappedRe, __m512 swappedIm,
                                                         __mmask16 lower, const __m512* twiddleRe,
                                                         const __m512* twiddleIm)
{
  const __m512 sumRe = _mm512_add_ps(re, swappedRe), sumIm = _mm512_add_ps(im, swappedIm);
  __m512 differenceRe = _mm512_sub_ps(swappedRe, re), differenceIm = _mm512_sub_ps(swappedIm, im);
  if (twiddleRe != nullptr) Rotate(differenceRe, differenceIm, *twiddleRe, *twiddleIm);
  re = _mm512_mask_blend_ps(lower, differenceRe, sumRe);
  im = _mm512_mask_blend_ps(lower, differenceIm, sumIm);
}

// The stages of span 16 (when withSpan16), 8, 4 and 2 on sixteen values at a time, each lane doing
// what one butterfly does; the partners are brought over by shuffles within the vector.
__attribute__((target("avx512f"))) void LastStagesWidest(float* re, float* im, int n, bool withSpan16)
{
  // Span 16's twiddles w_0..w_7 in the upper eight lanes, span 8's w_0..w_3 in the upper four lanes
  // of each eight, span 4's w_0 and w_1 in the upper two of each four; the other lanes' values are
  // never used.
  alignas(64) float lanes[6][16];
  for (int i = 0; i < 16; ++i) {
    lanes[0][i] = kTables.twiddleRe[6 + i % 8];
    lanes[1][i] = kTables.twiddleIm[6 + i % 8];
    lanes[2][i] = kTables.twiddleRe[2 + i % 4];
    lanes[3][i] = kTables.twiddleIm[2 + i % 4];
    lanes[4][i] = kTables.twiddleRe[i % 2];
    lanes[5][i] = kTables.twiddleIm[i % 2];
  }
  const __m512 span16Re = _mm512_load_ps(lanes[0]), span16Im = _mm512_load_ps(lanes[1]);
  const __m512 span8Re = _mm512_load_ps(lanes[2]), span8Im = _mm512_load_ps(lanes[3]);
  const __m512 span4Re = _mm512_load_ps(lanes[4]), span4Im = _mm512_load_ps(lanes[5]);
  for (int k = 0; k < n; k += 16) {
    __m512 vRe = _mm512_loadu_ps(re + k), vIm = _mm512_loadu_ps(im + k);
    // Span 16: the two halves change places.
    if (withSpan16)
      SmallSpan(vRe, vIm, _mm512_mask_shuffle_f32x4(vRe, 0xffff, vRe, vRe, _MM_SHUFFLE(1, 0, 3, 2)),
                _mm512_mask_shuffle_f32x4(vIm, 0xffff, vIm, vIm, _MM_SHUFFLE(1, 0, 3, 2)), 0x00ff, &span16Re,
                &span16Im);
    // Span 8: the four-lane quarters change places in pairs.
    SmallSpan(vRe, vIm, _mm512_mask_shuffle_f32x4(vRe, 0xffff, vRe, vRe, _MM_SHUFFLE(2, 3, 0, 1)),
              _mm512_mask_shuffle_f32x4(vIm, 0xffff, vIm, vIm, _MM_SHUFFLE(2, 3, 0, 1)), 0x0f0f, &span8Re, &span8Im);
    // Span 4: pairs of lanes change places within each quarter.
    SmallSpan(vRe, vIm, _mm512_mask_permute_ps(vRe, 0xffff, vRe, _MM_SHUFFLE(1, 0, 3, 2)),
              _mm512_mask_permute_ps(vIm, 0xffff, vIm, _MM_SHUFFLE(1, 0, 3, 2)), 0x3333, &span4Re, &span4Im);
    // Span 2: neighbours change places, no twiddles.
    SmallSpan(vRe, vIm, _mm512_mask_permute_ps(vRe, 0xffff, vRe, _MM_SHUFFLE(2, 3, 0, 1)),
              _mm512_mask_permute_ps(vIm, 0xffff, vIm, _MM_SHUFFLE(2, 3, 0, 1)), 0x5555, nullptr, nullptr);
    _mm512_storeu_ps(re + k, vRe);
    _mm512_storeu_ps(im + k, vIm);
  }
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
// bit-reversed order.
void Stages(float* re, float* im, int n, int from, int lanes)
{
  if (lanes >= 16 && n >= 16) {
    for (int span = from; span >= 32; span /= 2) WidestButterflies(re, im, n, span);
    LastStagesWidest(re, im, n, from >= 16);
    return;
  }
  for (int span = from; span >= 8; span /= 2) {
    if (lanes >= 16 && span >= 32) {
      WidestButterflies(re, im, n, span);
    } else if (lanes >= 8 && span >= 16) {
      WideButterflies(re, im, n, span);
    } else {
      Butterflies(re, im, n, span);
    }
  }
  if (n >= 4) {
    LastTwoStages(re, im, n);
  } else {
    LastButterflies(re, im, n);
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
