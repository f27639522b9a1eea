#include "engine/levels/TruePeakOversampler.h"

#include "engine/common/ProcessorFeatures.h"
#include "engine/common/VectorLanes.h"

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

typedef double Double4 __attribute__((vector_size(32)));
typedef double Double8 __attribute__((vector_size(64)));

// The per-width step of the block filters: sum += a b, rounded once (the file is built without
// contraction, so the fused step is asked for by name). Not forced inline: the generic filter that
// calls it is built for the baseline processor too; the filter of each width flattens it in.
// Vectors are passed by reference, as wider vectors have no registers there to be passed in.
__attribute__((target("avx2,fma"))) inline void FusedMultiplyAdd(Double4& sum, const Double4& a, const Double4& b)
{
  sum = _mm256_fmadd_pd(a, b, sum);
}

__attribute__((target("avx512f"))) inline void FusedMultiplyAdd(Double8& sum, const Double8& a, const Double8& b)
{
  sum = _mm512_fmadd_pd(a, b, sum);
}

// |v|: the sign bits cleared.
template <class V>
__attribute__((always_inline)) inline void Magnitudes(V& v)
{
  typedef decltype(V{} < V{}) Bits;
  v = V(Bits(v) & (Bits{} + 0x7fffffffffffffffLL));
}

// largest = the larger of candidate and largest lane by lane, largest where they are not ordered:
// the vector maximum's rule.
template <class V>
__attribute__((always_inline)) inline void KeepLarger(V& largest, const V& candidate)
{
  largest = candidate > largest ? candidate : largest;
}

// v = the lanes of x from first on that lie before count, the others 0.
template <class V>
__attribute__((always_inline)) inline void LoadBefore(V& v, const double* x, int first, int count)
{
  constexpr int kLanes = int(sizeof(V) / sizeof(double));
  v = V{};
  if (first + kLanes <= count) {
    LoadLanes(v, x + first);
  } else {
#pragma GCC unroll 8
    for (int l = 0; l < kLanes; ++l)
      if (first + l < count) v[l] = x[first + l];
  }
}

// The block filters: lanes hold successive samples. Phase p of a lane starts from the newest
// coefficient times its input and adds, in order of rising k, coefficient k times its input k
// samples back in one fused step (rounded once, where the sample-by-sample filters round the
// product and the sum apart). scaled holds the H - 1 scaled inputs before the part and room for
// the part's, padded to whole vectors; the filter scales x into it first. values[i] becomes the
// gain times the largest of |x[i]| and the phase magnitudes of input i (values may be x); returns
// the largest of peak and the values. Lanes past the part are neither read from x nor written.
template <class V, int F>
__attribute__((always_inline)) inline double LanePart(const double* x, double* scaled, double scale,
                                                      const double* table, double gain, double* values, int count,
                                                      double peak)
{
  constexpr int kLanes = int(sizeof(V) / sizeof(double));
  constexpr int kHistory = TruePeakOversampler::kTapCount / F;
  for (int n = 0; n < count; n += kLanes) {
    V inputs;
    LoadBefore(inputs, x, n, count);
    StoreLanes(scaled + kHistory - 1 + n, V(inputs * scale));
  }

  V largestValues = V{} + peak;
  for (int n = 0; n < count; n += kLanes) {
    const double* newest = scaled + n + kHistory - 1;
    V inputs;
    LoadLanes(inputs, newest);
    V sums[F];
#pragma GCC unroll 4
    for (int p = 0; p < F; ++p) sums[p] = table[p] * inputs;
#pragma GCC unroll 24
    for (int k = 1; k < kHistory; ++k) {
      V older;
      LoadLanes(older, newest - k);
#pragma GCC unroll 4
      for (int p = 0; p < F; ++p) FusedMultiplyAdd(sums[p], V{} + table[k * F + p], older);
    }
    V largest;
    LoadBefore(largest, x, n, count);
    Magnitudes(largest);
#pragma GCC unroll 4
    for (int p = 0; p < F; ++p) {
      Magnitudes(sums[p]);
      KeepLarger(largest, sums[p]);
    }
    const V scaledLargest = largest * gain;
    if (n + kLanes <= count) {
      StoreLanes(values + n, scaledLargest);
      KeepLarger(largestValues, scaledLargest);
    } else {
#pragma GCC unroll 8
      for (int l = 0; l < kLanes; ++l) {
        if (n + l >= count) continue;
        values[n + l] = scaledLargest[l];
        largestValues[l] = scaledLargest[l] > largestValues[l] ? scaledLargest[l] : largestValues[l];
      }
    }
  }
  double result = largestValues[0];
  for (int l = 1; l < kLanes; ++l) result = largestValues[l] > result ? largestValues[l] : result;
  return result;
}

template <int F>
__attribute__((target("avx512f"), flatten)) double EightLanePart(const double* x, double* scaled, double scale,
                                                                 const double* table, double gain, double* values,
                                                                 int count, double peak)
{
  return LanePart<Double8, F>(x, scaled, scale, table, gain, values, count, peak);
}

template <int F>
__attribute__((target("avx2,fma"), flatten)) double FourLanePart(const double* x, double* scaled, double scale,
                                                                 const double* table, double gain, double* values,
                                                                 int count, double peak)
{
  return LanePart<Double4, F>(x, scaled, scale, table, gain, values, count, peak);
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

__attribute__((target("avx2"))) void TruePeakOversampler::ProcessFourLanes(double x)
{
  ProcessLanes<Double4, 4>(x);
}

#else
void TruePeakOversampler::ProcessFourLanes(double x)
{
  ProcessLanes<Double2, 4>(x);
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
