#include "graphics/PostEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
// Weights are 0 beyond this distance from the kernel's centre, so longer kernels add nothing.
constexpr int kBlurReach = 11;

struct PixelView
{
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int span = 0;  // words per row

  uint32_t* Row(int y) const { return pixels + (size_t)y * (size_t)span; }
};

// The surface's pixels when it is a usable ARGB32 image surface; flushes pending drawing.
bool ViewSurface(cairo_surface_t* surface, PixelView& view)
{
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(surface);
  view.pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  view.width = cairo_image_surface_get_width(surface);
  view.height = cairo_image_surface_get_height(surface);
  view.span = cairo_image_surface_get_stride(surface) / 4;
  return view.pixels && view.width > 0 && view.height > 0;
}

// A surface's pixels together with a transparent scratch surface of the same size; both usable
// only when Open succeeded. The scratch surface is released with the job.
struct ScratchJob
{
  PixelView view;
  PixelView scratchView;
  cairo_surface_t* scratch = nullptr;

  bool Open(cairo_surface_t* surface)
  {
    if (!ViewSurface(surface, view)) return false;
    scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view.width, view.height);
    return ViewSurface(scratch, scratchView);
  }
  ~ScratchJob() { cairo_surface_destroy(scratch); }
};

inline int Channel(uint32_t pixel, int shift)
{
  return (int)((pixel >> shift) & 0xff);
}

// One blur pass along lines of `length` pixels, `stride` words apart within a line. Weights
// cover the distances dLo..dHi from the pixel; the divisor is the full kernel sum.
void BlurLine(const uint32_t* in, uint32_t* out, int length, int stride, const std::vector<int>& weights, int dLo,
              int sum, int band)
{
  const int dHi = dLo + (int)weights.size() - 1;
  for (int x = 0; x < length; ++x) {
    const size_t at = (size_t)x * (size_t)stride;
    if (x >= band && x < length - band) {
      out[at] = in[at];
      continue;
    }
    const int from = std::max(dLo, -x);
    const int to = std::min(dHi, length - 1 - x);
    int acc[4] = {0, 0, 0, 0};
    for (int d = from; d <= to; ++d) {
      const uint32_t pixel = in[(size_t)(x + d) * (size_t)stride];
      const int weight = weights[(size_t)(d - dLo)];
      acc[0] += Channel(pixel, 24) * weight;
      acc[1] += Channel(pixel, 16) * weight;
      acc[2] += Channel(pixel, 8) * weight;
      acc[3] += Channel(pixel, 0) * weight;
    }
    out[at] = (uint32_t)(acc[0] / sum) << 24 | (uint32_t)(acc[1] / sum) << 16 | (uint32_t)(acc[2] / sum) << 8 |
              (uint32_t)(acc[3] / sum);
  }
}

// The shift added to each colour channel, truncated towards zero. Shifts beyond a whole channel
// clip alike, so they are bounded before the conversion; not-a-number shifts nothing.
inline int ChannelShift(double d)
{
  if (d >= 256) return 256;
  if (d <= -256) return -256;
  return d == d ? (int)d : 0;
}

inline double Luminance(uint32_t pixel)
{
  return (Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0)) / 3.0;
}

// The shared frame of emboss and edge: kernel(luminances of the 3 x 3 neighbourhood) gives E.
template <class Kernel>
void ApplyNeighbourhood(cairo_surface_t* surface, double strength, Kernel kernel)
{
  ScratchJob job;
  if (!job.Open(surface)) return;
  const PixelView& view = job.view;
  const PixelView& scratchView = job.scratchView;

  for (int y = 1; y <= view.height - 2; ++y) {
    const uint32_t* above = view.Row(y - 1);
    const uint32_t* at = view.Row(y);
    const uint32_t* below = view.Row(y + 1);
    uint32_t* out = scratchView.Row(y);
    for (int x = 1; x <= view.width - 2; ++x) {
      const double n[9] = {Luminance(above[x - 1]), Luminance(above[x]), Luminance(above[x + 1]),
                           Luminance(at[x - 1]),    Luminance(at[x]),    Luminance(at[x + 1]),
                           Luminance(below[x - 1]), Luminance(below[x]), Luminance(below[x + 1])};
      const int d = ChannelShift(kernel(n) * strength / 10);
      const uint32_t centre = at[x];
      auto shifted = [&](int shift) { return (uint32_t)std::clamp(Channel(centre, shift) + d, 0, 255) << shift; };
      out[x] = (centre & 0xff000000u) | shifted(16) | shifted(8) | shifted(0);
    }
  }
  for (int y = 0; y < view.height; ++y) std::copy(scratchView.Row(y), scratchView.Row(y) + view.width, view.Row(y));
  cairo_surface_mark_dirty(surface);
}
}  // namespace

void UnpremultiplySurface(cairo_surface_t* surface)
{
  PixelView view;
  if (!ViewSurface(surface, view)) return;
  for (int y = 0; y < view.height; ++y) {
    uint32_t* row = view.Row(y);
    for (int x = 0; x < view.width; ++x) {
      const uint32_t pixel = row[x];
      const uint32_t a = pixel >> 24;
      if (a == 255) continue;
      if (a == 0) {
        row[x] = 0;
        continue;
      }
      auto straight = [&](int shift) { return ((((pixel >> shift) & 0xff) * 255 + a / 2) / a) << shift; };
      row[x] = (pixel & 0xff000000u) | straight(16) | straight(8) | straight(0);
    }
  }
  cairo_surface_mark_dirty(surface);
}

void BlurSurface(cairo_surface_t* surface, int band, int size)
{
  ScratchJob job;
  if (!job.Open(surface)) return;
  const PixelView& view = job.view;
  const PixelView& scratchView = job.scratchView;

  // Taps i = 0 .. n-1 lie at d = i - n/2; only |d| <= kBlurReach carry weight.
  const int taps = std::max(size, 3);
  const int dLo = std::max(-(taps / 2), -kBlurReach);
  const int dHi = std::min(taps - 1 - taps / 2, kBlurReach);
  std::vector<int> weights;
  weights.reserve((size_t)(dHi - dLo + 1));
  int sum = 0;
  for (int d = dLo; d <= dHi; ++d) {
    weights.push_back((int)(80.0 * std::exp(-(double)(d * d) / 30.0)));
    sum += weights.back();
  }

  for (int y = 0; y < view.height; ++y)
    BlurLine(view.Row(y), scratchView.Row(y), view.width, 1, weights, dLo, sum, band);
  for (int x = 0; x < view.width; ++x)
    BlurLine(scratchView.pixels + x, view.pixels + x, view.height, view.span, weights, dLo, sum, band);
  cairo_surface_mark_dirty(surface);
}

void EmbossSurface(cairo_surface_t* surface, double strength)
{
  // Kernel -2 -1 0 / -1 0 1 / 0 1 2 over TL T TR / L C R / BL B BR.
  ApplyNeighbourhood(surface, strength,
                     [](const double* n) { return 2 * n[8] + n[5] + n[7] - 2 * n[0] - n[3] - n[1]; });
}

void EdgeSurface(cairo_surface_t* surface, double strength)
{
  ApplyNeighbourhood(surface, strength, [](const double* n) {
    const double gx = n[2] + 2 * n[5] + n[8] - n[0] - 2 * n[3] - n[6];
    const double gy = n[6] + 2 * n[7] + n[8] - n[0] - 2 * n[1] - n[2];
    return std::sqrt(gx * gx + gy * gy);
  });
}
