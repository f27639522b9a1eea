#include "FFT.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

typedef float Float4 __attribute__((vector_size(16)));

Float4 Load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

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

// One stage of span `span`: every pair (k, k + span/2) becomes (a + b, (a - b) w_j), j = k mod span.
// The butterflies of one stage are independent, so they run group by group, four at a time
// where the half span allows.
void Butterflies(float* re, float* im, int n, int span)
{
    const int half = span / 2;
    const float* twiddleRe = kTables.twiddleRe + half - 2;
    const float* twiddleIm = kTables.twiddleIm + half - 2;
    for (int group = 0; group < n; group += span) {
        float* aRe = re + group;
        float* aIm = im + group;
        float* bRe = aRe + half;
        float* bIm = aIm + half;
        int j = 0;
        for (; j + 4 <= half; j += 4) {
            const Float4 xRe = Load(aRe + j), xIm = Load(aIm + j);
            const Float4 yRe = Load(bRe + j), yIm = Load(bIm + j);
            const Float4 tRe = Load(twiddleRe + j), tIm = Load(twiddleIm + j);
            Store(aRe + j, xRe + yRe);
            Store(aIm + j, xIm + yIm);
            const Float4 dRe = xRe - yRe, dIm = xIm - yIm;
            Store(bRe + j, dRe * tRe - dIm * tIm);
            Store(bIm + j, dRe * tIm + dIm * tRe);
        }
        for (; j < half; ++j) {
            const float xRe = aRe[j], xIm = aIm[j];
            const float yRe = bRe[j], yIm = bIm[j];
            aRe[j] = xRe + yRe;
            aIm[j] = xIm + yIm;
            const float dRe = xRe - yRe, dIm = xIm - yIm;
            bRe[j] = dRe * twiddleRe[j] - dIm * twiddleIm[j];
            bIm[j] = dRe * twiddleIm[j] + dIm * twiddleRe[j];
        }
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

} // namespace

int FFT(float* re, float* im, int n)
{
    if (n < 2 || n > 1024 || (n & (n - 1)) != 0) return -1;
    for (int span = n; span >= 4; span /= 2) Butterflies(re, im, n, span);
    for (int k = 0; k < n; k += 2) {
        const float aRe = re[k], aIm = im[k];
        re[k] = aRe + re[k + 1];
        im[k] = aIm + im[k + 1];
        re[k + 1] = aRe - re[k + 1];
        im[k + 1] = aIm - im[k + 1];
    }
    BitReverse(re, im, n);
    return 0;
}
