/*
 * Tests an in-place FFT over float real and imaginary arrays. Results are compared with an O(n²)
 * double-precision DFT within a tolerance, and bit for bit with PlainFFT, a scalar
 * one-butterfly-at-a-time transform, at every vector width FFTLanes reports down to four lanes.
 * RealFFTBitReversed is checked against the full transform through the BitReversedOrder table,
 * which maps each bin to its position in the bit-reversed output. Sizes tried as valid are powers
 * of two from 2 (8 for the real form) up to 1024, and the refused sizes must return -1 and leave
 * the arrays untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <utility>
#include <vector>

#include "engine/dialog/FFT.h"
#include "tests/engine/VectorWidths.h"

namespace {

// Forward transform without scaling; taking k*m modulo n keeps the angle within one turn, so large
// products add no rounding to the reference.
std::vector<std::complex<double>> PlainDft(const std::vector<float>& re, const std::vector<float>& im)
{
  const size_t n = re.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k)
    for (size_t m = 0; m < n; ++m)
      out[k] += std::complex<double>(re[m], im[m]) * std::polar(1.0, -2.0 * M_PI * double(k * m % n) / n);
  return out;
}

TEST(FFT, MatchesPlainDftAtEverySize)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (int n = 2; n <= 1024; n *= 2) {
    std::vector<float> re(n), im(n);
    for (int i = 0; i < n; ++i) {
      re[i] = uniform(random);
      im[i] = uniform(random);
    }
    const auto expected = PlainDft(re, im);
    ASSERT_EQ(FFT(re.data(), im.data(), n), 0) << n;
    // Single precision with a recurrence for the twiddles: error grows with n, stays small.
    const double tolerance = 2e-6 * n;
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(re[k], expected[k].real(), tolerance) << "n " << n << " bin " << k;
      EXPECT_NEAR(im[k], expected[k].imag(), tolerance) << "n " << n << " bin " << k;
    }
  }
}

// The transform as first written: one butterfly at a time, the twiddle advanced by its rotation
// after every j, then the pairs of span 2 and the bit-reversal swaps.
void PlainFFT(std::vector<float>& re, std::vector<float>& im)
{
  const int n = int(re.size());
  // Decimation in frequency: spans halve from n down to 4, and span 2 is done apart below, where
  // the twiddle is 1 and no multiply is needed.
  for (int span = n; span >= 4; span /= 2) {
    const float theta = float(2.0 * M_PI / span);
    // The rotation e^(-i·2π/span), rounded to float the same way the vectorised transform must
    // round it for bit equality.
    const float stepRe = float(std::cos(double(theta))), stepIm = -float(std::sin(double(theta)));
    float wRe = 1.0f, wIm = 0.0f;
    for (int j = 0; j < span / 2; ++j) {
      for (int k = j; k < n; k += span) {
        const float aRe = re[k], aIm = im[k], bRe = re[k + span / 2], bIm = im[k + span / 2];
        re[k] = aRe + bRe;
        im[k] = aIm + bIm;
        const float dRe = aRe - bRe, dIm = aIm - bIm;
        re[k + span / 2] = dRe * wRe - dIm * wIm;
        im[k + span / 2] = dRe * wIm + dIm * wRe;
      }
      // The twiddle for butterfly j is built by repeated multiplication, not computed directly, so
      // its rounding piles up in a fixed order that the tested code has to follow exactly.
      const float nextRe = wRe * stepRe - wIm * stepIm;
      wIm = wRe * stepIm + wIm * stepRe;
      wRe = nextRe;
    }
  }
  for (int k = 0; k < n; k += 2) {
    const float aRe = re[k], aIm = im[k];
    re[k] = aRe + re[k + 1];
    im[k] = aIm + im[k + 1];
    re[k + 1] = aRe - re[k + 1];
    im[k + 1] = aIm - im[k + 1];
  }
  // j tracks the bit reversal of i by adding one from the top bit down; swapping only when i < j
  // moves each pair once (for n = 8: 1↔4 and 3↔6).
  for (int i = 0, j = 0; i < n - 1; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int m = n / 2;
    while (j >= m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
}

TEST(FFT, SameToTheBitAsOneButterflyAtATime)
{
  std::mt19937 random(8);
  std::uniform_real_distribution<float> uniform(-30000.0f, 30000.0f);
  for (int n = 2; n <= 1024; n *= 2) {
    std::vector<float> re(n), im(n);
    for (int i = 0; i < n; ++i) {
      re[i] = uniform(random);
      // Two of every three imaginary inputs are zero, so the zero-handling paths are exercised.
      im[i] = i % 3 ? 0.0f : uniform(random);
    }
    std::vector<float> plainRe = re, plainIm = im;
    PlainFFT(plainRe, plainIm);
    // Every vector width the processor has, down to the four-lane form every machine runs.
    for (int lanes = FFTLanes(); lanes >= 4; lanes /= 2) {
      std::vector<float> outRe = re, outIm = im;
      ASSERT_EQ(FFT(outRe.data(), outIm.data(), n, lanes), 0);
      for (int k = 0; k < n; ++k) {
        // Exact float equality, not a tolerance: every width must round the same way as the scalar
        // form.
        ASSERT_EQ(outRe[k], plainRe[k]) << "n " << n << " lanes " << lanes << " bin " << k;
        ASSERT_EQ(outIm[k], plainIm[k]) << "n " << n << " lanes " << lanes << " bin " << k;
      }
    }
  }
  SKIP_WIDER_PATHS_NOT_RUN();
}

// A real signal, with exact zeros among its samples, through the transform that leaves the bins
// in bit-reversed order: every bin as the full transform gives it (a zero's sign aside).
TEST(FFT, RealTransformInBitReversedOrderGivesTheSameBins)
{
  std::mt19937 random(9);
  std::uniform_real_distribution<float> uniform(-30000.0f, 30000.0f);
  for (int n = 8; n <= 1024; n *= 2) {
    std::vector<float> re(n), im(n, 0.0f);
    for (int i = 0; i < n; ++i) re[i] = i % 5 == 2 ? 0.0f : uniform(random);
    std::vector<float> fullRe = re, fullIm = im;
    ASSERT_EQ(FFT(fullRe.data(), fullIm.data(), n), 0);
    // order[k] is the output position of bin k.
    const unsigned short* order = BitReversedOrder(n);
    ASSERT_NE(order, nullptr);
    for (int lanes = FFTLanes(); lanes >= 4; lanes /= 2) {
      std::vector<float> outRe = re, outIm(n, 123.0f);  // the imaginary input is never read
      ASSERT_EQ(RealFFTBitReversed(outRe.data(), outIm.data(), n, lanes), 0);
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(outRe[order[k]], fullRe[k]) << "n " << n << " lanes " << lanes << " bin " << k;
        ASSERT_EQ(outIm[order[k]], fullIm[k]) << "n " << n << " lanes " << lanes << " bin " << k;
      }
    }
  }
  float re[4] = {}, im[4] = {};
  // Size 4 is refused by the real transform, though FFT accepts it.
  EXPECT_EQ(RealFFTBitReversed(re, im, 4), -1);
  EXPECT_EQ(BitReversedOrder(3), nullptr);
  SKIP_WIDER_PATHS_NOT_RUN();
}

TEST(FFT, TwoPointsIsOneButterfly)
{
  // Worked: re becomes 3+1 = 4 and 3−1 = 2, im becomes 0.5−0.5 = 0 and 0.5+0.5 = 1.
  float re[2] = {3.0f, 1.0f};
  float im[2] = {0.5f, -0.5f};
  ASSERT_EQ(FFT(re, im, 2), 0);
  EXPECT_EQ(re[0], 4.0f);
  EXPECT_EQ(re[1], 2.0f);
  EXPECT_EQ(im[0], 0.0f);
  EXPECT_EQ(im[1], 1.0f);
}

TEST(FFT, RefusesUnsupportedSizesAndLeavesArraysAlone)
{
  // Rejected: sizes below 2, non-powers of two, and 2048, which is above 1024; the buffers hold
  // 2048 values, so any write would show.
  for (int n : {1, 0, -4, 3, 6, 1000, 2048}) {
    std::vector<float> re(2048, 1.5f), im(2048, -2.5f);
    EXPECT_EQ(FFT(re.data(), im.data(), n), -1) << n;
    EXPECT_EQ(re, std::vector<float>(2048, 1.5f)) << n;
    EXPECT_EQ(im, std::vector<float>(2048, -2.5f)) << n;
  }
}

}  // namespace
