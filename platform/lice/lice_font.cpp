#include "platform/lice/lice.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// A face that fontconfig matched, loaded at one pixel size.
class LICE_SystemFont
{
public:
  // Closed by LICE_DeleteFont under the library lock.
  FT_Face face = nullptr;
  std::string file;
  // Ascender and descender in whole pixels, both rounded up; descent counts positive below the
  // baseline, and their sum is the line height.
  int ascent = 0;
  int descent = 0;
  bool embolden = false;  // bold asked for, but the matched face is not bold
  // Set for non-antialiased quality; glyphs then load and render as 1-bit.
  bool monochrome = false;
};

namespace {

// FreeType's library object and face creation are not thread-safe; fonts are made from any
// instance's thread, so both go through one lock.
std::mutex& LibraryMutex()
{
  // Never destroyed: fonts cached for the whole process are deleted by other static objects at exit.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Created on first call and kept for the process; a failed init is not retried, so every later
// call gets null. The one caller shown holds LibraryMutex, which covers these statics too.
FT_Library Library()
{
  static FT_Library library = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

// Family names compare as fontconfig compares them: without ASCII case and blanks.
bool SameFamily(const char* a, const char* b)
{
  // Spaces are skipped on both sides before each compare, so "Sans Serif" equals "sansserif"; the
  // strings are equal when both end at the same step.
  for (;; ++a, ++b) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
    if (!*a) return true;
  }
}

// fontconfig's best match for the pattern after the configuration's and the default substitutions;
// null when nothing matches. Takes the pattern.
FcPattern* BestMatch(FcPattern* pattern)
{
  // The pattern is destroyed whether or not anything matches; the caller owns the returned match.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// Whether fontconfig's best match for the family is a face of that family (and not a substitute).
bool HasFamily(const char* family)
{
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
  FcPattern* match = BestMatch(pattern);
  if (!match) return false;
  bool found = false;
  FcChar8* name = nullptr;
  // A match may carry several family names; any one equal to the asked name counts.
  for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    found = SameFamily((const char*)name, family);
  FcPatternDestroy(match);
  return found;
}

// The skin's faces and the free faces of the same character that stand in for them.
struct StandIn
{
  const char* family;
  const char* standIn;
  // Guards the one-time lookup that fills use; use stays null until then.
  std::once_flag resolved;
  const char* use = nullptr;
};

// Entries live for the process, so the pointers held in use stay valid.
StandIn gStandIns[] = {
    {"Verdana", "DejaVu Sans", {}, nullptr},
    {"Droid Sans", "Open Sans", {}, nullptr},
    {"Repetition Scrolling", "DSEG14 Classic", {}, nullptr},
};

// The face fontconfig matches for the resolved family: unknown families fall back to its best match.
bool MatchFont(const char* family, bool bold, bool italic, std::string& file, int& index, bool& embolden)
{
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  family = LICE_ResolveFontFamily(family);
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)(family && *family ? family : "sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Only scalable faces, since glyphs are rendered at any pixel size.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPattern* match = BestMatch(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    file = (const char*)path;
    // The index picks a face inside a collection file; when absent, the first.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    // Bold was asked but the match is lighter than demibold, so glyphs are emboldened
    // synthetically. The weight stays regular when the match has none.
    embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
  }
  FcPatternDestroy(match);
  return found;
}

// Ceiling and floor of 26.6 fixed-point values in whole pixels.
int CeilPixels(FT_Pos v)
{
  // Example: 641 (about 10.02 px) gives (641 + 63) >> 6 = 11.
  return (int)((v + 63) >> 6);
}

// Reads one code point at p and moves p past it; p must lie before end. A lead byte whose
// continuation bytes are missing or cut off by end is returned as itself, and only that byte is
// used up. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
int DecodeUtf8(const unsigned char*& p, const unsigned char* end)
{
  const unsigned c = *p++;
  int extra = 0;
  uint32_t cp = c;
  if (c >= 0xF0 && c < 0xF8) {
    extra = 3;
    cp = c & 0x07;
  } else if (c >= 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if (c >= 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else
    return (int)c;  // ASCII, or a stray byte taken as Latin-1
  const unsigned char* start = p;
  for (int i = 0; i < extra; ++i) {
    if (p >= end || (*p & 0xC0) != 0x80) {
      p = start;
      return (int)c;
    }
    cp = (cp << 6) | (*p++ & 0x3F);
  }
  return (int)cp;
}

}  // namespace

const char* LICE_ResolveFontFamily(const char* family)
{
  if (!family) return nullptr;
  // Matched with SameFamily, so case and spacing of the asked name don't matter.
  for (StandIn& entry : gStandIns) {
    if (!SameFamily(family, entry.family)) continue;
    // Asked once per process: the font set does not change under a running plug-in.
    std::call_once(entry.resolved, [&entry] {
      entry.use = HasFamily(entry.family) ? entry.family : HasFamily(entry.standIn) ? entry.standIn : entry.family;
    });
    return entry.use;
  }
  return family;
}

LICE_HFONT LICE_CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                           bool underline, bool strikeOut, int charset, int precision, int pitch, int quality,
                           const char* face)
{
  (void)escapement, (void)orientation, (void)underline, (void)strikeOut, (void)charset, (void)precision, (void)pitch;
  // A negative height counts as its size and 0 as 1 pixel; width 0 lets FreeType derive the width
  // from the height.
  if (height < 0) height = -height;
  if (height < 1) height = 1;
  if (width < 0) width = 0;

  // The lock covers library creation, matching and opening the face.
  std::lock_guard<std::mutex> lock(LibraryMutex());
  FT_Library library = Library();
  if (!library) return nullptr;
  std::string file;
  int index = 0;
  bool embolden = false;
  // Weight 600 and above asks fontconfig for a bold face.
  if (!MatchFont(face, weight >= 600, italic, file, index, embolden)) return nullptr;
  FT_Face ftFace = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &ftFace) != 0) return nullptr;
  // On failure the opened face is closed before returning null.
  if (FT_Set_Pixel_Sizes(ftFace, (FT_UInt)width, (FT_UInt)height) != 0) {
    FT_Done_Face(ftFace);
    return nullptr;
  }
  LICE_SystemFont* font = new LICE_SystemFont;
  font->face = ftFace;
  font->file = file;
  // Metrics are 26.6 values; the descender is negative, so it is negated before rounding up.
  font->ascent = CeilPixels(ftFace->size->metrics.ascender);
  font->descent = CeilPixels(-ftFace->size->metrics.descender);
  font->embolden = embolden;
  // Only the non-antialiased quality turns on 1-bit output; default and antialiased both render
  // grey.
  font->monochrome = quality == LICE_FONT_QUALITY_NONANTIALIASED;
  return font;
}

void LICE_DeleteFont(LICE_HFONT font)
{
  if (!font) return;
  {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    // The face is closed under the same lock as its creation; the struct is freed outside it.
    FT_Done_Face(font->face);
  }
  delete font;
}

const char* LICE_GetFontFile(LICE_HFONT font)
{
  // A null font gives an empty string, never null.
  return font ? font->file.c_str() : "";
}

// One rendered glyph: coverage 0..255 per pixel, placed relative to the pen on the baseline.
struct LICE_CachedFont::Glyph
{
  // left and top place the coverage map relative to the pen and the baseline; advance is in whole
  // pixels.
  int left = 0, top = 0, width = 0, height = 0, advance = 0;
  // Row-major, width times height; empty when loading or rendering failed.
  std::vector<unsigned char> coverage;
};

struct LICE_CachedFont::GlyphCache
{
  std::unordered_map<uint32_t, Glyph> glyphs;
};

LICE_CachedFont::LICE_CachedFont() : mGlyphs(new GlyphCache) {}

LICE_CachedFont::~LICE_CachedFont()
{
  // Release before deleting the cache, because ReleaseFont clears it.
  ReleaseFont();
  delete mGlyphs;
}

void LICE_CachedFont::ReleaseFont()
{
  // The system font is deleted only when the flags given with it held OWNS_HFONT; the cache is
  // emptied either way, as its glyphs came from the old face.
  if (mFont && (mFlags & LICE_FONT_FLAG_OWNS_HFONT)) LICE_DeleteFont(mFont);
  mFont = nullptr;
  mGlyphs->glyphs.clear();
}

void LICE_CachedFont::SetFromHFont(LICE_HFONT font, int flags)
{
  // Same font again: only the flags change and the cached glyphs stay, so ownership can be passed
  // on without re-rendering.
  if (font == mFont) {
    mFlags = flags;
    return;
  }
  ReleaseFont();
  mFont = font;
  mFlags = flags;
}

int LICE_CachedFont::GetLineHeight()
{
  return mFont ? mFont->ascent + mFont->descent : 0;
}

const LICE_CachedFont::Glyph* LICE_CachedFont::GetGlyph(uint32_t codepoint)
{
  auto found = mGlyphs->glyphs.find(codepoint);
  if (found != mGlyphs->glyphs.end()) return &found->second;

  // The entry is added before loading, so a code point that fails is kept as an empty glyph with
  // zero advance and is not tried again. Pointers into the map stay valid across later inserts
  // until the cache is cleared.
  Glyph& glyph = mGlyphs->glyphs[codepoint];
  // Needs mFont; DrawText checks it before any call reaches here.
  FT_Face face = mFont->face;
  const FT_Int32 load = FT_LOAD_DEFAULT | (mFont->monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Char(face, codepoint, load) != 0) return &glyph;
  // Synthetic bold thickens the outline before it is rendered.
  if (mFont->embolden) FT_GlyphSlot_Embolden(face->glyph);
  if (FT_Render_Glyph(face->glyph, mFont->monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return &glyph;

  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = (int)bitmap.width;
  glyph.height = (int)bitmap.rows;
  // Rounded to the nearest pixel: 640 gives 10, 672 (10.5 px) gives 11.
  glyph.advance = (int)((slot->advance.x + 32) >> 6);
  glyph.coverage.resize((size_t)glyph.width * (size_t)glyph.height);
  for (int y = 0; y < glyph.height; ++y) {
    const unsigned char* row = bitmap.buffer + (long)y * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) {
      unsigned char value = 0;
      // A 1-bit row packs eight pixels per byte, highest bit first: x = 10 tests byte 1 with mask
      // 0x20. A set bit becomes coverage 255; other pixel modes leave 0.
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        value = row[x];
      glyph.coverage[(size_t)y * (size_t)glyph.width + (size_t)x] = value;
    }
  }
  return &glyph;
}

int LICE_CachedFont::MeasureWidth(const char* text, int len)
{
  const unsigned char* p = (const unsigned char*)text;
  // Each decoded code point adds its glyph's advance; glyphs that failed add 0.
  const unsigned char* end = p + len;
  int width = 0;
  while (p < end) width += GetGlyph((uint32_t)DecodeUtf8(p, end))->advance;
  return width;
}

int LICE_CachedFont::DrawText(LICE_IBitmap* bitmap, const char* text, int len, LICE_RECT* rect, int flags)
{
  if (!mFont || !text || !rect) return 0;
  // Any negative length means up to the terminating zero.
  if (len < 0) len = (int)std::char_traits<char>::length(text);
  const int width = MeasureWidth(text, len);
  const int height = GetLineHeight();
  // Measuring sets right and bottom from left and top and ignores the alignment flags.
  if (flags & LICE_DT_CALCRECT) {
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
  }
  // With no bitmap or no text the line height is still returned.
  if (!bitmap || !bitmap->getBits() || len == 0) return height;

  int x = rect->left;
  // Centring wins over right alignment, e.g. rect 0..100 and width 40 give x = 30; vertical
  // centring likewise wins over bottom.
  if (flags & LICE_DT_CENTER)
    x = rect->left + (rect->right - rect->left - width) / 2;
  else if (flags & LICE_DT_RIGHT)
    x = rect->right - width;
  int y = rect->top;
  if (flags & LICE_DT_VCENTER)
    y = rect->top + (rect->bottom - rect->top - height) / 2;
  else if (flags & LICE_DT_BOTTOM)
    y = rect->bottom - height;

  // Clip to the bitmap, and to the rectangle unless asked not to.
  int clipL = 0, clipT = 0, clipR = bitmap->getWidth(), clipB = bitmap->getHeight();
  // Without NOCLIP the clip is where the rect and the bitmap overlap.
  if (!(flags & LICE_DT_NOCLIP)) {
    if (rect->left > clipL) clipL = rect->left;
    if (rect->top > clipT) clipT = rect->top;
    if (rect->right < clipR) clipR = rect->right;
    if (rect->bottom < clipB) clipB = rect->bottom;
  }
  // Without USEFGALPHA the colour's alpha is ignored and coverage alone sets the weight.
  const int alpha = (flags & LICE_DT_USEFGALPHA) ? LICE_GETA(mColor) : 255;
  const int colorR = LICE_GETR(mColor), colorG = LICE_GETG(mColor), colorB = LICE_GETB(mColor);
  // Glyph tops are measured up from the baseline, which lies ascent pixels below the top of the
  // line.
  const int baseline = y + mFont->ascent;

  const unsigned char* p = (const unsigned char*)text;
  const unsigned char* end = p + len;
  int pen = x;
  while (p < end) {
    const Glyph* glyph = GetGlyph((uint32_t)DecodeUtf8(p, end));
    const int gx = pen + glyph->left, gy = baseline - glyph->top;
    pen += glyph->advance;
    for (int row = 0; row < glyph->height; ++row) {
      const int py = gy + row;
      // Rows outside the clip are skipped whole; LICE_PixelAt handles bottom-up storage.
      if (py < clipT || py >= clipB) continue;
      const unsigned char* coverage = glyph->coverage.data() + (size_t)row * (size_t)glyph->width;
      LICE_pixel* out = LICE_PixelAt(bitmap, 0, py);
      for (int col = 0; col < glyph->width; ++col) {
        const int px = gx + col;
        if (px < clipL || px >= clipR || !coverage[col]) continue;
        const int c = coverage[col] * alpha;      // 0..65025
        // Full coverage at full alpha gives (65025 + 508 + 128) >> 8 = 256, so such pixels take
        // the colour exactly; half coverage (128) gives 128.
        const int w = (c + (c >> 7) + 128) >> 8;  // 0..256
        const LICE_pixel d = out[px];
        const int r = (LICE_GETR(d) * (256 - w) + colorR * w) >> 8;
        const int g = (LICE_GETG(d) * (256 - w) + colorG * w) >> 8;
        const int b = (LICE_GETB(d) * (256 - w) + colorB * w) >> 8;
        // Destination alpha moves toward opaque by the weight, as when laying a colour over it.
        const int a = LICE_GETA(d) + (((255 - LICE_GETA(d)) * w) >> 8);
        out[px] = LICE_RGBA(r, g, b, a);
      }
    }
  }
  // Returns the line height, not the drawn width.
  return height;
}
