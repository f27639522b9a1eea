#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "FFT.h"

namespace {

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

TEST(FFT, TwoPointsIsOneButterfly)
{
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
    for (int n : {1, 0, -4, 3, 6, 1000, 2048}) {
        std::vector<float> re(2048, 1.5f), im(2048, -2.5f);
        EXPECT_EQ(FFT(re.data(), im.data(), n), -1) << n;
        EXPECT_EQ(re, std::vector<float>(2048, 1.5f)) << n;
        EXPECT_EQ(im, std::vector<float>(2048, -2.5f)) << n;
    }
}

} // namespace
