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

// The blur's kernel: weights for the distances dLo..dHi from the pixel, and its full sum as the
// divisor (taps outside the surface are left out, the sum is not reduced).
struct BlurKernel
{
  std::vector<int> weights;
  int dLo = 0, dHi = 0;
  int sum = 0;
  // acc / sum in integer arithmetic as a multiply and shift: acc < 2^18 and acc x sum < 2^40 make
  // the quotient exact.
  uint64_t reciprocal = 0;

  // The pixel whose bytes in memory are the quotients of acc[0..3] (the first byte is the word's
  // lowest on the little-endian machines this code is built for).
  uint32_t Pack(const int32_t* acc) const
  {
    auto quotient = [&](int b) { return (uint32_t)(((uint64_t)acc[b] * reciprocal) >> 40); };
    return quotient(0) | quotient(1) << 8 | quotient(2) << 16 | quotient(3) << 24;
  }
};

// acc[4x + b] += byte b of src[x] x weight for x in 0..n-1: each channel alike, whatever its place,
// in a loop the compiler turns into vector instructions.
void AccumulateLine(const uint32_t* src, int n, int weight, int32_t* __restrict acc)
{
  const unsigned char* __restrict bytes = reinterpret_cast<const unsigned char*>(src);
  const int count = 4 * n;
  int i = 0;
  // Blocks of a fixed size, which the compiler vectorises at every optimisation level.
  // Weights are at most 80, so a byte times a weight fits 16 bits.
  const uint16_t w = (uint16_t)weight;
  for (; i + 16 <= count; i += 16)
    for (int j = 0; j < 16; ++j) acc[i + j] += (uint16_t)(bytes[i + j] * w);
  for (; i < count; ++i) acc[i] += (uint16_t)(bytes[i] * w);
}

// The part of a surface that a blur can change: its pixels that are not all zero, grown by the
// kernel's reach and kept within the surface. Elsewhere every tap is zero, and so is the result.
struct BlurWindow
{
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive

  bool Find(const PixelView& view, int reach)
  {
    int x0 = view.width, y0 = view.height, x1 = -1, y1 = -1;
    for (int y = 0; y < view.height; ++y) {
      const uint32_t* row = view.Row(y);
      for (int x = 0; x < view.width; ++x) {
        if (!row[x]) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = y;
      }
    }
    if (x1 < 0) return false;
    left = std::max(0, x0 - reach), right = std::min(view.width, x1 + 1 + reach);
    top = std::max(0, y0 - reach), bottom = std::min(view.height, y1 + 1 + reach);
    return true;
  }
};

// Horizontal pass over the window's part of one row: columns within band of either edge are
// blurred, the others copied.
void BlurRow(const uint32_t* in, uint32_t* out, int width, const BlurWindow& window, const BlurKernel& kernel, int band,
             int32_t* acc)
{
  std::fill(acc + 4 * (size_t)window.left, acc + 4 * (size_t)window.right, 0);
  for (int d = kernel.dLo; d <= kernel.dHi; ++d) {
    // Pixels x of the window whose tap x + d lies inside the row.
    const int from = std::max(window.left, -d), to = std::min(window.right, width - d);
    if (from < to) AccumulateLine(in + from + d, to - from, kernel.weights[(size_t)(d - kernel.dLo)], acc + 4 * from);
  }
  for (int x = window.left; x < window.right; ++x)
    out[x] = x >= band && x < width - band ? in[x] : kernel.Pack(acc + 4 * x);
}

// Vertical pass for the window's part of row y, reading the rows around it: row y is blurred when
// it lies within band of the top or bottom edge, else copied.
void BlurColumnsAt(const PixelView& in, const PixelView& out, int y, const BlurWindow& window, const BlurKernel& kernel,
                   int band, int32_t* acc)
{
  const int height = in.height, left = window.left, count = window.right - window.left;
  if (y >= band && y < height - band) {
    std::copy(in.Row(y) + left, in.Row(y) + left + count, out.Row(y) + left);
    return;
  }
  std::fill(acc, acc + 4 * (size_t)count, 0);
  for (int d = std::max(kernel.dLo, -y); d <= std::min(kernel.dHi, height - 1 - y); ++d)
    AccumulateLine(in.Row(y + d) + left, count, kernel.weights[(size_t)(d - kernel.dLo)], acc);
  uint32_t* row = out.Row(y) + left;
  for (int x = 0; x < count; ++x) row[x] = kernel.Pack(acc + 4 * x);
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

  // Each pixel's luminance once, three rows at a time.
  const size_t width = (size_t)view.width;
  std::vector<double> rows(3 * width);
  auto luminances = [&](int y) {
    double* row = rows.data() + (size_t)(y % 3) * width;
    const uint32_t* pixels = view.Row(y);
    for (size_t x = 0; x < width; ++x) row[x] = Luminance(pixels[x]);
    return row;
  };
  if (view.height >= 3) {
    luminances(0);
    luminances(1);
  }
  for (int y = 1; y <= view.height - 2; ++y) {
    const double* above = rows.data() + (size_t)((y - 1) % 3) * width;
    const double* middle = rows.data() + (size_t)(y % 3) * width;
    const double* below = luminances(y + 1);
    const uint32_t* at = view.Row(y);
    uint32_t* out = scratchView.Row(y);
    for (int x = 1; x <= view.width - 2; ++x) {
      const double n[9] = {above[x - 1],  above[x],     above[x + 1], middle[x - 1], middle[x],
                           middle[x + 1], below[x - 1], below[x],     below[x + 1]};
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

namespace {
// One premultiplied pixel with straight alpha; fully transparent becomes 0.
inline uint32_t Straight(uint32_t pixel)
{
  const uint32_t a = pixel >> 24;
  if (a == 255) return pixel;
  if (a == 0) return 0;
  auto straight = [&](int shift) { return ((((pixel >> shift) & 0xff) * 255 + a / 2) / a) << shift; };
  return (pixel & 0xff000000u) | straight(16) | straight(8) | straight(0);
}
}  // namespace

void UnpremultiplySurface(cairo_surface_t* surface)
{
  PixelView view;
  if (!ViewSurface(surface, view)) return;
  for (int y = 0; y < view.height; ++y) {
    uint32_t* row = view.Row(y);
    for (int x = 0; x < view.width; ++x) row[x] = Straight(row[x]);
  }
  cairo_surface_mark_dirty(surface);
}

bool ConvertSurfaceToKitOrder(cairo_surface_t* surface, bool keepPremultiplied)
{
  PixelView view;
  if (!ViewSurface(surface, view)) return false;
  for (int y = 0; y < view.height; ++y) {
    uint32_t* row = view.Row(y);
    if (keepPremultiplied)
      for (int x = 0; x < view.width; ++x) row[x] = __builtin_bswap32(row[x]);
    else
      for (int x = 0; x < view.width; ++x) row[x] = __builtin_bswap32(Straight(row[x]));
  }
  cairo_surface_mark_dirty(surface);
  return true;
}

void BlurSurface(cairo_surface_t* surface, int band, int size)
{
  ScratchJob job;
  if (!job.Open(surface)) return;
  const PixelView& view = job.view;
  const PixelView& scratchView = job.scratchView;

  // Taps i = 0 .. n-1 lie at d = i - n/2; only |d| <= kBlurReach carry weight.
  const int taps = std::max(size, 3);
  BlurKernel kernel;
  kernel.dLo = std::max(-(taps / 2), -kBlurReach);
  kernel.dHi = std::min(taps - 1 - taps / 2, kBlurReach);
  for (int d = kernel.dLo; d <= kernel.dHi; ++d) {
    kernel.weights.push_back((int)(80.0 * std::exp(-(double)(d * d) / 30.0)));
    kernel.sum += kernel.weights.back();
  }
  kernel.reciprocal = ((uint64_t)1 << 40) / (uint64_t)kernel.sum + 1;

  // Only the window around what is drawn changes: the scratch surface starts transparent, and rows
  // without any pixel stay zero through the horizontal pass. Both passes run along rows, so that
  // every inner loop reads and writes consecutive pixels.
  BlurWindow window;
  if (!window.Find(view, std::max(-kernel.dLo, kernel.dHi))) return;
  std::vector<int32_t> acc(4 * (size_t)view.width);
  for (int y = window.top; y < window.bottom; ++y)
    BlurRow(view.Row(y), scratchView.Row(y), view.width, window, kernel, band, acc.data());
  for (int y = window.top; y < window.bottom; ++y)
    BlurColumnsAt(scratchView, view, y, window, kernel, band, acc.data());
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
