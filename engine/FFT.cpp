#include "FFT.h"

#include <cmath>
#include <utility>

namespace {

void Butterflies(float* re, float* im, int n, int span)
{
    const int half = span / 2;
    const float theta = static_cast<float>(2.0 * M_PI / span);
    const float stepRe = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float stepIm = -static_cast<float>(std::sin(static_cast<double>(theta)));
    float wRe = 1.0f;
    float wIm = 0.0f;
    for (int j = 0; j < half; ++j) {
        for (int k = j; k < n; k += span) {
            const float aRe = re[k], aIm = im[k];
            const float bRe = re[k + half], bIm = im[k + half];
            re[k] = aRe + bRe;
            im[k] = aIm + bIm;
            const float dRe = aRe - bRe, dIm = aIm - bIm;
            re[k + half] = dRe * wRe - dIm * wIm;
            im[k + half] = dRe * wIm + dIm * wRe;
        }
        const float nextRe = wRe * stepRe - wIm * stepIm;
        wIm = wRe * stepIm + wIm * stepRe;
        wRe = nextRe;
    }
}

void BitReverse(float* re, float* im, int n)
{
    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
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
