#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "tests/graphics/GraphicsDoubles.h"
#include "tests/lice/PinnedFonts.h"
#include "tests/support/TextControl.h"

static PinTestFontsAtStart gPinFonts;

namespace {

LICE_pixel BackPixel(TestGraphics* graphics, int x, int y)
{
  return *LICE_PixelAt(graphics->GetDrawBitmap(), x, y);
}

// A text over a fill whose red channel shows the control's value.
class ValueTextControl : public TextControl
{
public:
  ValueTextControl(IPlugBase* plug, IRECT r, const char* text)
      : TextControl(plug, r, text, 10, IColor(255, 250, 240, 10))
  {}
  bool Draw(IGraphics* graphics) override
  {
    IColor back(255, (int)(mValue * 200), 40, 90);
    graphics->FillIRect(&back, &mRECT, &mBlend);
    return TextControl::Draw(graphics);
  }
};

// A fill whose red channel shows the control's value.
class ValueControl : public FillControl
{
public:
  using FillControl::FillControl;
  bool Draw(IGraphics* graphics) override
  {
    mColor.R = (int)(mValue * 255);
    return FillControl::Draw(graphics);
  }
};

}  // namespace

TEST(GraphicsCore, ConstructionValues)
{
  HostCallRecordingPlug plug;
  TestGraphics zeroFps(&plug, 10, 10, 0);
  TestGraphics thirty(&plug, 10, 10, 30);
  EXPECT_EQ(25, zeroFps.FPS());
  EXPECT_EQ(30, thirty.FPS());
  EXPECT_EQ(-1, thirty.mMouseCapture);
  EXPECT_EQ(-1, thirty.mMouseOver);
  EXPECT_TRUE(thirty.mStrict);
  EXPECT_FALSE(thirty.mHandleMouseOver || thirty.mShowTooltips || thirty.mHandleDrop);
  EXPECT_EQ(nullptr, thirty.GetDrawBitmap());  // made by PrepDraw when the plug-in attaches it
  EXPECT_EQ(nullptr, thirty.mViewHost);
}

TEST(GraphicsCore, DrawWithoutControlsTouchesNothing)
{
  GuiFixture gui;
  IRECT all(0, 0, 100, 100);
  EXPECT_FALSE(gui.graphics->Draw(&all));
  EXPECT_TRUE(gui.graphics->screenCopies.empty());
  ASSERT_NE(nullptr, gui.graphics->GetDrawBitmap());
  EXPECT_EQ(100, gui.graphics->GetDrawBitmap()->getWidth());
}

TEST(GraphicsCore, DirtyRectangleIsTheUnionOfDirtyControls)
{
  GuiFixture gui;
  FillControl* a = gui.Add(IRECT(10, 10, 20, 20));
  FillControl* b = gui.Add(IRECT(30, 5, 40, 15));
  FillControl* clean = gui.Add(IRECT(0, 0, 90, 90));
  FillControl* skipped = gui.Add(IRECT(0, 0, 95, 95));
  clean->mDirty = false;
  skipped->mDirty = false;
  skipped->mSkipDraw = true;
  (void)a, (void)b;
  IRECT rect;
  EXPECT_TRUE(gui.graphics->IsDirty(&rect));
  EXPECT_EQ(IRECT(10, 5, 40, 20), rect);
}

// The poll also lists the dirty areas: apart when they do not meet, merged when they do (also when
// a later area joins two earlier ones).
TEST(GraphicsCore, DirtyAreasApartAndMerged)
{
  GuiFixture gui;
  gui.Add(IRECT(0, 0, 10, 10));
  gui.Add(IRECT(80, 80, 90, 90));
  IRECT rect;
  ASSERT_TRUE(gui.graphics->IsDirty(&rect));
  EXPECT_EQ((std::vector<IRECT>{IRECT(0, 0, 10, 10), IRECT(80, 80, 90, 90)}), gui.graphics->DirtyAreas());

  GuiFixture joined;
  joined.Add(IRECT(0, 0, 10, 10));
  joined.Add(IRECT(20, 0, 30, 10));
  joined.Add(IRECT(5, 5, 25, 8));
  ASSERT_TRUE(joined.graphics->IsDirty(&rect));
  EXPECT_EQ(std::vector<IRECT>{IRECT(0, 0, 30, 10)}, joined.graphics->DirtyAreas());
}

// A control with an all-zero rectangle makes the poll dirty once, adds nothing, and is cleaned.
TEST(GraphicsCore, EmptyDirtyControlIsCleanedByThePoll)
{
  GuiFixture gui;
  FillControl* empty = gui.Add(IRECT());
  FillControl* other = gui.Add(IRECT(1, 2, 3, 4));
  other->mDirty = false;
  empty->mRedrawRequested = true;
  IRECT rect;
  EXPECT_TRUE(gui.graphics->IsDirty(&rect));
  EXPECT_TRUE(rect.Empty());
  EXPECT_FALSE(empty->IsDirty());
  IRECT next;
  EXPECT_FALSE(gui.graphics->IsDirty(&next));

  other->mDirty = true;
  empty->mDirty = true;
  IRECT both;
  EXPECT_TRUE(gui.graphics->IsDirty(&both));
  EXPECT_EQ(IRECT(1, 2, 3, 4), both);
}

// Hiding a control leaves its area to be redrawn once; the area is not left stale.
TEST(GraphicsCore, HiddenControlAreaIsRedrawnOnce)
{
  GuiFixture gui;
  FillControl* background = gui.Add(IRECT(0, 0, 100, 100), IColor(255, 0, 0, 255));
  FillControl* box = gui.Add(IRECT(20, 20, 40, 40), IColor(255, 255, 0, 0));
  IRECT all(0, 0, 100, 100);
  gui.graphics->Draw(&all);
  background->SetClean();
  box->SetClean();
  EXPECT_EQ(LiceColor(IColor(255, 255, 0, 0)), BackPixel(gui.graphics, 30, 30));

  box->Hide(true);
  IRECT rect;
  ASSERT_TRUE(gui.graphics->IsDirty(&rect));
  EXPECT_EQ(IRECT(20, 20, 40, 40), rect);
  gui.graphics->Draw(&rect);
  EXPECT_EQ(LiceColor(IColor(255, 0, 0, 255)), BackPixel(gui.graphics, 30, 30));
  IRECT after;
  EXPECT_FALSE(gui.graphics->IsDirty(&after));

  box->Hide(false);
  int frames = 0;
  for (int i = 0; i < 4; ++i) {
    IRECT r;
    if (gui.graphics->IsDirty(&r)) {
      ++frames;
      gui.graphics->Draw(&r);
    }
  }
  EXPECT_EQ(2, frames);  // the dirty frame and the requested redraw
  EXPECT_EQ(LiceColor(IColor(255, 255, 0, 0)), BackPixel(gui.graphics, 30, 30));
}

TEST(GraphicsCore, IdleCallsOnTheTwentyFirstCleanTick)
{
  GuiFixture gui;
  FillControl* a = gui.Add(IRECT(0, 0, 10, 10));
  FillControl* b = gui.Add(IRECT(10, 0, 20, 10));
  a->mDirty = b->mDirty = false;
  for (int tick = 1; tick <= 42; ++tick) {
    IRECT rect;
    EXPECT_FALSE(gui.graphics->IsDirty(&rect));
    const int expected = tick >= 42 ? 2 : tick >= 21 ? 1 : 0;
    EXPECT_EQ(expected, a->idles) << tick;
    EXPECT_EQ(expected, b->idles) << tick;
  }
  // A dirty tick starts the count again.
  for (int tick = 1; tick <= 10; ++tick) {
    IRECT rect;
    gui.graphics->IsDirty(&rect);
  }
  a->mDirty = true;
  IRECT rect;
  EXPECT_TRUE(gui.graphics->IsDirty(&rect));
  a->mDirty = false;
  for (int tick = 1; tick <= 20; ++tick) gui.graphics->IsDirty(&rect);
  EXPECT_EQ(2, a->idles);
  gui.graphics->IsDirty(&rect);
  EXPECT_EQ(3, a->idles);
}

TEST(GraphicsCore, DrawRedrawsControlsMeetingTheRectangle)
{
  GuiFixture gui;
  FillControl* atRightEdge = gui.Add(IRECT(20, 10, 30, 20));
  FillControl* atLeftEdge = gui.Add(IRECT(0, 10, 10, 20));
  FillControl* inside = gui.Add(IRECT(12, 12, 14, 14));
  FillControl* hidden = gui.Add(IRECT(12, 12, 14, 14));
  FillControl* skipped = gui.Add(IRECT(12, 12, 14, 14));
  hidden->mHidden = true;
  skipped->mSkipDraw = true;
  inside->mRedrawRequested = true;
  IRECT rect(10, 10, 20, 20);
  EXPECT_TRUE(gui.graphics->Draw(&rect));
  EXPECT_EQ(1, atRightEdge->draws);
  EXPECT_EQ(0, atLeftEdge->draws);
  EXPECT_EQ(1, inside->draws);
  EXPECT_EQ(0, hidden->draws + skipped->draws);
  EXPECT_FALSE(atRightEdge->IsDirty());
  EXPECT_TRUE(inside->IsDirty());  // its redraw request carries into the next frame
  EXPECT_TRUE(atLeftEdge->IsDirty());
  ASSERT_EQ(1u, gui.graphics->screenCopies.size());
  EXPECT_EQ(rect, gui.graphics->screenCopies[0]);
  // The control on the right edge was drawn, but clipped to nothing.
  EXPECT_EQ(0u, BackPixel(gui.graphics, 20, 15));
}

TEST(GraphicsCore, BitmapFramesAndClipping)
{
  GuiFixture gui;
  // A vertical strip of 3 frames, 90 pixels high: each frame a different red.
  LICE_MemBitmap strip(10, 90);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 10; ++x) *LICE_PixelAt(&strip, x, y) = LICE_RGBA(y, x, 0, 255);
  IBitmap bitmap(10, 90, &strip, 3, false);
  gui.graphics->mDrawRECT = IRECT(0, 0, 100, 100);
  struct Case
  {
    int frame, offset;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 30}, Case{3, 60}, Case{0, 0}, Case{-1, 0}}) {
    IRECT dest(5, 5, 15, 35);
    EXPECT_TRUE(gui.graphics->DrawBitmapFrame(&bitmap, &dest, c.frame, nullptr));
    EXPECT_EQ(LICE_RGBA(c.offset, 0, 0, 255), BackPixel(gui.graphics, 5, 5)) << c.frame;
    EXPECT_EQ(LICE_RGBA(c.offset + 29, 9, 0, 255), BackPixel(gui.graphics, 14, 34)) << c.frame;
  }
  // A horizontal strip offsets in x: frame 2 of 4 over 40 pixels starts at x 10.
  LICE_MemBitmap row(40, 5);
  for (int x = 0; x < 40; ++x) *LICE_PixelAt(&row, x, 0) = LICE_RGBA(0, x, 0, 255);
  IBitmap horizontal(40, 5, &row, 4, true);
  IRECT dest(50, 50, 60, 55);
  gui.graphics->DrawBitmapFrame(&horizontal, &dest, 2, nullptr);
  EXPECT_EQ(LICE_RGBA(0, 10, 0, 255), BackPixel(gui.graphics, 50, 50));

  // Clipped to the redraw rectangle, with the source moving along.
  std::memset(gui.graphics->GetDrawBitmap()->getBits(), 0, 100 * 100 * 4);
  gui.graphics->mDrawRECT = IRECT(8, 10, 12, 100);
  IRECT clipped(5, 5, 15, 35);
  gui.graphics->DrawBitmapFrame(&bitmap, &clipped, 1, nullptr);
  EXPECT_EQ(0u, BackPixel(gui.graphics, 7, 10));
  EXPECT_EQ(0u, BackPixel(gui.graphics, 12, 10));
  EXPECT_EQ(0u, BackPixel(gui.graphics, 8, 9));
  EXPECT_EQ(LICE_RGBA(5, 3, 0, 255), BackPixel(gui.graphics, 8, 10));
  EXPECT_EQ(LICE_RGBA(29, 6, 0, 255), BackPixel(gui.graphics, 11, 34));

  // Outside the redraw rectangle nothing is drawn.
  std::memset(gui.graphics->GetDrawBitmap()->getBits(), 0, 100 * 100 * 4);
  gui.graphics->mDrawRECT = IRECT();
  gui.graphics->DrawBitmapFrame(&bitmap, &clipped, 1, nullptr);
  EXPECT_EQ(0u, BackPixel(gui.graphics, 10, 10));
}

// Blend methods pick the blit mode; the weight is the constant alpha.
TEST(GraphicsCore, BlendMethodsAndFillClipping)
{
  GuiFixture gui;
  LICE_MemBitmap source(1, 1);
  *source.getBits() = LICE_RGBA(100, 100, 100, 128);
  IBitmap bitmap(1, 1, &source);
  gui.graphics->mDrawRECT = IRECT(0, 0, 100, 100);
  struct Case
  {
    int method;
    float weight;
    int expectedRed;  // over a destination red of 50
  };
  const Case cases[] = {
      {0, 1.0f, 75},                   // copy with source alpha: half way
      {1, 1.0f, 100},                  // plain copy
      {1, 0.5f, 75},  {2, 1.0f, 100},  // add with source alpha: 50 + 100 x 0.5
      {3, 1.0f, 66},                   // dodge 50 / (1 - 100/255) = 82, half way
      {0, 0.5f, 62},
  };
  for (const Case& c : cases) {
    *LICE_PixelAt(gui.graphics->GetDrawBitmap(), 3, 3) = LICE_RGBA(50, 50, 50, 255);
    IRECT dest(3, 3, 4, 4);
    IChannelBlend blend(c.method, c.weight);
    gui.graphics->DrawBitmap(&bitmap, &dest, 0, 0, &blend);
    EXPECT_NEAR(c.expectedRed, LICE_GETR(BackPixel(gui.graphics, 3, 3)), 1) << c.method << " " << c.weight;
  }
  *LICE_PixelAt(gui.graphics->GetDrawBitmap(), 3, 3) = LICE_RGBA(50, 50, 50, 255);
  IRECT dest(3, 3, 4, 4);
  gui.graphics->DrawBitmap(&bitmap, &dest, 0, 0, nullptr);
  EXPECT_NEAR(75, LICE_GETR(BackPixel(gui.graphics, 3, 3)), 1);

  // A fill packs the colour into the kit's byte order and stays inside the redraw rectangle.
  gui.graphics->mDrawRECT = IRECT(10, 10, 20, 20);
  IColor color(255, 0x11, 0x22, 0x33);
  IRECT panel(0, 0, 100, 100);
  gui.graphics->FillIRect(&color, &panel, nullptr);
  const unsigned char* bytes = (const unsigned char*)LICE_PixelAt(gui.graphics->GetDrawBitmap(), 10, 10);
  EXPECT_EQ(255, bytes[0]);
  EXPECT_EQ(0x11, bytes[1]);
  EXPECT_EQ(0x22, bytes[2]);
  EXPECT_EQ(0x33, bytes[3]);
  EXPECT_EQ(LiceColor(color), BackPixel(gui.graphics, 19, 19));
  EXPECT_EQ(0u, BackPixel(gui.graphics, 20, 15));
  EXPECT_EQ(0u, BackPixel(gui.graphics, 15, 9));
}

TEST(GraphicsCore, ResizeKeepsOrDropsControls)
{
  GuiFixture gui;
  FillControl* first = gui.Add(IRECT(0, 0, 10, 10));
  FillControl* second = gui.Add(IRECT(0, 0, 10, 10));
  gui.graphics->mMouseOver = 1;
  gui.graphics->Resize(200, 150, 1);
  EXPECT_EQ(2, gui.graphics->GetNControls());
  EXPECT_EQ(first, gui.graphics->GetControl(0));
  EXPECT_EQ(second, gui.graphics->GetControl(1));
  EXPECT_EQ(200, gui.graphics->GetDrawBitmap()->getWidth());
  EXPECT_EQ(150, gui.graphics->GetDrawBitmap()->getHeight());
  EXPECT_EQ("resize 200x150 1", gui.plug->events.back());

  gui.graphics->mMouseCapture = 1;
  gui.graphics->Resize(50, 40, 0);
  EXPECT_EQ(0, gui.graphics->GetNControls());
  EXPECT_EQ(-1, gui.graphics->mMouseOver);
  EXPECT_EQ(-1, gui.graphics->mMouseCapture);
  EXPECT_EQ("resize 50x40 0", gui.plug->events.back());

  // The mouse-over index named a deleted control; new controls must not inherit it.
  gui.graphics->mHandleMouseOver = true;
  FillControl* fresh = gui.Add(IRECT(0, 0, 10, 10));
  FillControl* other = gui.Add(IRECT(20, 0, 30, 10));
  IMouseMod mod;
  EXPECT_TRUE(gui.graphics->OnMouseOver(5, 5, &mod));
  EXPECT_EQ(std::vector<std::string>{"over"}, fresh->log);
  EXPECT_TRUE(other->log.empty());
}

TEST(GraphicsCore, ValuesFromPlugAndGui)
{
  GuiFixture gui;
  FillControl* bound = gui.Add(IRECT(0, 0, 10, 10), IColor(), 2);
  FillControl* alsoBound = gui.Add(IRECT(0, 0, 10, 10), IColor(), 2);
  FillControl* follower = gui.Add(IRECT(0, 0, 10, 10));
  follower->AddAuxParam(2);

  // The controls show the parameter's own value (-10..10: 5 is 0.75), not a value passed with the call.
  gui.plug->GetParam(2)->Set(5.0);
  gui.graphics->SetParameterFromPlug(2, -3.0, false);
  EXPECT_DOUBLE_EQ(0.75, bound->GetValue());
  EXPECT_DOUBLE_EQ(0.75, alsoBound->GetValue());
  EXPECT_DOUBLE_EQ(0.75, follower->mAuxParams[0].mValue);
  EXPECT_DOUBLE_EQ(0.0, follower->GetValue());
  gui.graphics->SetParameterFromPlug(99, 5.0, false);  // no such parameter: ignored

  gui.graphics->SetControlFromPlug(-1, 0.5);
  gui.graphics->SetControlFromPlug(3, 0.5);
  EXPECT_DOUBLE_EQ(0.0, follower->GetValue());
  gui.graphics->SetControlFromPlug(2, 0.5);
  EXPECT_DOUBLE_EQ(0.5, follower->GetValue());

  gui.plug->events.clear();
  gui.graphics->SetParameterFromGUI(2, false, -5.0);
  EXPECT_DOUBLE_EQ(0.25, bound->GetValue());
  EXPECT_DOUBLE_EQ(0.75, follower->mAuxParams[0].mValue);  // aux bindings untouched
  // The first control sends it; the second finds the parameter holding it already.
  EXPECT_EQ((std::vector<std::string>{"set 2"}), gui.plug->events);
  EXPECT_DOUBLE_EQ(-5.0, gui.plug->GetParam(2)->Value());

  gui.graphics->OnGUITimerTick();
  EXPECT_EQ(1, gui.plug->guiTimerCalls);
}

TEST(GraphicsCore, ScaleControlsRelaysOutScalableControls)
{
  GuiFixture gui;
  FillControl* corner =
      new FillControl(gui.plug, IRECTResize(IRECTp(-16, 1), IRECTp(-16, 2), IRECTp(16, 3), IRECTp(16, 3)));
  FillControl* fixed =
      new FillControl(gui.plug, IRECTResize(IRECTp(-16, 1), IRECTp(-16, 2), IRECTp(16, 3), IRECTp(16, 3)));
  fixed->mScalable = false;
  gui.graphics->AttachControl(corner);
  gui.graphics->AttachControl(fixed);
  corner->mDirty = false;
  gui.graphics->ScaleControls(616, 352, 1.5, 1.5);
  EXPECT_EQ(IRECT(900, 504, 924, 528), corner->mRECT);
  EXPECT_EQ(corner->mRECT, corner->mTargetRECT);
  EXPECT_EQ(616, corner->mRefWidth);
  EXPECT_DOUBLE_EQ(1.5, corner->mScaleY);
  EXPECT_TRUE(corner->IsDirty());
  EXPECT_EQ(IRECT(-16, -16, 0, 0), fixed->mRECT);

  gui.graphics->mScaleGuard = true;  // a nested call returns at once
  gui.graphics->ScaleControls(616, 352, 1.0, 1.0);
  EXPECT_EQ(IRECT(900, 504, 924, 528), corner->mRECT);
}

TEST(GraphicsText, MeasureAlignsTheRectangle)
{
  GuiFixture gui;
  IText text;
  text.mSize = 12;
  IRECT probe(0, 0, 0, 0);
  text.mAlign = IText::kAlignNear;
  ASSERT_TRUE(gui.graphics->MeasureIText(&text, "Loudness", &probe));
  const int width = probe.R, height = probe.B;
  ASSERT_GT(width, 20);
  ASSERT_GT(height, 8);

  struct Case
  {
    int align;
    IRECT in, expected;
  };
  const Case cases[] = {
      {IText::kAlignNear, IRECT(10, 20, 300, 21), IRECT(10, 20, 10 + width, 20 + height)},
      {IText::kAlignFar, IRECT(10, 20, 300, 21), IRECT(300 - width, 20, 300, 20 + height)},
      {IText::kAlignCenter, IRECT(10, 20, 301, 21), IRECT(155 - width / 2, 20, 155 - width / 2 + width, 20 + height)},
  };
  for (const Case& c : cases) {
    text.mAlign = c.align;
    IRECT r = c.in;
    gui.graphics->DrawIText(&text, "Loudness", &r, true);
    EXPECT_EQ(c.expected, r) << c.align;
  }
  IRECT untouched(1, 2, 3, 4);
  EXPECT_TRUE(gui.graphics->DrawIText(&text, "", &untouched, true));
  EXPECT_TRUE(gui.graphics->DrawIText(&text, nullptr, &untouched, false));
  EXPECT_EQ(IRECT(1, 2, 3, 4), untouched);
}

// The cached font is refitted once so its line height comes close to the requested size.
TEST(GraphicsText, CacheFontFitsTheLineHeight)
{
  GuiFixture gui;
  for (int size : {1, 2, 12, 15, 24}) {
    IText text;
    text.mSize = size;
    LICE_IFont* font = gui.graphics->CacheFont(&text);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(font, text.mCached);

    const int requested = size < 2 ? 2 : size;
    LICE_HFONT first = LICE_CreateFont(requested, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, "Verdana");
    LICE_CachedFont plain;
    plain.SetFromHFont(first, LICE_FONT_FLAG_OWNS_HFONT);
    int expected = plain.GetLineHeight();
    if (expected != requested) {
      int fitted = (int)((double)requested * requested / expected + 0.5);
      LICE_CachedFont refit;
      refit.SetFromHFont(
          LICE_CreateFont(fitted < 2 ? 2 : fitted, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, "Verdana"),
          LICE_FONT_FLAG_OWNS_HFONT);
      expected = refit.GetLineHeight();
    }
    EXPECT_EQ(expected, font->GetLineHeight()) << size;
  }

  // One font per (size, orientation, style, face); a new IText finds it in the cache.
  IText a, b, bold;
  bold.mStyle = IText::kStyleBold;
  EXPECT_EQ(gui.graphics->CacheFont(&a), gui.graphics->CacheFont(&b));
  EXPECT_NE(gui.graphics->CacheFont(&a), gui.graphics->CacheFont(&bold));

  // A face field written without its terminator is read only within its bounds.
  IText unterminated;
  std::memset(unterminated.mFont, 'x', sizeof(unterminated.mFont));
  EXPECT_NE(nullptr, gui.graphics->CacheFont(&unterminated));
}

// The IText's alignments and colour alpha reach the kit as its text flags: the text drawn by the
// GUI matches the kit's own drawing with the flags the alignment names.
TEST(GraphicsText, AlignmentAndAlphaBecomeTheKitsFlags)
{
  struct Case
  {
    int align, vAlign, alpha, flags;
  };
  const Case cases[] = {
      {IText::kAlignNear, IText::kVAlignDefault, 255, LICE_DT_NOCLIP},
      {IText::kAlignNear, IText::kVAlignTop, 255, LICE_DT_NOCLIP},
      {IText::kAlignCenter, IText::kVAlignMiddle, 255, LICE_DT_NOCLIP | LICE_DT_CENTER | LICE_DT_VCENTER},
      {IText::kAlignFar, IText::kVAlignBottom, 255, LICE_DT_NOCLIP | LICE_DT_RIGHT | LICE_DT_BOTTOM},
      {IText::kAlignCenter, IText::kVAlignBottom, 128,
       LICE_DT_NOCLIP | LICE_DT_CENTER | LICE_DT_BOTTOM | LICE_DT_USEFGALPHA},
  };
  for (const Case& c : cases) {
    GuiFixture gui(80, 60);
    gui.graphics->mDrawRECT = IRECT(0, 0, 80, 60);
    IText text;
    text.mSize = 14;
    text.mAlign = c.align;
    text.mVAlign = c.vAlign;
    text.mColor = IColor(c.alpha, 250, 200, 10);
    IRECT r(5, 5, 75, 55);
    ASSERT_TRUE(gui.graphics->DrawIText(&text, "Ag", &r));
    ASSERT_NE(nullptr, text.mCached);

    LICE_MemBitmap expected(80, 60);
    LICE_RECT box{5, 5, 75, 55};
    text.mCached->SetTextColor(LiceColor(text.mColor));
    text.mCached->DrawText(&expected, "Ag", -1, &box, c.flags);
    EXPECT_EQ(0,
              std::memcmp(expected.getBits(), gui.graphics->GetDrawBitmap()->getBits(), 80 * 60 * sizeof(LICE_pixel)))
        << "align " << c.align << " vertical " << c.vAlign << " alpha " << c.alpha;
  }
}

TEST(GraphicsText, DrawingStaysInsideTheRedrawRectangle)
{
  GuiFixture gui;
  IText text;
  text.mSize = 20;
  text.mColor = IColor(255, 255, 255, 255);
  IRECT r(0, 0, 100, 30);
  gui.graphics->mDrawRECT = IRECT(0, 0, 30, 100);
  gui.graphics->DrawIText(&text, "WWWWWW", &r);
  int inside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      if (BackPixel(gui.graphics, x, y) == 0) continue;
      EXPECT_LT(x, 30);
      ++inside;
    }
  EXPECT_GT(inside, 0);
}

// After any sequence of changes, each followed by redrawing only the dirty rectangle, the back
// buffer holds what a full redraw gives.
TEST(GraphicsCore, DirtyRedrawsEqualAFullRedraw)
{
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    GuiFixture gui(120, 80);
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    gui.Add(IRECT(0, 0, 120, 80), IColor(255, 20, 30, 40));
    std::vector<IControl*> controls;
    for (int i = 0; i < 40; ++i) {
      const int x = uniform(-10, 110), y = uniform(-10, 70);
      const IRECT r(x, y, x + uniform(1, 40), y + uniform(1, 30));
      IControl* control;
      if (i % 8 == 7) {
        control = new ValueTextControl(gui.plug, IRECT(x, y, x + 40, y + 18), "Ab");
      } else {
        FillControl* fill =
            new ValueControl(gui.plug, r, IColor(uniform(0, 255), uniform(0, 255), uniform(0, 255), uniform(0, 255)));
        fill->mBlend.mMethod = uniform(0, 3);
        control = fill;
      }
      gui.graphics->AttachControl(control);
      controls.push_back(control);
    }
    // The first value from the plug-in becomes a control's default without a redraw, so every
    // control gets one before the first frame, as the plug-in does when it attaches the GUI.
    for (int i = 1; i < gui.graphics->GetNControls(); ++i) gui.graphics->SetControlFromPlug(i, 0.5);
    IRECT all(0, 0, 120, 80);
    gui.graphics->Draw(&all);

    const size_t bytes = 120 * 80 * sizeof(LICE_pixel);
    std::vector<LICE_pixel> partial(120 * 80);
    for (int step = 0; step < 300; ++step) {
      IControl* control = controls[(size_t)uniform(0, (int)controls.size() - 1)];
      switch (uniform(0, 5)) {
      case 0: control->Hide(!control->mHidden); break;
      case 1: control->SetSkipDraw(!control->mSkipDraw); break;
      case 2: control->GrayOut(!control->mGrayed); break;
      case 3: control->SetDimmed(uniform(0, 1) == 1); break;
      default: gui.graphics->SetControlFromPlug(1 + uniform(0, (int)controls.size() - 1), uniform(0, 100) / 100.0);
      }
      if (uniform(0, 2) == 0) continue;  // several changes may gather before a frame
      IRECT dirty;
      if (gui.graphics->IsDirty(&dirty)) gui.graphics->Draw(&dirty);
      if (step % 25 != 24) continue;
      std::memcpy(partial.data(), gui.graphics->GetDrawBitmap()->getBits(), bytes);
      gui.graphics->Draw(&all);
      ASSERT_EQ(0, std::memcmp(partial.data(), gui.graphics->GetDrawBitmap()->getBits(), bytes))
          << "seed " << seed << " step " << step;
    }
  }
}

namespace {

// A fill that covers more than its rectangle, as a picture with a shadow does.
class OverhangControl : public FillControl
{
public:
  using FillControl::FillControl;
  IRECT GetDrawRECT() override { return IRECT(mRECT.L, mRECT.T, mRECT.R + 6, mRECT.B + 6); }
  bool Draw(IGraphics* graphics) override
  {
    IRECT all = GetDrawRECT();
    return graphics->FillIRect(&mColor, &all, &mBlend);
  }
};

}  // namespace

// Text inked past its control and a picture reaching past its rectangle: what a redraw of the
// dirty areas leaves equals a full redraw, when the text changes and when a control is hidden.
TEST(GraphicsCore, ControlsDrawOnlyInsideTheirDrawArea)
{
  GuiFixture gui(100, 60);
  gui.Add(IRECT(0, 0, 100, 60), IColor(255, 20, 30, 40));
  auto* text = new ValueTextControl(gui.plug, IRECT(10, 10, 30, 20), "WWWW");
  text->mText.mSize = 20;
  gui.graphics->AttachControl(text);
  auto* overhang = new OverhangControl(gui.plug, IRECT(50, 10, 70, 30), IColor(255, 200, 10, 10));
  gui.graphics->AttachControl(overhang);
  IRECT all(0, 0, 100, 60);
  gui.graphics->Draw(&all);
  EXPECT_EQ(BackPixel(gui.graphics, 30, 15), BackPixel(gui.graphics, 90, 50)) << "text clipped to its control";
  EXPECT_NE(BackPixel(gui.graphics, 74, 34), BackPixel(gui.graphics, 90, 50)) << "overhang drawn";

  const size_t bytes = 100 * 60 * sizeof(LICE_pixel);
  std::vector<LICE_pixel> partial(100 * 60);
  auto expectPartialEqualsFull = [&](const char* what) {
    IRECT dirty;
    ASSERT_TRUE(gui.graphics->IsDirty(&dirty)) << what;
    gui.graphics->Draw(&dirty);
    std::memcpy(partial.data(), gui.graphics->GetDrawBitmap()->getBits(), bytes);
    gui.graphics->Draw(&all);
    EXPECT_EQ(0, std::memcmp(partial.data(), gui.graphics->GetDrawBitmap()->getBits(), bytes)) << what;
  };
  text->mString = "i";
  text->SetDirty(false);
  expectPartialEqualsFull("text changed");
  overhang->Hide(true);
  expectPartialEqualsFull("overhang hidden");
  EXPECT_EQ(BackPixel(gui.graphics, 74, 34), BackPixel(gui.graphics, 90, 50));
}
