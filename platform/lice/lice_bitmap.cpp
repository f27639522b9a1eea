#include "platform/lice/lice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

LICE_MemBitmap::LICE_MemBitmap(int w, int h)
{
  resize(w, h);
}

LICE_MemBitmap::~LICE_MemBitmap()
{
  std::free(mBits);
}

bool LICE_MemBitmap::resize(int w, int h)
{
  if (w <= 0 || h <= 0) w = h = 0;
  if (w == mWidth && h == mHeight) return true;
  LICE_pixel* bits = nullptr;
  if (w > 0) {
    bits = (LICE_pixel*)std::calloc((size_t)w * (size_t)h, sizeof(LICE_pixel));
    if (!bits) return false;
  }
  std::free(mBits);
  mBits = bits;
  mWidth = w;
  mHeight = h;
  return true;
}

namespace {

// Weight 0..256 from a constant alpha 0..1.
int AlphaWeight(float alpha)
{
  if (!(alpha > 0.0f)) return 0;
  if (alpha >= 1.0f) return 256;
  return (int)(alpha * 256.0f + 0.5f);
}

// Scales a weight by a source alpha 0..255 (255 keeps it whole).
inline int WithSourceAlpha(int weight, int sourceAlpha)
{
  return (weight * (sourceAlpha + (sourceAlpha >> 7))) >> 8;
}

inline int Mix(int d, int s, int weight)
{
  return (d * (256 - weight) + s * weight) >> 8;
}

inline int AddClamped(int d, int s, int weight)
{
  const int v = d + ((s * weight) >> 8);
  return v > 255 ? 255 : v;
}

inline int Dodge(int d, int s)
{
  if (s >= 255) return d ? 255 : 0;
  const int v = d * 255 / (255 - s);
  return v > 255 ? 255 : v;
}

// Destination alpha after laying a source of the given weight over it.
inline int OverAlpha(int d, int weight)
{
  return d + (((255 - d) * weight) >> 8);
}

// Combines one pixel; useAlpha takes the weight from the source pixel's alpha too.
template <int kMode, bool kUseAlpha>
inline LICE_pixel Combine(LICE_pixel d, LICE_pixel s, int weight)
{
  const int w = kUseAlpha ? WithSourceAlpha(weight, LICE_GETA(s)) : weight;
  if (w <= 0) return d;
  int r, g, b, a;
  if (kMode == LICE_BLIT_MODE_ADD) {
    r = AddClamped(LICE_GETR(d), LICE_GETR(s), w);
    g = AddClamped(LICE_GETG(d), LICE_GETG(s), w);
    b = AddClamped(LICE_GETB(d), LICE_GETB(s), w);
    a = kUseAlpha ? OverAlpha(LICE_GETA(d), w) : AddClamped(LICE_GETA(d), LICE_GETA(s), w);
  } else if (kMode == LICE_BLIT_MODE_DODGE) {
    r = Mix(LICE_GETR(d), Dodge(LICE_GETR(d), LICE_GETR(s)), w);
    g = Mix(LICE_GETG(d), Dodge(LICE_GETG(d), LICE_GETG(s)), w);
    b = Mix(LICE_GETB(d), Dodge(LICE_GETB(d), LICE_GETB(s)), w);
    a = kUseAlpha ? OverAlpha(LICE_GETA(d), w) : Mix(LICE_GETA(d), Dodge(LICE_GETA(d), LICE_GETA(s)), w);
  } else {
    if (w >= 256) return s;  // whole weight: with source alpha that means an opaque source
    r = Mix(LICE_GETR(d), LICE_GETR(s), w);
    g = Mix(LICE_GETG(d), LICE_GETG(s), w);
    b = Mix(LICE_GETB(d), LICE_GETB(s), w);
    a = kUseAlpha ? OverAlpha(LICE_GETA(d), w) : Mix(LICE_GETA(d), LICE_GETA(s), w);
  }
  return LICE_RGBA(r, g, b, a);
}

// The source block: a bitmap at (x, y), or one colour when the bitmap is null.
struct BlockSource
{
  LICE_IBitmap* bitmap;
  int x, y;
  LICE_pixel color;
};

// One row of a bitmap source laid over the destination with its own alpha at whole weight: opaque
// pixels replace the destination, transparent ones leave it, the rest are mixed. Blocks of eight
// wholly opaque or wholly transparent pixels, most of a shape, go at once.
void CopyRowOver(LICE_pixel* out, const LICE_pixel* row, int w)
{
  // Eight pixels are read as four words of two; the alpha bytes of both halves of a word.
  constexpr int kBlock = 8;
  constexpr uint64_t kAlphas = 0x000000ff000000ffull;
  int i = 0;
  for (; i + kBlock <= w; i += kBlock) {
    uint64_t words[kBlock / 2];
    std::memcpy(words, row + i, sizeof words);
    const uint64_t all = words[0] & words[1] & words[2] & words[3];
    const uint64_t any = words[0] | words[1] | words[2] | words[3];
    if ((all & kAlphas) == kAlphas) {
      std::memcpy(out + i, row + i, sizeof words);
    } else if ((any & kAlphas) != 0) {
      for (int k = i; k < i + kBlock; ++k) out[k] = Combine<LICE_BLIT_MODE_COPY, true>(out[k], row[k], 256);
    }
  }
  for (; i < w; ++i) out[i] = Combine<LICE_BLIT_MODE_COPY, true>(out[i], row[i], 256);
}

// The first pixel of row y at x and the step from one row to the next.
struct RowWalk
{
  RowWalk(LICE_IBitmap* bitmap, int x, int y)
      : first(LICE_PixelAt(bitmap, x, y)),
        step(bitmap->isFlipped() ? -(long)bitmap->getRowSpan() : bitmap->getRowSpan())
  {}
  LICE_pixel* Row(int j) const { return first + j * step; }

  LICE_pixel* first;
  long step;
};

template <int kMode, bool kUseAlpha>
void CombineRows(LICE_IBitmap* dest, int x, int y, int w, int h, const BlockSource& block, int weight)
{
  const RowWalk out(dest, x, y);
  const LICE_pixel color = block.color;
  if (!block.bitmap) {
    for (int j = 0; j < h; ++j) {
      LICE_pixel* row = out.Row(j);
      if (kMode == LICE_BLIT_MODE_COPY && !kUseAlpha && weight >= 256) {
        // A plain fill: the first row pixel by pixel, the others copied from it.
        if (j == 0)
          for (int i = 0; i < w; ++i) row[i] = color;
        else
          std::memcpy(row, out.Row(0), sizeof(LICE_pixel) * (size_t)w);
      } else {
        for (int i = 0; i < w; ++i) row[i] = Combine<kMode, kUseAlpha>(row[i], color, weight);
      }
    }
    return;
  }
  const RowWalk in(block.bitmap, block.x, block.y);
  for (int j = 0; j < h; ++j) {
    LICE_pixel* row = out.Row(j);
    const LICE_pixel* source = in.Row(j);
    if (kMode == LICE_BLIT_MODE_COPY && !kUseAlpha && weight >= 256)
      std::memmove(row, source, sizeof(LICE_pixel) * (size_t)w);
    else if (kMode == LICE_BLIT_MODE_COPY && kUseAlpha && weight >= 256)
      CopyRowOver(row, source, w);
    else
      for (int i = 0; i < w; ++i) row[i] = Combine<kMode, kUseAlpha>(row[i], source[i], weight);
  }
}

template <int kMode>
void CombineRowsMode(bool useAlpha, LICE_IBitmap* dest, int x, int y, int w, int h, const BlockSource& block,
                     int weight)
{
  if (useAlpha)
    CombineRows<kMode, true>(dest, x, y, w, h, block, weight);
  else
    CombineRows<kMode, false>(dest, x, y, w, h, block, weight);
}

void CombineBlock(LICE_IBitmap* dest, int x, int y, int w, int h, const BlockSource& block, float alpha, int mode)
{
  const int weight = AlphaWeight(alpha);
  if (weight <= 0) return;
  bool useAlpha = (mode & LICE_BLIT_USE_ALPHA) != 0;
  // An opaque colour copied at full weight is a plain copy (the other modes work out the alpha
  // channel differently with and without the source alpha).
  if (!block.bitmap && useAlpha && weight >= 256 && LICE_GETA(block.color) == 255 &&
      (mode & LICE_BLIT_MODE_MASK) == LICE_BLIT_MODE_COPY)
    useAlpha = false;
  switch (mode & LICE_BLIT_MODE_MASK) {
  case LICE_BLIT_MODE_ADD: CombineRowsMode<LICE_BLIT_MODE_ADD>(useAlpha, dest, x, y, w, h, block, weight); break;
  case LICE_BLIT_MODE_DODGE: CombineRowsMode<LICE_BLIT_MODE_DODGE>(useAlpha, dest, x, y, w, h, block, weight); break;
  default: CombineRowsMode<LICE_BLIT_MODE_COPY>(useAlpha, dest, x, y, w, h, block, weight); break;
  }
}

// Shrinks a block so it lies inside [0, limit) on one axis, moving the paired origin along.
void ClipAxis(int& origin, int& paired, int& size, int limit)
{
  if (origin < 0) {
    paired -= origin;
    size += origin;
    origin = 0;
  }
  if (origin + size > limit) size = limit - origin;
}

bool Usable(LICE_IBitmap* bitmap)
{
  return bitmap && bitmap->getBits() && bitmap->getWidth() > 0 && bitmap->getHeight() > 0;
}

}  // namespace

void LICE_Blit(LICE_IBitmap* dest, LICE_IBitmap* src, int dstX, int dstY, int srcX, int srcY, int w, int h, float alpha,
               int mode)
{
  if (!Usable(dest) || !Usable(src) || w <= 0 || h <= 0) return;
  ClipAxis(srcX, dstX, w, src->getWidth());
  ClipAxis(srcY, dstY, h, src->getHeight());
  ClipAxis(dstX, srcX, w, dest->getWidth());
  ClipAxis(dstY, srcY, h, dest->getHeight());
  if (w <= 0 || h <= 0) return;

  if (src != dest) {
    CombineBlock(dest, dstX, dstY, w, h, BlockSource{src, srcX, srcY, 0}, alpha, mode);
    return;
  }
  // A blit within one bitmap reads from a copy, so overlapping blocks come out right.
  std::vector<LICE_pixel> copy((size_t)w * (size_t)h);
  for (int j = 0; j < h; ++j)
    std::memcpy(&copy[(size_t)j * (size_t)w], LICE_PixelAt(src, srcX, srcY + j), sizeof(LICE_pixel) * (size_t)w);
  LICE_WrapperBitmap block(copy.data(), w, h, w, false);
  CombineBlock(dest, dstX, dstY, w, h, BlockSource{&block, 0, 0, 0}, alpha, mode);
}

void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel color, float alpha, int mode)
{
  if (!Usable(dest) || w <= 0 || h <= 0) return;
  int unused = 0;
  ClipAxis(x, unused, w, dest->getWidth());
  ClipAxis(y, unused, h, dest->getHeight());
  if (w <= 0 || h <= 0) return;
  CombineBlock(dest, x, y, w, h, BlockSource{nullptr, 0, 0, color}, alpha, mode);
}
