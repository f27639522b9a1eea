#include "engine/levels/TruePeakOversampler.h"

#include "engine/levels/ProcessorFeatures.h"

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

// The same steps over a block: with the loop in one place the sums of successive samples,
// which do not depend on each other, overlap in the processor.
__attribute__((target("avx2"))) void TruePeakOversampler::ProcessFourLanesBlock(const double* x, double* values,
                                                                                int frames)
{
  constexpr int kHistory = kTapCount / 4;
  int pos = mPos;
  double largest = mMax;
  for (int i = 0; i < frames; ++i) {
    pos = (pos == 0 ? kHistory : pos) - 1;
    mHistory[pos] = mHistory[pos + kHistory] = mInputScale * x[i];
    const double value = FourLanePeak(mHistory + pos, mCoefficients4x, x[i]) * mGain;
    values[i] = value;
    if (value > largest) largest = value;
  }
  mPos = pos;
  if (frames > 0) mValue = values[frames - 1];
  mMax = largest;
}
#else
void TruePeakOversampler::ProcessFourLanes(double x)
{
  ProcessTwoLanes<4>(x);
}
void TruePeakOversampler::ProcessFourLanesBlock(const double* x, double* values, int frames)
{
  for (int i = 0; i < frames; ++i) {
    ProcessTwoLanes<4>(x[i]);
    values[i] = mValue;
  }
}
#endif

void TruePeakOversampler::ProcessBlock(const double* x, double* values, int frames)
{
  if (mFactor == 4 && mFourLanes) {
    ProcessFourLanesBlock(x, values, frames);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    Process(x[i]);
    values[i] = mValue;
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
  Reset();
}

void TruePeakOversampler::Reset()
{
  mPos = 0;
  for (double& value : mHistory) value = 0.0;
  mValue = 0.0;
  mMax = 0.0;
}
