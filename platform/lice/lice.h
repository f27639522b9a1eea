#pragma once
// A small bitmap kit: 32-bit bitmaps with the bytes A, R, G, B in memory order, blits and fills in
// four combine modes with a constant alpha, and cached fonts that draw text into bitmaps.

#include <cstdint>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the pixel word layout below assumes a little-endian machine"
#endif

// One pixel as a word: B << 24 | G << 16 | R << 8 | A, which is A, R, G, B in memory.
typedef uint32_t LICE_pixel;

inline LICE_pixel LICE_RGBA(int r, int g, int b, int a)
{
  return (LICE_pixel)(b & 255) << 24 | (LICE_pixel)(g & 255) << 16 | (LICE_pixel)(r & 255) << 8 | (LICE_pixel)(a & 255);
}
inline int LICE_GETA(LICE_pixel p)
{
  return (int)(p & 255);
}
inline int LICE_GETR(LICE_pixel p)
{
  return (int)((p >> 8) & 255);
}
inline int LICE_GETG(LICE_pixel p)
{
  return (int)((p >> 16) & 255);
}
inline int LICE_GETB(LICE_pixel p)
{
  return (int)(p >> 24);
}

// Combine modes of LICE_Blit and LICE_FillRect.
enum {
  LICE_BLIT_MODE_COPY = 0,
  LICE_BLIT_MODE_ADD = 1,
  LICE_BLIT_MODE_DODGE = 2,
  LICE_BLIT_MODE_MASK = 0xff,
  LICE_BLIT_USE_ALPHA = 0x10000  // the source's alpha multiplies the constant alpha
};

class LICE_IBitmap
{
public:
  virtual ~LICE_IBitmap() = default;
  virtual LICE_pixel* getBits() = 0;
  virtual int getWidth() = 0;
  virtual int getHeight() = 0;
  virtual int getRowSpan() = 0;  // in pixels
  virtual bool isFlipped() { return false; }
  virtual bool resize(int w, int h) = 0;
};

// A bitmap that owns its pixels (zeroed when made or resized).
class LICE_MemBitmap : public LICE_IBitmap
{
public:
  LICE_MemBitmap(int w = 0, int h = 0);
  ~LICE_MemBitmap() override;
  LICE_MemBitmap(const LICE_MemBitmap&) = delete;
  LICE_MemBitmap& operator=(const LICE_MemBitmap&) = delete;

  LICE_pixel* getBits() override { return mBits; }
  int getWidth() override { return mWidth; }
  int getHeight() override { return mHeight; }
  int getRowSpan() override { return mWidth; }
  bool resize(int w, int h) override;

private:
  LICE_pixel* mBits = nullptr;
  int mWidth = 0, mHeight = 0;
};

// The GUI's back buffer, the bitmap the window system copies to the screen.
class LICE_SysBitmap : public LICE_MemBitmap
{
public:
  LICE_SysBitmap(int w = 0, int h = 0) : LICE_MemBitmap(w, h) {}
};

// A bitmap over pixels the caller owns; a flipped one stores its rows bottom up.
class LICE_WrapperBitmap : public LICE_IBitmap
{
public:
  LICE_WrapperBitmap(LICE_pixel* bits, int w, int h, int span, bool flipped)
      : mBits(bits), mWidth(w), mHeight(h), mSpan(span), mFlipped(flipped)
  {}

  LICE_pixel* getBits() override { return mBits; }
  int getWidth() override { return mWidth; }
  int getHeight() override { return mHeight; }
  int getRowSpan() override { return mSpan; }
  bool isFlipped() override { return mFlipped; }
  bool resize(int, int) override { return false; }

private:
  LICE_pixel* mBits;
  int mWidth, mHeight, mSpan;
  bool mFlipped;
};

// Address of pixel (x, y), counting rows from the top whatever the storage order.
inline LICE_pixel* LICE_PixelAt(LICE_IBitmap* bitmap, int x, int y)
{
  const int row = bitmap->isFlipped() ? bitmap->getHeight() - 1 - y : y;
  return bitmap->getBits() + (long)row * bitmap->getRowSpan() + x;
}

// Copies a w x h block of src at (srcX, srcY) into dest at (dstX, dstY), combined by mode with the
// constant alpha (0..1). The block is clipped to both bitmaps; a size of 0 or less does nothing.
void LICE_Blit(LICE_IBitmap* dest, LICE_IBitmap* src, int dstX, int dstY, int srcX, int srcY, int w, int h, float alpha,
               int mode);

// Fills a w x h block of dest at (x, y) with a colour, combined like LICE_Blit.
void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel color, float alpha, int mode);

// ---- Fonts ----

// Text flags of LICE_IFont::DrawText.
enum {
  LICE_DT_CALCRECT = 0x1,          // measure only: the rect receives the text's extent
  LICE_DT_VCENTER = 0x2,           // vertically centred
  LICE_DT_CENTER = 0x4,            // horizontally centred
  LICE_DT_BOTTOM = 0x10,           // bottom aligned
  LICE_DT_RIGHT = 0x20,            // right aligned
  LICE_DT_NOCLIP = 0x100,          // may draw outside the rect (still inside the bitmap)
  LICE_DT_USEFGALPHA = 0x40000000  // the text colour's alpha applies
};

// Flags of LICE_CachedFont::SetFromHFont.
enum {
  LICE_FONT_FLAG_OWNS_HFONT = 0x200,   // the cached font deletes the system font
  LICE_FONT_FLAG_FORCE_NATIVE = 0x400  // render with the system rasteriser (always the case here)
};

// Quality values of LICE_CreateFont.
enum { LICE_FONT_QUALITY_DEFAULT = 0, LICE_FONT_QUALITY_NONANTIALIASED = 3, LICE_FONT_QUALITY_ANTIALIASED = 4 };

struct LICE_RECT
{
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A system font: a face that fontconfig matched, loaded at a pixel height.
class LICE_SystemFont;
typedef LICE_SystemFont* LICE_HFONT;

// The family name the font lookup asks fontconfig for. The skin's faces are asked by their own names
// when the machine has them, else by the free face that stands in for them ("Verdana": DejaVu Sans,
// "Droid Sans": Open Sans, "Repetition Scrolling": DSEG14 Classic) when that is there; any other name,
// or one with neither face, is asked as given and fontconfig's best match decides. The lookup is
// per call and changes nothing in fontconfig's set-up. The result lives as long as the process or
// is the name passed in; null gives null. Cairo text resolves its family here too, so that both
// draw with the same face.
const char* LICE_ResolveFontFamily(const char* family);

// Creates a system font. height is the em size in pixels; orientation and escapement are in tenths
// of a degree; weight 700 and above is bold. The family is resolved by LICE_ResolveFontFamily; the
// face is what fontconfig matches for it. Returns null when no font could be loaded.
LICE_HFONT LICE_CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                           bool underline, bool strikeOut, int charset, int precision, int pitch, int quality,
                           const char* face);
void LICE_DeleteFont(LICE_HFONT font);
// The file that fontconfig matched for the font (for diagnostics and tests).
const char* LICE_GetFontFile(LICE_HFONT font);

class LICE_IFont
{
public:
  virtual ~LICE_IFont() = default;
  virtual void SetTextColor(LICE_pixel color) = 0;
  virtual LICE_pixel GetTextColor() = 0;
  // Draws (or with LICE_DT_CALCRECT measures) text of len bytes of UTF-8 (-1: up to the zero) in
  // rect with the flags; returns the text's height.
  virtual int DrawText(LICE_IBitmap* bitmap, const char* text, int len, LICE_RECT* rect, int flags) = 0;
  virtual int GetLineHeight() = 0;
};

// A font that renders glyphs once and keeps them.
class LICE_CachedFont : public LICE_IFont
{
public:
  LICE_CachedFont();
  ~LICE_CachedFont() override;
  LICE_CachedFont(const LICE_CachedFont&) = delete;
  LICE_CachedFont& operator=(const LICE_CachedFont&) = delete;

  void SetFromHFont(LICE_HFONT font, int flags);
  LICE_HFONT GetHFont() const { return mFont; }

  void SetTextColor(LICE_pixel color) override { mColor = color; }
  LICE_pixel GetTextColor() override { return mColor; }
  int DrawText(LICE_IBitmap* bitmap, const char* text, int len, LICE_RECT* rect, int flags) override;
  int GetLineHeight() override;

private:
  struct Glyph;
  struct GlyphCache;
  const Glyph* GetGlyph(uint32_t codepoint);
  int MeasureWidth(const char* text, int len);
  void ReleaseFont();

  LICE_HFONT mFont = nullptr;
  int mFlags = 0;
  LICE_pixel mColor = LICE_RGBA(0, 0, 0, 255);
  GlyphCache* mGlyphs = nullptr;
};
