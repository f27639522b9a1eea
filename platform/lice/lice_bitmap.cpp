#include "lice.h"

#include <cstdlib>

LICE_MemBitmap::LICE_MemBitmap(int w, int h) { resize(w, h); }
LICE_MemBitmap::~LICE_MemBitmap() { std::free(mBits); }

bool LICE_MemBitmap::resize(int w, int h)
{
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  LICE_pixel* bits = (w && h) ? (LICE_pixel*)std::calloc((size_t)w * (size_t)h, sizeof(LICE_pixel)) : nullptr;
  if (w && h && !bits) return false;
  std::free(mBits);
  mBits = bits;
  mWidth = bits ? w : 0;
  mHeight = bits ? h : 0;
  return true;
}

void LICE_Blit(LICE_IBitmap*, LICE_IBitmap*, int, int, int, int, int, int, float, int) {}
void LICE_FillRect(LICE_IBitmap*, int, int, int, int, LICE_pixel, float, int) {}
