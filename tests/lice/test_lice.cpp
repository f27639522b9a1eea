/*
 * Tests of the LICE drawing layer against pixel values it must produce. Memory and wrapper bitmaps
 * are checked for byte layout, zeroing, combine modes, clipping, overlap and flipped rows, usually
 * by comparing one path with another, such as a blit with a fill or a whole row with single
 * pixels. The font tests draw into bitmaps filled with a known background and locate the text
 * through the pixels that differ from it. Fonts are pinned to the DejaVu set before any font is
 * made, so face lookups and pixel results do not depend on what the machine has installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/lice/lice.h"
#include "tests/lice/PinnedFonts.h"

// Constructed during static initialisation, before any test creates a font; this is why
// FamiliesFallBackToTheMatchedFace can expect a DejaVuSans file for every requested family.
static PinTestFontsAtStart gPinFonts;

namespace {

// Argument order is red, green, blue, alpha; the in-memory byte order is pinned down separately by
// PixelsAreARGBBytesInMemory.
LICE_pixel Px(int r, int g, int b, int a)
{
  return LICE_RGBA(r, g, b, a);
}

// Writes through LICE_PixelAt rather than getBits, so row span and flipping are handled by the
// bitmap itself.
void Fill(LICE_IBitmap& bitmap, LICE_pixel value)
{
  for (int y = 0; y < bitmap.getHeight(); ++y)
    for (int x = 0; x < bitmap.getWidth(); ++x) *LICE_PixelAt(&bitmap, x, y) = value;
}

// Channels are compared separately, so a difference of one step of rounding in any channel still
// passes, and a failure reports which channel was off.
void ExpectPixelNear(LICE_pixel actual, LICE_pixel expected, int tolerance, const std::string& what)
{
  EXPECT_NEAR(LICE_GETR(actual), LICE_GETR(expected), tolerance) << what << " R";
  EXPECT_NEAR(LICE_GETG(actual), LICE_GETG(expected), tolerance) << what << " G";
  EXPECT_NEAR(LICE_GETB(actual), LICE_GETB(expected), tolerance) << what << " B";
  EXPECT_NEAR(LICE_GETA(actual), LICE_GETA(expected), tolerance) << what << " A";
}

}  // namespace

TEST(LiceBitmap, PixelsAreARGBBytesInMemory)
{
  LICE_MemBitmap bitmap(2, 1);
  *LICE_PixelAt(&bitmap, 1, 0) = Px(0x11, 0x22, 0x33, 0x44);
  // Pixel 0 is never written and must read as zero, because memory bitmaps start zeroed; pixel 1
  // must come out alpha first, then red, green and blue.
  unsigned char bytes[8];
  std::memcpy(bytes, bitmap.getBits(), sizeof(bytes));
  const unsigned char expected[8] = {0, 0, 0, 0, 0x44, 0x11, 0x22, 0x33};
  EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof(bytes)));

  // A copy fill at constant alpha 1.0 must write the colour unchanged, so the same byte order
  // shows up again at pixel 0.
  LICE_FillRect(&bitmap, 0, 0, 1, 1, Px(1, 2, 3, 4), 1.0f, LICE_BLIT_MODE_COPY);
  std::memcpy(bytes, bitmap.getBits(), 4);
  EXPECT_EQ(4, bytes[0]);
  EXPECT_EQ(1, bytes[1]);
  EXPECT_EQ(2, bytes[2]);
  EXPECT_EQ(3, bytes[3]);
}

TEST(LiceBitmap, MemoryBitmapsStartZeroedAndRefuseNegativeSizes)
{
  LICE_MemBitmap bitmap(3, 2);
  // For a memory bitmap the row span equals the width, so the first six words hold the whole 3 x 2
  // bitmap.
  EXPECT_EQ(3, bitmap.getRowSpan());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(0u, bitmap.getBits()[i]);
  // A negative width yields an empty bitmap with no pixel memory, and resize reports true because
  // the size did change.
  EXPECT_TRUE(bitmap.resize(-4, 5));
  EXPECT_EQ(0, bitmap.getWidth());
  EXPECT_EQ(nullptr, bitmap.getBits());
  // Nothing to draw into: no crash.
  LICE_FillRect(&bitmap, 0, 0, 5, 5, Px(1, 1, 1, 1), 1.0f, 0);
}

// Every combine mode on a one-pixel fixture: destination, source, constant alpha, mode, result.
TEST(LiceBitmap, CombineModes)
{
  struct Case
  {
    const char* name;
    LICE_pixel dest, src;
    float alpha;
    int mode;
    LICE_pixel expected;
  };
  const int kAlphaCopy = LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_COPY;
  const int kAlphaAdd = LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_ADD;
  const int kAlphaDodge = LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_DODGE;
  // Worked cases: "copy half" scales all four channels, so 250 alpha becomes 125; "source alpha x
  // constant" weights 255/255 by 0.25, and 52 gives an exact 13; "add half" adds half the source,
  // so 10+100 gives 110; "add source alpha" uses 128/255, so 10+200*0.5 gives about 110. With
  // source alpha, an opaque destination stays at 255 alpha and a clear destination takes the
  // source's alpha.
  const Case cases[] = {
      {"copy", Px(10, 20, 30, 40), Px(200, 100, 50, 0), 1.0f, LICE_BLIT_MODE_COPY, Px(200, 100, 50, 0)},
      {"copy half", Px(0, 0, 0, 0), Px(200, 100, 50, 250), 0.5f, LICE_BLIT_MODE_COPY, Px(100, 50, 25, 125)},
      {"copy zero alpha", Px(1, 2, 3, 4), Px(200, 100, 50, 250), 0.0f, LICE_BLIT_MODE_COPY, Px(1, 2, 3, 4)},
      {"source alpha opaque", Px(10, 20, 30, 255), Px(200, 100, 50, 255), 1.0f, kAlphaCopy, Px(200, 100, 50, 255)},
      {"source alpha clear", Px(10, 20, 30, 255), Px(200, 100, 50, 0), 1.0f, kAlphaCopy, Px(10, 20, 30, 255)},
      {"source alpha half", Px(0, 0, 0, 255), Px(200, 100, 50, 128), 1.0f, kAlphaCopy, Px(100, 50, 25, 255)},
      {"source alpha x constant", Px(0, 0, 0, 255), Px(200, 100, 52, 255), 0.25f, kAlphaCopy, Px(50, 25, 13, 255)},
      {"source alpha over clear dest", Px(0, 0, 0, 0), Px(200, 100, 50, 128), 1.0f, kAlphaCopy, Px(100, 50, 25, 128)},
      {"add", Px(10, 20, 30, 40), Px(20, 30, 40, 50), 1.0f, LICE_BLIT_MODE_ADD, Px(30, 50, 70, 90)},
      {"add saturates", Px(200, 255, 0, 250), Px(100, 1, 255, 10), 1.0f, LICE_BLIT_MODE_ADD, Px(255, 255, 255, 255)},
      {"add half", Px(10, 10, 10, 10), Px(20, 40, 200, 0), 0.5f, LICE_BLIT_MODE_ADD, Px(20, 30, 110, 10)},
      {"add source alpha", Px(10, 10, 10, 255), Px(100, 200, 40, 128), 1.0f, kAlphaAdd, Px(60, 110, 30, 255)},
      {"dodge", Px(100, 0, 200, 255), Px(128, 200, 255, 255), 1.0f, LICE_BLIT_MODE_DODGE, Px(200, 0, 255, 255)},
      {"dodge black source", Px(100, 50, 25, 255), Px(0, 0, 0, 255), 1.0f, kAlphaDodge, Px(100, 50, 25, 255)},
      {"dodge half", Px(100, 100, 100, 255), Px(128, 128, 128, 128), 1.0f, kAlphaDodge, Px(150, 150, 150, 255)},
      {"dodge over clear dest", Px(0, 0, 0, 0), Px(128, 200, 255, 255), 1.0f, kAlphaDodge, Px(0, 0, 0, 255)},
      {"add over clear dest", Px(0, 0, 0, 0), Px(128, 200, 255, 255), 1.0f, kAlphaAdd, Px(128, 200, 255, 255)},
  };
  // Each case starts from fresh 1 x 1 bitmaps, so no earlier case's result can leak into a later
  // one.
  for (const Case& c : cases) {
    LICE_MemBitmap dest(1, 1), src(1, 1);
    *dest.getBits() = c.dest;
    *src.getBits() = c.src;
    LICE_Blit(&dest, &src, 0, 0, 0, 0, 1, 1, c.alpha, c.mode);
    // A tolerance of 1 absorbs rounding, for example 200*128/255 = 100.4.
    ExpectPixelNear(*dest.getBits(), c.expected, 1, std::string(c.name) + " blit");

    // A fill with the source pixel as colour combines the same way.
    *dest.getBits() = c.dest;
    // The destination is reset first because the blit above has already changed it.
    LICE_FillRect(&dest, 0, 0, 1, 1, c.src, c.alpha, c.mode);
    ExpectPixelNear(*dest.getBits(), c.expected, 1, std::string(c.name) + " fill");
  }
}

// A row laid over with the source's alpha goes in blocks of opaque, transparent and mixed pixels:
// each pixel comes out as a blit of that pixel alone, at whole and partial weight.
TEST(LiceBitmap, RowsWithSourceAlphaCombineAsSinglePixels)
{
  // Blocks of eight: opaque, transparent, mixed without a transparent pixel, transparent but one;
  // then a tail. The second row is shifted by one pixel.
  const int alphas[] = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0,  0, 0, 0, 0, 0,   0, 255, 255,
                        128, 255, 255, 255, 255, 200, 0,   0,   0, 77, 0, 0, 0, 0, 255, 1, 254};
  // Thirty-five entries: 0-7 opaque, 8-15 clear, 16-23 mixed, 24-31 clear except a 77 at 27, and a
  // tail of three. The second row reads alphas[(x+1) % w], which moves every block boundary by one
  // and wraps its last pixel to alphas[0].
  const int w = sizeof alphas / sizeof alphas[0];
  LICE_MemBitmap src(w, 2), dest(w, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < w; ++x) {
      *LICE_PixelAt(&src, x, y) = Px(x * 6, 255 - x * 5, 90 + y, alphas[(x + y) % w]);
      *LICE_PixelAt(&dest, x, y) = Px(20 + x, 40, 200 - x, 100 + x);
    }
  // Each layout is checked at full constant alpha and at a partial weight of 0.6.
  for (float alpha : {1.0f, 0.6f}) {
    LICE_MemBitmap row(w, 2);
    // The row first gets an exact copy of dest, so the row blit and the single-pixel blits start
    // from identical pixels.
    LICE_Blit(&row, &dest, 0, 0, 0, 0, w, 2, 1.0f, LICE_BLIT_MODE_COPY);
    LICE_Blit(&row, &src, 0, 0, 0, 0, w, 2, alpha, LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_COPY);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < w; ++x) {
        LICE_MemBitmap one(1, 1);
        *one.getBits() = *LICE_PixelAt(&dest, x, y);
        // Source offset (x, y) selects just that pixel; EXPECT_EQ then requires bit-identical
        // results, not merely near ones.
        LICE_Blit(&one, &src, 0, 0, x, y, 1, 1, alpha, LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_COPY);
        EXPECT_EQ(*LICE_PixelAt(&row, x, y), *one.getBits()) << x << ", " << y << " at " << alpha;
      }
  }
}

// Blits and fills stay inside both bitmaps; the untouched pixels keep their value.
TEST(LiceBitmap, ClipsToBothBitmaps)
{
  // A background that no case writes, so every pixel left untouched can be told apart from a
  // copied pixel.
  const LICE_pixel kBack = Px(1, 1, 1, 1);
  struct Case
  {
    const char* name;
    int dstX, dstY, srcX, srcY, w, h;
    int changedX, changedY, changedW, changedH;  // the block of the destination that changes
  };
  // Source is 3 x 3, destination 4 x 4.
  const Case cases[] = {
      {"inside", 1, 1, 0, 0, 3, 3, 1, 1, 3, 3},
      {"past right and bottom", 3, 2, 0, 0, 3, 3, 3, 2, 1, 2},
      {"negative destination", -2, -1, 0, 0, 3, 3, 0, 0, 1, 2},
      {"negative source", 0, 0, -1, -2, 3, 3, 1, 2, 2, 1},
      {"source block larger than source", 0, 0, 1, 1, 10, 10, 0, 0, 2, 2},
      {"zero width", 0, 0, 0, 0, 0, 3, 0, 0, 0, 0},
      {"negative height", 0, 0, 0, 0, 3, -3, 0, 0, 0, 0},
      {"far outside", 100, 100, 0, 0, 3, 3, 0, 0, 0, 0},
  };
  LICE_MemBitmap src(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) *LICE_PixelAt(&src, x, y) = Px(10 + x, 20 + y, 0, 255);
  for (const Case& c : cases) {
    LICE_MemBitmap dest(4, 4);
    Fill(dest, kBack);
    LICE_Blit(&dest, &src, c.dstX, c.dstY, c.srcX, c.srcY, c.w, c.h, 1.0f, LICE_BLIT_MODE_COPY);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool changed =
            x >= c.changedX && x < c.changedX + c.changedW && y >= c.changedY && y < c.changedY + c.changedH;
        // Each changed destination pixel maps back to the source pixel (x - dstX + srcX, y - dstY
        // + srcY). In "negative destination", dest (0,0) reads source (2,1); only one column and
        // two rows remain after clipping.
        const LICE_pixel expected = changed ? *LICE_PixelAt(&src, x - c.dstX + c.srcX, y - c.dstY + c.srcY) : kBack;
        EXPECT_EQ(expected, *LICE_PixelAt(&dest, x, y)) << c.name << " at " << x << "," << y;
      }
  }

  // Fills clipped to the bitmap, over one row and over several.
  struct FillCase
  {
    int x, y, w, h;          // the fill
    int inX, inY, inW, inH;  // what it covers
  };
  // Fill (-2,3) of size 3x5 clips to column 0 of row 3 alone; fill (1,-1) of size 5x4 clips to x
  // 1-3 and rows 0-2.
  for (const FillCase& f : {FillCase{-2, 3, 3, 5, 0, 3, 1, 1}, FillCase{1, -1, 5, 4, 1, 0, 3, 3}}) {
    LICE_MemBitmap dest(4, 4);
    Fill(dest, kBack);
    LICE_FillRect(&dest, f.x, f.y, f.w, f.h, Px(9, 9, 9, 9), 1.0f, LICE_BLIT_MODE_COPY);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool inside = x >= f.inX && x < f.inX + f.inW && y >= f.inY && y < f.inY + f.inH;
        EXPECT_EQ(inside ? Px(9, 9, 9, 9) : kBack, *LICE_PixelAt(&dest, x, y)) << x << "," << y;
      }
  }
}

TEST(LiceBitmap, OverlappingBlitWithinOneBitmap)
{
  LICE_MemBitmap bitmap(4, 1);
  for (int x = 0; x < 4; ++x) bitmap.getBits()[x] = Px(x + 1, 0, 0, 255);
  // The source and destination overlap, shifted by one pixel. The result must read 1,1,2,3, as if
  // from a snapshot of the source; a plain forward copy would spread pixel 1 along the row.
  LICE_Blit(&bitmap, &bitmap, 1, 0, 0, 0, 3, 1, 1.0f, LICE_BLIT_MODE_COPY);
  const int expected[4] = {1, 1, 2, 3};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(expected[x], LICE_GETR(bitmap.getBits()[x]));
}

// Blocks of several rows reach every row of a flipped bitmap, from the bottom of its memory up.
TEST(LiceBitmap, BlocksOfRowsInAFlippedBitmap)
{
  // The top row of the flipped bitmap is memory row 2. The two-row fill therefore lands in indices
  // 6-7 and 3-4, and the blit to row 2, column 1 lands at index 1. Column 2 of each row lies
  // beyond the width and must stay zero.
  LICE_pixel memory[3 * 3] = {};  // three rows of span 3, width 2
  LICE_WrapperBitmap flipped(memory, 2, 3, 3, true);
  LICE_FillRect(&flipped, 0, 0, 2, 2, Px(7, 7, 7, 255), 1.0f, LICE_BLIT_MODE_COPY);
  LICE_MemBitmap src(2, 1);
  src.getBits()[0] = src.getBits()[1] = Px(5, 5, 5, 255);
  LICE_Blit(&flipped, &src, 1, 2, 0, 0, 1, 1, 1.0f, LICE_BLIT_USE_ALPHA | LICE_BLIT_MODE_COPY);
  const LICE_pixel expected[9] = {
      0, Px(5, 5, 5, 255), 0, Px(7, 7, 7, 255), Px(7, 7, 7, 255), 0, Px(7, 7, 7, 255), Px(7, 7, 7, 255), 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(expected[i], memory[i]) << i;
}

TEST(LiceBitmap, WrapperOverCallerMemoryHonoursSpanAndFlip)
{
  LICE_pixel memory[2 * 3] = {};  // two rows of span 3, width 2
  // Wraps memory owned by the test; resize on this bitmap must return false.
  LICE_WrapperBitmap flipped(memory, 2, 2, 3, true);
  LICE_FillRect(&flipped, 0, 0, 2, 1, Px(7, 7, 7, 7), 1.0f, LICE_BLIT_MODE_COPY);
  // The top row of a flipped bitmap is the last row in memory.
  EXPECT_EQ(0u, memory[0]);
  EXPECT_EQ(Px(7, 7, 7, 7), memory[3]);
  EXPECT_EQ(Px(7, 7, 7, 7), memory[4]);
  EXPECT_EQ(0u, memory[5]);  // beyond the width, inside the span
  EXPECT_FALSE(flipped.resize(5, 5));
}

// ---- Fonts ----

namespace {

struct InkBox
{
  // The starting values mean the first ink pixel sets every edge; right and bottom are exclusive.
  // If count is 0, the box keeps these values and is meaningless.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
};

InkBox FindInk(LICE_IBitmap& bitmap, LICE_pixel background)
{
  InkBox box;
  for (int y = 0; y < bitmap.getHeight(); ++y)
    for (int x = 0; x < bitmap.getWidth(); ++x)
      if (*LICE_PixelAt(&bitmap, x, y) != background) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y + 1);
        ++box.count;
      }
  return box;
}

// The system font is not deleted here; it is passed with LICE_FONT_FLAG_OWNS_HFONT. Callers take
// ownership of the result through std::unique_ptr. Returns nullptr when no system font could be
// made.
LICE_CachedFont* MakeFont(int height, const char* face = "Verdana", int quality = 0, int weight = 400)
{
  LICE_HFONT system = LICE_CreateFont(height, 0, 0, 0, weight, false, false, false, 0, 0, 0, quality, face);
  if (!system) return nullptr;
  LICE_CachedFont* font = new LICE_CachedFont;
  font->SetFromHFont(system, LICE_FONT_FLAG_OWNS_HFONT | LICE_FONT_FLAG_FORCE_NATIVE);
  return font;
}

}  // namespace

TEST(LiceFont, FamiliesFallBackToTheMatchedFace)
{
  // With only the pinned DejaVu fonts available, every family, including the empty name, must
  // resolve to a DejaVuSans file.
  for (const char* face : {"Verdana", "Droid Sans", "Repetition Scrolling", ""}) {
    LICE_HFONT font = LICE_CreateFont(12, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, face);
    ASSERT_NE(nullptr, font) << face;
    EXPECT_NE(std::string::npos, std::string(LICE_GetFontFile(font)).find("DejaVuSans")) << face;
    LICE_DeleteFont(font);
  }
  // Weight 700 must select a bold file from the same set, identified by "Bold" in its path.
  LICE_HFONT bold = LICE_CreateFont(12, 0, 0, 0, 700, false, false, false, 0, 0, 0, 0, "Verdana");
  ASSERT_NE(nullptr, bold);
  EXPECT_NE(std::string::npos, std::string(LICE_GetFontFile(bold)).find("Bold"));
  LICE_DeleteFont(bold);
}

TEST(LiceFont, MeasureGivesWidthAndLineHeight)
{
  std::unique_ptr<LICE_CachedFont> font(MakeFont(12));
  ASSERT_TRUE(font);
  const int lineHeight = font->GetLineHeight();
  // The cell of a 12-pixel em is taller than 12 pixels: ascent plus descent.
  EXPECT_GT(lineHeight, 12);
  EXPECT_LT(lineHeight, 20);

  LICE_RECT shortRect, longRect, emptyRect;
  shortRect.left = longRect.left = 5;
  // With a null bitmap and LICE_DT_CALCRECT nothing is drawn; the call returns the height and
  // fills the rectangle's extent.
  EXPECT_EQ(lineHeight, font->DrawText(nullptr, "-12.0", -1, &shortRect, LICE_DT_CALCRECT));
  font->DrawText(nullptr, "-12.0 LUFS", -1, &longRect, LICE_DT_CALCRECT);
  font->DrawText(nullptr, "", -1, &emptyRect, LICE_DT_CALCRECT);
  EXPECT_GT(shortRect.right, 5 + 15);
  EXPECT_GT(longRect.right, shortRect.right);
  EXPECT_EQ(lineHeight, shortRect.bottom);
  EXPECT_EQ(0, emptyRect.right);
  // The length limits the text.
  LICE_RECT partRect;
  // A length of 5 takes "-12.0", the same text as shortRect, so the widths match.
  font->DrawText(nullptr, "-12.0 LUFS", 5, &partRect, LICE_DT_CALCRECT);
  EXPECT_EQ(shortRect.right - 5, partRect.right);

  std::unique_ptr<LICE_CachedFont> larger(MakeFont(24));
  EXPECT_GT(larger->GetLineHeight(), lineHeight);
}

TEST(LiceFont, AlignmentFlagsPlaceTheText)
{
  std::unique_ptr<LICE_CachedFont> font(MakeFont(14));
  ASSERT_TRUE(font);
  font->SetTextColor(Px(255, 255, 255, 255));
  const LICE_pixel kBack = Px(0, 0, 0, 255);
  struct Case
  {
    int flags;
    int horizontal;  // 0 left, 1 centre, 2 right
    int vertical;    // 0 top, 1 middle, 2 bottom
  };
  const Case cases[] = {
      {0, 0, 0},
      {LICE_DT_CENTER, 1, 0},
      {LICE_DT_RIGHT, 2, 0},
      {LICE_DT_VCENTER, 0, 1},
      {LICE_DT_BOTTOM | LICE_DT_CENTER, 1, 2},
      {LICE_DT_VCENTER | LICE_DT_RIGHT, 2, 1},
  };
  // The centre of this area is (60, 40), which are the targets of the centring checks below.
  const LICE_RECT area{10, 10, 110, 70};
  for (const Case& c : cases) {
    LICE_MemBitmap bitmap(120, 80);
    Fill(bitmap, kBack);
    LICE_RECT rect = area;
    font->DrawText(&bitmap, "HH", -1, &rect, c.flags);
    const InkBox ink = FindInk(bitmap, kBack);
    // Without ink the box keeps its starting values, so the position checks would be meaningless;
    // ASSERT stops this case there.
    ASSERT_GT(ink.count, 0) << c.flags;
    EXPECT_GE(ink.left, area.left) << c.flags;
    EXPECT_LE(ink.right, area.right) << c.flags;
    const int inkCentreX = (ink.left + ink.right) / 2, inkCentreY = (ink.top + ink.bottom) / 2;
    const int expectedGap = 5;  // glyph side bearings, and the cell's space above caps and below the baseline
    switch (c.horizontal) {
    case 0: EXPECT_LE(ink.left - area.left, expectedGap) << c.flags; break;
    case 1: EXPECT_NEAR(60, inkCentreX, 2) << c.flags; break;
    default: EXPECT_LE(area.right - ink.right, expectedGap) << c.flags; break;
    }
    switch (c.vertical) {
    case 0: EXPECT_LE(ink.top - area.top, expectedGap) << c.flags; break;
    case 1: EXPECT_NEAR(40, inkCentreY, 3) << c.flags; break;
    default: EXPECT_LE(area.bottom - ink.bottom, expectedGap) << c.flags; break;
    }
  }
}

TEST(LiceFont, ClipsToTheRectangleUnlessNoClip)
{
  std::unique_ptr<LICE_CachedFont> font(MakeFont(14));
  ASSERT_TRUE(font);
  font->SetTextColor(Px(255, 255, 255, 255));
  const LICE_pixel kBack = Px(0, 0, 0, 255);
  for (int flags : {(int)LICE_DT_CENTER, LICE_DT_CENTER | LICE_DT_NOCLIP}) {
    LICE_MemBitmap bitmap(200, 40);
    Fill(bitmap, kBack);
    // Twenty pixels wide; the centred text overflows it on both sides, so NOCLIP must put ink left
    // of 90 and right of 110.
    LICE_RECT rect{90, 10, 110, 30};  // narrower than the text
    font->DrawText(&bitmap, "wide text here", -1, &rect, flags);
    const InkBox ink = FindInk(bitmap, kBack);
    ASSERT_GT(ink.count, 0);
    if (flags & LICE_DT_NOCLIP) {
      EXPECT_LT(ink.left, 90);
      EXPECT_GT(ink.right, 110);
    } else {
      EXPECT_GE(ink.left, 90);
      EXPECT_LE(ink.right, 110);
    }
  }
  // Text running off the bitmap is cut at its edge.
  LICE_MemBitmap small(8, 8);
  LICE_RECT rect{-20, -5, 40, 20};
  // Nothing is checked afterwards: the call only has to finish while the text runs past all four
  // edges of the 8 x 8 bitmap.
  font->DrawText(&small, "WWWW", -1, &rect, LICE_DT_NOCLIP);
}

TEST(LiceFont, ColourAlphaAppliesOnlyWithTheForegroundAlphaFlag)
{
  std::unique_ptr<LICE_CachedFont> font(MakeFont(20, "Verdana", LICE_FONT_QUALITY_NONANTIALIASED));
  ASSERT_TRUE(font);
  // Colour alpha 128: without LICE_DT_USEFGALPHA, red on black must come out 255; with the flag it
  // must come out about 255*128/255 = 128.
  font->SetTextColor(Px(255, 0, 0, 128));
  const LICE_pixel kBack = Px(0, 0, 0, 255);
  for (int flags : {0, (int)LICE_DT_USEFGALPHA}) {
    LICE_MemBitmap bitmap(60, 30);
    Fill(bitmap, kBack);
    LICE_RECT rect{0, 0, 60, 30};
    font->DrawText(&bitmap, "H", -1, &rect, flags);
    // Non-antialiased: every inked pixel has the same full coverage.
    int inked = 0;
    for (int i = 0; i < 60 * 30; ++i) {
      const LICE_pixel p = bitmap.getBits()[i];
      if (p == kBack) continue;
      ++inked;
      EXPECT_NEAR(flags ? 128 : 255, LICE_GETR(p), 1) << flags;
      EXPECT_EQ(0, LICE_GETG(p));
    }
    // Requires more than 20 inked pixels, so an empty draw cannot pass the per-pixel checks by
    // having no pixels to check.
    EXPECT_GT(inked, 20);
  }
}
