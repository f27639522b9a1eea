#pragma once
// Small value types shared by the GUI core, the controls and the shape renderer.

#include <cstring>

class LICE_IBitmap;
class LICE_IFont;

// A colour with 0..255 channels.
struct IColor
{
  int A = 255, R = 0, G = 0, B = 0;

  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

  bool operator==(const IColor& other) const { return A == other.A && R == other.R && G == other.G && B == other.B; }
  bool operator!=(const IColor& other) const { return !(*this == other); }
};

// Named colours; the text defaults are what every IText starts with.
inline const IColor kColorTransparent(0, 0, 0, 0);
inline const IColor kColorBlack(255, 0, 0, 0);
inline const IColor kColorGray(255, 127, 127, 127);
inline const IColor kColorWhite(255, 255, 255, 255);
inline const IColor kColorRed(255, 255, 0, 0);
inline const IColor kColorGreen(255, 0, 255, 0);
inline const IColor kColorBlue(255, 0, 0, 255);
inline const IColor kColorYellow(255, 255, 255, 0);
inline const IColor kColorOrange(255, 255, 127, 0);
inline const IColor kDefaultTextColor = kColorBlack;
inline const IColor kDefaultTextEntryBGColor = kColorWhite;
inline const IColor kDefaultTextEntryFGColor = kColorBlack;

// Packs a colour into the bitmap kit's pixel word: bytes A, R, G, B in memory order.
inline unsigned int LiceColor(const IColor& color)
{
  return (unsigned int)(color.B & 255) << 24 | (unsigned int)(color.G & 255) << 16 |
         (unsigned int)(color.R & 255) << 8 | (unsigned int)(color.A & 255);
}

// Text style of a control's text or a bitmap-font text shape.
struct IText
{
  enum EStyle { kStyleNormal = 0, kStyleBold = 1, kStyleItalic = 2 };
  enum EAlign { kAlignNear = 0, kAlignCenter = 1, kAlignFar = 2 };
  // Vertical alignment: 0 and 1 top, 2 bottom, 3 middle.
  enum EVAlign { kVAlignDefault = 0, kVAlignTop = 1, kVAlignBottom = 2, kVAlignMiddle = 3 };
  enum EQuality { kQualityDefault = 0, kQualityNonAntiAliased = 1, kQualityAntiAliased = 2, kQualityClearType = 3 };

  static constexpr int kFontNameLength = 32;

  char mFont[kFontNameLength];
  int mSize = 12;
  IColor mColor = kDefaultTextColor;
  IColor mTextEntryBGColor = kDefaultTextEntryBGColor;
  IColor mTextEntryFGColor = kDefaultTextEntryFGColor;
  int mStyle = kStyleNormal;
  int mAlign = kAlignCenter;
  int mVAlign = kVAlignDefault;
  int mOrientation = 0;  // degrees
  int mQuality = kQualityDefault;
  LICE_IFont* mCached = nullptr;  // owned by the process-wide font cache

  IText() { SetFont("Verdana"); }

  // Copies the family name, cut to the field's 31 characters.
  void SetFont(const char* name)
  {
    std::strncpy(mFont, name ? name : "", kFontNameLength - 1);
    mFont[kFontNameLength - 1] = '\0';
  }
};

// Integer rectangle in GUI pixels; all four members 0 is the empty rectangle.
struct IRECT
{
  int L = 0, T = 0, R = 0, B = 0;

  IRECT() = default;
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}

  int W() const { return R - L; }
  int H() const { return B - T; }
  bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
  void Clear() { L = T = R = B = 0; }

  // Right and bottom edges excluded.
  bool Contains(int x, int y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }

  // The redraw test: this rectangle's right and bottom edges count, the other's do not.
  bool Intersects(const IRECT& r) const
  {
    if (Empty() || r.Empty()) return false;
    return r.R >= L && r.L < R && r.B >= T && r.T < B;
  }

  // Smallest rectangle holding both; empty rectangles do not count.
  IRECT Union(const IRECT& r) const
  {
    if (Empty()) return r;
    if (r.Empty()) return *this;
    return IRECT(L < r.L ? L : r.L, T < r.T ? T : r.T, R > r.R ? R : r.R, B > r.B ? B : r.B);
  }

  bool operator==(const IRECT& r) const { return L == r.L && T == r.T && R == r.R && B == r.B; }
  bool operator!=(const IRECT& r) const { return !(*this == r); }
};

// How a control's pixels combine with the back buffer.
struct IChannelBlend
{
  enum EBlendMethod { kBlendNone = 0, kBlendClobber = 1, kBlendAdd = 2, kBlendColorDodge = 3 };

  int mMethod = kBlendNone;
  float mWeight = 1.0f;

  IChannelBlend() = default;
  IChannelBlend(int method, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};

// Mouse buttons and modifier keys of one event.
struct IMouseMod
{
  bool L = false, R = false, S = false, C = false, A = false, W = false;

  IMouseMod() = default;
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false, bool w = false)
      : L(l), R(r), S(s), C(c), A(a), W(w)
  {}
};

// A bitmap strip of N frames, stacked vertically or laid out horizontally.
struct IBitmap
{
  int W = 0, H = 0;
  LICE_IBitmap* mData = nullptr;  // not owned
  int N = 1;
  bool mFramesAreHorizontal = false;
  int mResourceId = -1;
  double mScaleX = 1.0, mScaleY = 1.0;

  IBitmap() = default;
  IBitmap(int w, int h, LICE_IBitmap* data, int n = 1, bool framesAreHorizontal = false)
      : W(w), H(h), mData(data), N(n), mFramesAreHorizontal(framesAreHorizontal)
  {}
};

// Key codes the view passes to IGraphics::OnKeyDown.
enum EKeyCode {
  KEY_SPACE = 0,
  KEY_UPARROW = 1,
  KEY_DOWNARROW = 2,
  KEY_LEFTARROW = 3,
  KEY_RIGHTARROW = 4,
  KEY_DIGIT_0 = 5,
  KEY_DIGIT_9 = 14,
  KEY_ALPHA_A = 15,
  KEY_ALPHA_Z = 40
};
