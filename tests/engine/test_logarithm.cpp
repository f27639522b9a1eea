#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/dialog/Logarithm.h"
#include "tests/engine/VectorWidths.h"

namespace {

// Positive floats of every exponent, subnormals included, with random mantissas, and the edges:
// the smallest subnormal, the largest float, powers of ten and values on both sides of the fold at
// the square root of two.
std::vector<float> Samples()
{
  std::vector<float> x = {std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          1.0f,
                          10.0f,
                          1e-10f,
                          1e10f,
                          0.1f,
                          std::nextafter(1.0f, 0.0f),
                          std::nextafter(1.0f, 2.0f),
                          1.41421354f,
                          std::nextafter(1.41421354f, 2.0f),
                          std::nextafter(1.41421354f, 0.0f),
                          0.707106769f};
  std::mt19937 random(3);
  for (int i = 0; i < 200000; ++i) {
    std::uint32_t bits = random() & 0x7f7fffffu;  // positive and finite
    if (bits == 0) bits = 1;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    x.push_back(value);
  }
  x.push_back(1.0f);  // an odd count, so that every width has a tail
  return x;
}

TEST(Logarithm, CorrectlyRoundedAndTheSameAtEveryWidth)
{
  const std::vector<float> x = Samples();
  std::vector<float> plain(x.size()), wider(x.size());
  Log10Floats(x.data(), plain.data(), int(x.size()), 2);
  for (size_t i = 0; i < x.size(); ++i)
    ASSERT_EQ(plain[i], static_cast<float>(std::log10(static_cast<double>(x[i])))) << "log10 of " << x[i];
  for (int lanes = LogarithmLanes(); lanes > 2; lanes /= 2) {
    Log10Floats(x.data(), wider.data(), int(x.size()), lanes);
    for (size_t i = 0; i < x.size(); ++i)
      ASSERT_EQ(std::memcmp(&wider[i], &plain[i], sizeof(float)), 0) << lanes << " lanes, log10 of " << x[i];
  }
  SKIP_WIDER_PATHS_NOT_RUN();
}

TEST(Logarithm, InfinityStaysAndOutputMayBeTheInput)
{
  std::vector<float> x(19, 100.0f);
  x[5] = std::numeric_limits<float>::infinity();
  for (int lanes = LogarithmLanes(); lanes >= 2; lanes /= 2) {
    std::vector<float> values = x;
    Log10Floats(values.data(), values.data(), int(values.size()), lanes);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], i == 5 ? x[5] : 2.0f) << lanes << " lanes";
  }
  SKIP_WIDER_PATHS_NOT_RUN();
}

}  // namespace
