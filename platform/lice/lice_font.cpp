#include "lice.h"

struct LICE_CachedFont::Glyph {};
struct LICE_CachedFont::GlyphCache {};

LICE_HFONT LICE_CreateFont(int, int, int, int, int, bool, bool, bool, int, int, int, int, const char*) { return nullptr; }
void LICE_DeleteFont(LICE_HFONT) {}
const char* LICE_GetFontFile(LICE_HFONT) { return ""; }
LICE_CachedFont::LICE_CachedFont() {}
LICE_CachedFont::~LICE_CachedFont() {}
void LICE_CachedFont::SetFromHFont(LICE_HFONT font, int flags) { mFont = font; mFlags = flags; }
int LICE_CachedFont::DrawText(LICE_IBitmap*, const char*, int, LICE_RECT*, int) { return 0; }
int LICE_CachedFont::GetLineHeight() { return 0; }
