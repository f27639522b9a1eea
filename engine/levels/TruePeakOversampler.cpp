#include "engine/levels/TruePeakOversampler.h"

#include "engine/common/ProcessorFeatures.h"

namespace {

// The four phases of the 4x interpolation filter; phases 2 and 3 are phases 1 and 0 reversed.
constexpr double kPhase0[12] = {0.0017089843750,  0.0109863281250,  -0.0196533203125, 0.0332031250000,
                                -0.0594482421875, 0.1373291015625,  0.9721679687500,  -0.1022949218750,
                                0.0476074218750,  -0.0266113281250, 0.0148925781250,  -0.0083007812500};
constexpr double kPhase1[12] = {-0.0291748046875, 0.0292968750000,  -0.0517578125000, 0.0891113281250,
                                -0.1665039062500, 0.4650878906250,  0.7797851562500,  -0.2003173828125,
                                0.1015625000000,  -0.0582275390625, 0.0330810546875,  -0.0189208984375};

// First half of the symmetric 2x interpolation filter.
constexpr double kHalf2x[24] = {
    -0.012421945913447892, -0.024823832091983064, 0.019434940547226703, 0.014052821368491314, -0.018333256940687492,
    -0.022660521518825905, 0.02611513759705972,   0.0296900702193718,   -0.03435201828784526, -0.03925865005387791,
    0.045167818431985335,  0.05151163332103437,   -0.05926649498744107, -0.06787615144145479, 0.07859318044406559,
    0.0910219580947544,    -0.10695736031990728,  -0.12683668373336432, 0.1539508183818843,   0.19181534789583438,
    -0.25100243289004,     -0.35544951153620047,  0.5975877215058337,   1.7995978372665244};

double InverseSum(const double* table, int count)
{
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += table[i];
  return 1.0 / sum;
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace {

// The four phases of one input from the history at inputs, and the largest of |x| and their
// magnitudes, compared in the same order as the two-lane filters compare them.
__attribute__((target("avx2"), always_inline)) inline double FourLanePeak(const double* inputs,
                                                                          const double* coefficients, double x)
{
  constexpr int kHistory = TruePeakOversampler::kTapCount / 4;
  __m256d sum = _mm256_mul_pd(_mm256_load_pd(coefficients), _mm256_broadcast_sd(inputs));
#pragma GCC unroll 12
  for (int k = 1; k < kHistory; ++k) {
    const __m256d term = _mm256_mul_pd(_mm256_load_pd(coefficients + 4 * k), _mm256_broadcast_sd(inputs + k));
    sum = _mm256_add_pd(sum, term);
  }
  const __m256d magnitudes = _mm256_andnot_pd(_mm256_set1_pd(-0.0), sum);
  const __m128d low = _mm256_castpd256_pd128(magnitudes);
  const __m128d high = _mm256_extractf128_pd(magnitudes, 1);
  __m128d largest = _mm_set_sd(std::fabs(x));
  largest = _mm_max_sd(low, largest);
  largest = _mm_max_sd(_mm_unpackhi_pd(low, low), largest);
  largest = _mm_max_sd(high, largest);
  largest = _mm_max_sd(_mm_unpackhi_pd(high, high), largest);
  return _mm_cvtsd_f64(largest);
}

}  // namespace

__attribute__((target("avx2"))) void TruePeakOversampler::ProcessFourLanes(double x)
{
  constexpr int kHistory = kTapCount / 4;
  const int pos = (mPos == 0 ? kHistory : mPos) - 1;
  mPos = pos;
  mHistory[pos] = mHistory[pos + kHistory] = mInputScale * x;
  Store(FourLanePeak(mHistory + pos, mCoefficients4x, x) * mGain);
}

namespace {

// The block filters: lanes hold successive samples. Phase p of a lane starts from the newest
// coefficient times its input and adds, in order of rising k, coefficient k times its input k
// samples back in one fused step (rounded once, where the sample-by-sample filters round the
// product and the sum apart). scaled holds the H - 1 scaled inputs before the part and room for
// the part's, padded to whole vectors; the filter scales x into it first. values[i] becomes the
// gain times the largest of |x[i]| and the phase magnitudes of input i (values may be x); returns
// the largest of peak and the values.

// |v|: the sign bits cleared.
__attribute__((target("avx512f"), always_inline)) inline __m512d Magnitudes(__m512d v)
{
  const __m512i noSign = _mm512_set1_epi64(0x7fffffffffffffff);
  return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(v), noSign));
}

__attribute__((target("avx512f"), always_inline)) inline double LargestLane(__m512d v)
{
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, v);
  double largest = lanes[0];
  for (int i = 1; i < 8; ++i) largest = lanes[i] > largest ? lanes[i] : largest;
  return largest;
}

// The lanes of a vector that lie before the end of the part, remaining samples ahead: the lanes
// past it are neither read nor written.
__attribute__((target("avx512f"), always_inline)) inline __mmask8 LanesBefore8(int remaining)
{
  return remaining >= 8 ? static_cast<__mmask8>(0xff) : static_cast<__mmask8>((1u << remaining) - 1u);
}

__attribute__((target("avx2"), always_inline)) inline __m256i LanesBefore4(int remaining)
{
  return _mm256_cmpgt_epi64(_mm256_set1_epi64x(remaining), _mm256_set_epi64x(3, 2, 1, 0));
}

template <int F>
__attribute__((target("avx512f"))) double EightLanePart(const double* x, double* scaled, double scale,
                                                        const double* table, double gain, double* values, int count,
                                                        double peak)
{
  constexpr int kHistory = TruePeakOversampler::kTapCount / F;
  for (int n = 0; n < count; n += 8) {
    const __m512d inputs = _mm512_maskz_loadu_pd(LanesBefore8(count - n), x + n);
    _mm512_storeu_pd(scaled + kHistory - 1 + n, _mm512_mul_pd(inputs, _mm512_set1_pd(scale)));
  }

  __m512d largestValues = _mm512_set1_pd(peak);
  for (int n = 0; n < count; n += 8) {
    const __mmask8 lanes = LanesBefore8(count - n);
    const double* newest = scaled + n + kHistory - 1;
    const __m512d inputs = _mm512_loadu_pd(newest);
    __m512d sums[F];
#pragma GCC unroll 4
    for (int p = 0; p < F; ++p) sums[p] = _mm512_mul_pd(_mm512_set1_pd(table[p]), inputs);
#pragma GCC unroll 24
    for (int k = 1; k < kHistory; ++k) {
      const __m512d older = _mm512_loadu_pd(newest - k);
#pragma GCC unroll 4
      for (int p = 0; p < F; ++p) sums[p] = _mm512_fmadd_pd(_mm512_set1_pd(table[k * F + p]), older, sums[p]);
    }
    // Masked forms throughout: the unmasked maximum trips a false warning in the compiler's header.
    __m512d largest = Magnitudes(_mm512_maskz_loadu_pd(lanes, x + n));
#pragma GCC unroll 4
    for (int p = 0; p < F; ++p) largest = _mm512_maskz_max_pd(0xff, Magnitudes(sums[p]), largest);
    const __m512d scaledLargest = _mm512_mul_pd(largest, _mm512_set1_pd(gain));
    _mm512_mask_storeu_pd(values + n, lanes, scaledLargest);
    largestValues = _mm512_mask_max_pd(largestValues, lanes, scaledLargest, largestValues);
  }
  return LargestLane(largestValues);
}

template <int F>
__attribute__((target("avx2,fma"))) double FourLanePart(const double* x, double* scaled, double scale,
                                                        const double* table, double gain, double* values, int count,
                                                        double peak)
{
  constexpr int kHistory = TruePeakOversampler::kTapCount / F;
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (int n = 0; n < count; n += 4) {
    const __m256d inputs = _mm256_maskload_pd(x + n, LanesBefore4(count - n));
    _mm256_storeu_pd(scaled + kHistory - 1 + n, _mm256_mul_pd(inputs, _mm256_set1_pd(scale)));
  }

  __m256d largestValues = _mm256_set1_pd(peak);
  for (int n = 0; n < count; n += 4) {
    const __m256i lanes = LanesBefore4(count - n);
    const double* newest = scaled + n + kHistory - 1;
    const __m256d inputs = _mm256_loadu_pd(newest);
    __m256d sums[F];
#pragma GCC unroll 4
    for (int p = 0; p < F; ++p) sums[p] = _mm256_mul_pd(_mm256_set1_pd(table[p]), inputs);
#pragma GCC unroll 24
    for (int k = 1; k < kHistory; ++k) {
      const __m256d older = _mm256_loadu_pd(newest - k);
#pragma GCC unroll 4
      for (int p = 0; p < F; ++p) sums[p] = _mm256_fmadd_pd(_mm256_set1_pd(table[k * F + p]), older, sums[p]);
    }
    __m256d largest = _mm256_andnot_pd(sign, _mm256_maskload_pd(x + n, lanes));
#pragma GCC unroll 4
    for (int p = 0; p < F; ++p) largest = _mm256_max_pd(_mm256_andnot_pd(sign, sums[p]), largest);
    const __m256d scaledLargest = _mm256_mul_pd(largest, _mm256_set1_pd(gain));
    _mm256_maskstore_pd(values + n, lanes, scaledLargest);
    largestValues =
        _mm256_blendv_pd(largestValues, _mm256_max_pd(scaledLargest, largestValues), _mm256_castsi256_pd(lanes));
  }
  const __m128d pairs = _mm_max_pd(_mm256_castpd256_pd128(largestValues), _mm256_extractf128_pd(largestValues, 1));
  return _mm_cvtsd_f64(_mm_max_sd(pairs, _mm_unpackhi_pd(pairs, pairs)));
}

double FilterPart(int lanes, int factor, const double* x, double* scaled, double scale, const double* table,
                  double gain, double* values, int count, double peak)
{
  if (lanes == 8) {
    return factor == 4 ? EightLanePart<4>(x, scaled, scale, table, gain, values, count, peak)
                       : EightLanePart<2>(x, scaled, scale, table, gain, values, count, peak);
  }
  return factor == 4 ? FourLanePart<4>(x, scaled, scale, table, gain, values, count, peak)
                     : FourLanePart<2>(x, scaled, scale, table, gain, values, count, peak);
}

}  // namespace

#else
void TruePeakOversampler::ProcessFourLanes(double x)
{
  ProcessTwoLanes<4>(x);
}
static double FilterPart(int, int, const double*, double*, double, const double*, double, double*, int, double peak)
{
  return peak;
}
#endif

void TruePeakOversampler::ProcessBlock(const double* x, double* values, int frames)
{
  if (mBlockLanes == 1 || mFactor == 1) {
    for (int i = 0; i < frames; ++i) {
      Process(x[i]);
      values[i] = mValue;
    }
    return;
  }
  for (int start = 0; start < frames; start += kPart)
    ProcessPart(x + start, values + start, frames - start < kPart ? frames - start : kPart);
}

// The part's inputs follow the history in one straight run that the lanes read from; afterwards
// the newest inputs go back into the history, newest first from entry 0, in the layout of the
// sample-by-sample filter.
void TruePeakOversampler::ProcessPart(const double* x, double* values, int count)
{
  const int history = kTapCount / mFactor;
  alignas(64) double scaled[kTapCount + kPart];
  for (int j = 0; j + 1 < history; ++j) scaled[history - 2 - j] = HistoryEntry(mPos + j);

  const double* table = mFactor == 4 ? mCoefficients4x : mCoefficients2x;  // this record's own
  mMax = FilterPart(mBlockLanes, mFactor, x, scaled, mInputScale, table, mGain, values, count, mMax);
  mValue = values[count - 1];

  mPos = 0;
  for (int j = 0; j < history; ++j) {
    const double input = scaled[history - 2 + count - j];
    StoreHistory(j, input);
    StoreHistory(j + history, input);
  }
}

void TruePeakOversampler::Init(double sampleRate)
{
  mTaps = kTapCount;
  for (int k = 0; k < 12; ++k) {
    mCoefficients4x[4 * k + 0] = kPhase0[k];
    mCoefficients4x[4 * k + 1] = kPhase1[k];
    mCoefficients4x[4 * k + 2] = kPhase1[11 - k];
    mCoefficients4x[4 * k + 3] = kPhase0[11 - k];
  }
  for (int i = 0; i < 24; ++i) {
    mCoefficients2x[i] = kHalf2x[i];
    mCoefficients2x[kTapCount - 1 - i] = kHalf2x[i];
  }

  const long rate = static_cast<long>(sampleRate);
  if (rate <= 48000) {
    mFactor = 4;
    mActive = mCoefficients4x;
  } else if (rate <= 96000) {
    mFactor = 2;
    mActive = mCoefficients2x;
  } else {
    mFactor = 1;
    mActive = nullptr;
  }
  mGain = mActive ? InverseSum(mActive, kTapCount) : 1.0;
  mInputScale = static_cast<double>(mFactor);
  mFourLanes = mFactor == 4 && HasFourLanes();
  mBlockLanes = HasEightLanes() ? 8 : HasFourLanes() ? 4 : 1;
  Reset();
}

void TruePeakOversampler::Reset()
{
  mPos = 0;
  for (double& value : mHistory) value = 0.0;
  mValue = 0.0;
  mMax = 0.0;
}
