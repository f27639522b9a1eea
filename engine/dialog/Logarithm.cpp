#include "engine/dialog/Logarithm.h"

#include <cstdint>
#include <cstring>

#include "engine/common/ProcessorFeatures.h"
#include "engine/common/VectorLanes.h"

namespace {

typedef double Double2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef double Double8 __attribute__((vector_size(64)));
typedef std::int64_t Integer2 __attribute__((vector_size(16)));
typedef std::int64_t Integer4 __attribute__((vector_size(32)));
typedef std::int64_t Integer8 __attribute__((vector_size(64)));
typedef float Float2 __attribute__((vector_size(8)));
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

constexpr double kSqrtTwo = 1.4142135623730951;
constexpr double kLog10OfTwo = 0.30102999566398120;
constexpr double kLog10OfE = 0.43429448190325183;
constexpr std::int64_t kMantissa = 0x000fffffffffffffLL;
constexpr std::int64_t kOne = 0x3ff0000000000000LL;  // the bits of 1.0
// The bits of 2^52: 2^52 + n has the integer n (below 2^52) in its low mantissa bits.
constexpr std::int64_t kTwoToThe52 = 0x4330000000000000LL;

// log10 of positive doubles lane by lane: x = 2^e m with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...) with s = (m - 1) / (m + 1), |s| < 0.1716, where
// ten terms leave less than 3e-17 of the sum. Every operation is plain IEEE arithmetic, and the file
// is built without contraction, so each lane's value is the same at every vector width. Vectors are
// passed by reference: the functions are built for the baseline processor too, where wider vectors
// have no registers to be passed in.
template <class D, class I>
__attribute__((always_inline)) inline void Log10Lanes(D& x)
{
  I bits;
  std::memcpy(&bits, &x, sizeof bits);
  I mantissaBits = (bits & kMantissa) | kOne;
  D m;
  std::memcpy(&m, &mantissaBits, sizeof m);
  const I high = m > kSqrtTwo;  // -1 in lanes folded down by one octave
  m = high ? m * 0.5 : m;
  // The biased exponent, one more where folded, turned into a double through 2^52 + e.
  const I biased = ((bits >> 52) - high) | kTwoToThe52;
  D exponent;
  std::memcpy(&exponent, &biased, sizeof exponent);
  exponent = exponent - (4503599627370496.0 + 1023.0);

  const D s = (m - 1.0) / (m + 1.0);
  const D z = s * s;
  D series = D{} + 1.0 / 19.0;
  series = series * z + 1.0 / 17.0;
  series = series * z + 1.0 / 15.0;
  series = series * z + 1.0 / 13.0;
  series = series * z + 1.0 / 11.0;
  series = series * z + 1.0 / 9.0;
  series = series * z + 1.0 / 7.0;
  series = series * z + 1.0 / 5.0;
  series = series * z + 1.0 / 3.0;
  series = series * z + 1.0;
  const D naturalOfM = 2.0 * s * series;
  const D result = exponent * kLog10OfTwo + naturalOfM * kLog10OfE;
  x = x == __builtin_inf() ? x : result;
}

// Whole vectors of floats are loaded, widened, narrowed and stored, so that no lane goes through
// memory on its own (a vector load after lane-by-lane stores would wait for them to retire).
template <class D, class I, class F>
__attribute__((always_inline)) inline void Log10Run(const float* x, float* out, int n)
{
  constexpr int kLanes = int(sizeof(D) / sizeof(double));
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    F floats;
    LoadLanes(floats, x + i);
    D v = __builtin_convertvector(floats, D);
    Log10Lanes<D, I>(v);
    floats = __builtin_convertvector(v, F);
    StoreLanes(out + i, floats);
  }
  for (; i < n; ++i) {
    D v = D{} + 1.0;
    v[0] = x[i];
    Log10Lanes<D, I>(v);
    out[i] = static_cast<float>(v[0]);
  }
}

void Log10Two(const float* x, float* out, int n)
{
  Log10Run<Double2, Integer2, Float2>(x, out, n);
}

__attribute__((target("avx2"))) void Log10Four(const float* x, float* out, int n)
{
  Log10Run<Double4, Integer4, Float4>(x, out, n);
}

__attribute__((target("avx512f"))) void Log10Eight(const float* x, float* out, int n)
{
  Log10Run<Double8, Integer8, Float8>(x, out, n);
}

}  // namespace

int LogarithmLanes()
{
  static const int lanes = HasEightLanes() ? 8 : HasFourLanes() ? 4 : 2;
  return lanes;
}

void Log10Floats(const float* x, float* out, int n, int lanes)
{
  switch (lanes) {
  case 8: Log10Eight(x, out, n); break;
  case 4: Log10Four(x, out, n); break;
  default: Log10Two(x, out, n); break;
  }
}
