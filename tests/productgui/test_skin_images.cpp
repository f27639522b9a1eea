// The product's skin images: every slot against a description of its own, the bar and lamp
// pictures, the scaling to the GUI scale, and pixels of a few rendered slots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "graphics/ISVGImage.h"
#include "product/gui/BrelvoSkin.h"
#include "tests/graphics/GraphicsDoubles.h"
#include "tests/product/BrelvoTestSupport.h"

namespace {
// Formats a colour as lowercase "#rrggbb" and appends "/" and the alpha only when alpha is not
// 255, so an opaque colour reads "#7f7f7f" and a translucent black reads "#000000/64", the form
// the table below uses.
std::string Hex(const IColor& c)
{
  char text[16];
  // The buffer of 16 holds "#", six hex digits and the terminator, with room to spare for each
  // 8-bit channel.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.R, c.G, c.B);
  std::string result = text;
  if (c.A != 255) result += "/" + std::to_string(c.A);
  return result;
}

// Uses the default stream format, which prints 90 as "90" and 0.5 as "0.5", so table entries carry
// no trailing zeros.
std::string Number(double v)
{
  std::ostringstream out;
  out << v;
  return out.str();
}

// Only the values 0 and 2 are named; any other horizontal alignment adds nothing to the
// description.
const char* AlignName(int hAlign)
{
  return hAlign == 0 ? " left" : hAlign == 2 ? " right" : "";
}

// The shape in the notation of the skin's table: type and the fields that differ from a new shape.
std::string Describe(const ISVGShape& s)
{
  // A default-built shape that serves as the reference for "differs from a new shape"; below, only
  // the line width is compared against it.
  const ISVGShape d;
  std::string out;
  switch (s.mType) {
  case kShapeRoundRect:
    out = "rect";
    // A radius of 0 leaves a bare "rect", as in the bar and lamp layers.
    if (s.mRectRadius != 0) out += " " + Number(s.mRectRadius);
    if (s.mAbsoluteUnits) out += " px";
    // Corners are listed only when at least one is square, and then only the round ones are named:
    // slot 54 reads "corners BL BR".
    if (!(s.mRectCorners[0] && s.mRectCorners[1] && s.mRectCorners[2] && s.mRectCorners[3])) {
      out += " corners";
      const char* names[] = {" TL", " TR", " BL", " BR"};
      for (int i = 0; i < 4; ++i)
        if (s.mRectCorners[i]) out += names[i];
    }
    break;
  case kShapeEllipse: out = "ellipse"; break;
  case kShapeHLines:
    out = "hlines length " + Number(s.mHLinesLength) + " spacing " + Number(s.mHLinesSpacing);
    if (s.mHLinesOneSided) out += " one-sided";
    break;
  case kShapeText:
  case kShapeIText:
    out = s.mType == kShapeText ? "text '" : "itext '";
    // A null family prints "(null)" instead of being dereferenced; an empty family prints '' as in
    // slot 4.
    out += std::string(s.mFontFamily ? s.mFontFamily : "(null)") + "' " + std::to_string(s.mFontSize);
    if (s.mFontBold) out += " bold";
    if (s.mFontItalic) out += " italic";
    out += AlignName(s.mHAlign);
    // A vertical alignment of 1 is left out; any other value is printed as its number.
    if (s.mVAlign != 1) out += " valign " + std::to_string(s.mVAlign);
    if (s.mText.GetLength()) out += " \"" + std::string(s.mText.Get()) + "\"";
    break;
  // An unknown shape type still yields a line, so a mismatch shows the type number instead of an
  // empty string.
  default: out = "type " + std::to_string(s.mType);
  }
  // An unfilled shape always shows its outline width; a filled one shows its width only when it
  // differs from a new shape's.
  if (!s.mFilled)
    out += " outline " + Number(s.mLineWidth);
  else if (s.mLineWidth != d.mLineWidth)
    out += " line " + Number(s.mLineWidth);
  // A gradient prints only its direction here; its stops are checked by the bar test.
  if (s.mGradientOn) out += s.mGradientHorizontal ? " gradient right" : " gradient up";
  out += " " + Hex(s.mColor);
  if (s.mShadowOn)
    out += " shadow (" + Number(s.mShadowX) + ", " + Number(s.mShadowY) + ") " + Number(s.mShadowOpacity);
  // Only the X scale is printed, and a trailing "x" marks a different Y scale; the effects test
  // separately requires X and Y to be equal.
  if (s.mScaleOn) out += " scale " + Number(s.mScaleFromX) + (s.mScaleFromY != s.mScaleFromX ? "x" : "");
  if (s.mTranslateOn) {
    out += " move (" + Number(s.mTranslateFromX) + ", " + Number(s.mTranslateFromY) + ")";
    // The end position is printed only for an animated move: slot 45 reads "move (0, 0)->(0,
    // -100)".
    if (s.mTranslateAnimate) out += "->(" + Number(s.mTranslateToX) + ", " + Number(s.mTranslateToY) + ")";
  }
  if (s.mRotateOn) out += " rotate " + Number(s.mRotateFrom);
  return out;
}

// Layers separated by " | ", frames of a layer by " / ".
std::string Describe(const ISVGImage& image)
{
  // Slot 21, for example, gives its three layers joined by " | ", with the two frames of the text
  // layer joined by " / ".
  std::string out;
  for (int l = 0; l < image.mLayers.GetSize(); ++l) {
    const ISVGLayer* layer = image.mLayers.Get(l);
    if (l) out += " | ";
    for (int f = 0; f < layer->mShapes.GetSize(); ++f) out += (f ? " / " : "") + Describe(*layer->mShapes.Get(f));
  }
  return out;
}

// One expected slot: its index, the mFrames value it must have, and the exact string Describe must
// produce for it.
struct SlotRow
{
  int slot;
  int frames;
  const char* layers;
};

// The skin, slot by slot. Empty slots are checked apart.
const SlotRow kSkin[] = {
    {1, 0, "hlines length 200 spacing 50 one-sided outline 30 #7f7f7f scale 90 rotate -45"},
    {2, 0, "rect 10 px corners BL #e4d9bc shadow (2, 2) 20"},
    {4, 0, "rect 10 #212223 scale 95 | text '' 16 bold #b5b9bc scale 95"},
    {5, 2,
     "text 'Verdana' 30 bold \"<\" #efefef scale 70 move (0, -4) / text 'Verdana' 30 bold \"<\" #8f8f8f scale 70 move "
     "(0, -4)"},
    {6, 2,
     "text 'Verdana' 30 bold \">\" #efefef scale 70 move (0, -4) / text 'Verdana' 30 bold \">\" #8f8f8f scale 70 move "
     "(0, -4)"},
    {7, 0, "text 'Verdana' 18 bold italic left #ffe268 shadow (1, 10) 25"},
    {8, 0, "text 'Verdana' 18 bold italic left #ffffff shadow (1, 10) 25"},
    {9, 0, "text 'Droid Sans' 10 left #ddeeff"},
    {10, 0, "text 'Verdana' 14 right #404040"},
    {11, 0, "ellipse #3d3e3f shadow (5, 5) 25 scale 90 | text 'Verdana' 18 bold \"BL\" #ffffff"},
    {12, 0, "text 'Verdana' 8 right #404040"},
    {13, 2, "text 'Verdana' 12 bold \"RESET\" #efefef shadow (5, 5) 25 / text 'Verdana' 12 bold \"RESET\" #8f8f8f"},
    {14, 2, "text 'Verdana' 12 bold left \"?\" #8f8f8f / text 'Verdana' 12 bold left \"?\" #efefef shadow (5, 5) 25"},
    {20, 0, "text 'Droid Sans' 12 #5a5b59"},
    {21, 2,
     "rect 10 #d9d9d6 shadow (0, 5) 25 scale 90 | rect 10 outline 1 #000000/64 scale 90 | "
     "text 'Droid Sans' 12 \"OFF\" #5a5b59 / text 'Droid Sans' 12 bold \"ON\" #5a5b59"},
    {22, 1, "rect 10 #44423c shadow (0, 5) 25 scale 90 | text 'Droid Sans' 12 #ffffe4"},
    {23, 0,
     "rect 10 #d9d9d6 shadow (0, 5) 25 scale 90 | rect 10 outline 1 #000000/64 scale 90 | text 'Droid Sans' 12 "
     "#5a5b59"},
    {24, 0,
     "rect 10 #d9d9d6 shadow (0, 5) 25 scale 90 | rect 10 outline 1 #000000/64 scale 90 | text 'Droid Sans' 12 "
     "#5a5b59"},
    {25, 0,
     "rect 10 #d9d9d6 shadow (0, 5) 25 scale 90 | rect 10 outline 1 #000000/64 scale 90 | text 'Droid Sans' 12 "
     "#5a5b59"},
    {26, 0,
     "rect 10 #d9d9d6 shadow (0, 5) 25 scale 90 | rect 10 outline 1 #000000/64 scale 90 | text 'Droid Sans' 12 "
     "#5a5b59"},
    {30, 1, "rect 10 #eae7d4 shadow (2, 2) 20 scale 90"},
    {31, 1, "text 'Verdana' 14 left #404040 scale 90"},
    {32, 1, "rect 10 #242424 scale 90 | text 'Verdana' 34 bold right #ffffff scale 80"},
    {33, 1, "text 'Verdana' 12 right #5c5b57"},
    {34, 1, "rect 10 #ece2a6 shadow (2, 2) 20 scale 90"},
    {35, 2,
     "rect 50 outline 10 #5c5b57 scale 90 | text 'Verdana' 10 bold \"M\" #5c5b57 / text 'Verdana' 10 bold \"M\" "
     "#7f7f7f"},
    {36, 1, "rect 10 #070809 scale 90 | text 'Repetition Scrolling' 40 right #07daf8 scale 80"},
    {40, 0, "rect 10 px #eae7d4 shadow (2, 2) 20"},
    {41, 1, "text 'Verdana' 12 bold left #3c3c3a rotate -90"},
    {43, 2, "rect #3e3e3e | rect #db693e/0 / rect #db693e"},
    {45, 0, "rect gradient up #3e3e3e | rect #3e3e3e move (0, 0)->(0, -100)"},
    {46, 0, "text 'Droid Sans' 8 #000000"},
    {47, 1, "rect #f7f5ee | rect outline 10 #959490 | text 'Verdana' 10 bold #959490"},
    {48, 1, "text 'Verdana' 10 bold #959490"},
    {52, 1, "text 'Verdana' 12 left #404040 scale 90"},
    {53, 1, "rect 10 #242424 scale 90 | text 'Verdana' 24 bold right #ffffff scale 80"},
    {54, 0, "rect 10 px corners BL BR #e4d9bc shadow (2, 2) 20"},
    {55, 1, "rect 10 #070809 scale 90 | text 'Repetition Scrolling' 30 right #07daf8 scale 80"},
    {56, 1, "rect 10 #070809 shadow (2, 2) 20 scale 90"},
    {57, 1, "itext 'Verdana' 17 left #efe8a7 scale 90"},
    {58, 1, "itext 'Verdana' 15 left #efe8a7 scale 90"},
    {59, 1, "text 'Verdana' 12 right #efe8a7"},
    {60, 2,
     "rect 50 outline 10 #efe8a7 scale 90 | text 'Verdana' 10 bold \"M\" #efe8a7 / text 'Verdana' 10 bold \"M\" "
     "#7f7f7f"},
    {61, 0, "rect gradient up #3e3e3e | rect #3e3e3e move (0, 0)->(0, -100)"},
    {62, 2, "rect #3e3e3e | rect #c1f5fd/0 / rect #c1f5fd"},
};

// Slots with no layers and no frames. Together with the 45 rows of kSkin, these 18 slots must add
// up to kNumSkinImages in the first test.
const int kEmptySlots[] = {0, 3, 15, 16, 17, 18, 19, 27, 28, 29, 37, 38, 39, 42, 44, 49, 50, 51};

// One data home and one plug are shared by every test in this suite. The home is created before
// the plug and deleted after it, so the plug never outlives its data folder.
class SkinImages : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sHome = new ScopedDataHome();
    sPlug = new TestBrelvo();
  }
  static void TearDownTestSuite()
  {
    delete sPlug;
    delete sHome;
  }
  // No bounds check is made; the slot must lie within SkinImages().
  static ISVGImage* Image(int slot) { return sPlug->SkinImages().Get(slot); }

  // Visits the shapes in slot, layer, then frame order, and passes the slot index along for
  // failure messages.
  template <class Visit>
  static void ForEachShape(Visit visit)
  {
    for (int slot = 0; slot < sPlug->SkinImages().GetSize(); ++slot) {
      ISVGImage* image = Image(slot);
      for (int l = 0; l < image->mLayers.GetSize(); ++l)
        for (int s = 0; s < image->mLayers.Get(l)->mShapes.GetSize(); ++s)
          visit(slot, image->mLayers.Get(l)->mShapes.Get(s));
    }
  }

  static ScopedDataHome* sHome;
  static TestBrelvo* sPlug;
};
ScopedDataHome* SkinImages::sHome = nullptr;
TestBrelvo* SkinImages::sPlug = nullptr;

TEST_F(SkinImages, EverySlotAsTheTableGivesIt)
{
  // The count is asserted first, so Image() is only called on slots that exist.
  ASSERT_EQ(sPlug->SkinImages().GetSize(), kNumSkinImages);
  int described = 0;
  for (const SlotRow& row : kSkin) {
    const ISVGImage* image = Image(row.slot);
    EXPECT_EQ(Describe(*image), row.layers) << "slot " << row.slot;
    EXPECT_EQ(image->mFrames, row.frames) << "slot " << row.slot;
    EXPECT_TRUE(image->mEnabled) << "slot " << row.slot;
    // Each layer of a described slot must be visible and must show its text.
    for (int l = 0; l < image->mLayers.GetSize(); ++l) {
      EXPECT_TRUE(image->mLayers.Get(l)->mVisible);
      EXPECT_TRUE(image->mLayers.Get(l)->mShowText);
    }
    ++described;
  }
  for (int slot : kEmptySlots) {
    EXPECT_EQ(Image(slot)->mLayers.GetSize(), 0) << "slot " << slot;
    EXPECT_EQ(Image(slot)->mFrames, 0) << "slot " << slot;
    EXPECT_TRUE(Image(slot)->mEnabled);
    ++described;
  }
  // A slot that is missing from both lists, or listed twice, shows up here as a wrong total.
  EXPECT_EQ(described, kNumSkinImages);
}

TEST_F(SkinImages, OnlyTheResizeGripIgnoresTheGUIScale)
{
  // mRescale must be true for every slot except the resize grip, whose size stays fixed at any GUI
  // scale.
  for (int slot = 0; slot < kNumSkinImages; ++slot)
    EXPECT_EQ(Image(slot)->mRescale, slot != kSkinResizeGrip) << "slot " << slot;
}

TEST_F(SkinImages, NoShapeRunsPostEffectsOrBlursItsShadow)
{
  int shapes = 0;
  ForEachShape([&](int slot, ISVGShape* shape) {
    EXPECT_FALSE(shape->mEffectsOn) << "slot " << slot;
    EXPECT_FALSE(shape->mShadowBlurOn) << "slot " << slot;
    // Nothing the table does not name: no blur, emboss, edge, squash, pivot or animation but the bar cover's.
    EXPECT_EQ(shape->mBlur + shape->mEmboss + shape->mEdge + shape->mShadowBlur, 0.0) << "slot " << slot;
    EXPECT_EQ(shape->mRectSquash + shape->mEllipseSquash + shape->mHLinesSquash, 0.0) << "slot " << slot;
    EXPECT_FALSE(shape->mScaleAnimate || shape->mRotateAnimate || shape->mColorAnimate) << "slot " << slot;
    EXPECT_EQ(shape->mScaleFromX, shape->mScaleFromY) << "slot " << slot;
    EXPECT_EQ(shape->mShadowColor, kColorBlack) << "slot " << slot;
    EXPECT_EQ(shape->mScaleX, 1.0);
    ++shapes;
  });
  // A shape with an effect that is not in the table fails above with its slot; this count catches
  // shapes that the table omits or adds.
  EXPECT_EQ(shapes, 79);  // as many as the table lists
}

TEST_F(SkinImages, BarBandsAreSharpAndTheCoverMovesUpByTheValue)
{
  const struct
  {
    int slot;
    const char* bands[3];
  } bars[] = {{kSkinOrangeBar, {"#ffa540", "#e4d9bc", "#db693e"}}, {kSkinCyanBar, {"#07daf8", "#8feefc", "#c1f5fd"}}};
  // Stops come in pairs that hold one colour from start to end: 0 to 0.75 for the first band,
  // 0.7501 to 5/6 for the second, and 5/6 + 0.0001 to 1 for the third. The gap of 0.0001 between
  // bands gives sharp edges rather than a blend.
  const double positions[] = {0.0, 0.75, 0.7501, 5.0 / 6.0, 5.0 / 6.0 + 0.0001, 1.0};
  for (const auto& bar : bars) {
    const ISVGShape* gradient = Image(bar.slot)->mLayers.Get(0)->mShapes.Get(0);
    ASSERT_EQ(gradient->mGradientStops.GetSize(), 6);
    for (int i = 0; i < 6; ++i) {
      const ISVGGradientStop* stop = gradient->mGradientStops.Get(i);
      // Stop i takes its colour from band i / 2: stops 0 and 1 use the first band, 2 and 3 the
      // second, and 4 and 5 the third.
      EXPECT_EQ(Hex(stop->color), bar.bands[i / 2]) << "slot " << bar.slot << " stop " << i;
      EXPECT_DOUBLE_EQ(stop->position, positions[i]) << "slot " << bar.slot << " stop " << i;
    }
  }
  // 5/6 + 0.0001 is 0.83333… + 0.0001 = 0.83343…, pinned here as a literal for the orange bar.
  EXPECT_DOUBLE_EQ(Image(kSkinOrangeBar)->mLayers.Get(0)->mShapes.Get(0)->mGradientStops.Get(4)->position,
                   0.8334333333333334);
}

TEST_F(SkinImages, DialogueCaptionsAreBitmapTextThreePointsLarger)
{
  for (int slot : {kSkinDialCaption, kSkinDialCaptionSmall}) {
    // The bitmap text lives in mIText; its colour stays black because drawing takes the shape's
    // own colour.
    const IText& text = Image(slot)->mLayers.Get(0)->mShapes.Get(0)->mIText;
    EXPECT_STREQ(text.mFont, "Verdana");
    EXPECT_EQ(text.mSize, slot == kSkinDialCaption ? 17 : 15);
    EXPECT_EQ(text.mStyle, IText::kStyleNormal);
    EXPECT_EQ(text.mAlign, IText::kAlignNear);
    EXPECT_EQ(text.mVAlign, IText::kVAlignMiddle);
    EXPECT_EQ(text.mQuality, 0);
    EXPECT_EQ(text.mColor, kColorBlack);  // the renderer paints with the shape's colour
  }
}

TEST_F(SkinImages, TextOfATextControlIsTheFirstShapeOfTheLastLayer)
{
  for (int slot : {kSkinPresetBox, kSkinMakerWord1, kSkinVersionText, kSkinCaption, kSkinValueButton, kSkinModePopup,
                   kSkinReadoutValue, kSkinDialValueSmall, kSkinDialCaption, kSkinMeterCaption, kSkinPeakText,
                   kSkinScaleLabel, kSkinChannelLabel}) {
    // The text a control shows goes into the first shape of the image's last layer, and that
    // shape's own text must be empty.
    const ISVGLayer* last = Image(slot)->mLayers.Get(Image(slot)->mLayers.GetSize() - 1);
    const ISVGShape* text = last->mShapes.Get(0);
    EXPECT_TRUE(text->mType == kShapeText || text->mType == kShapeIText) << "slot " << slot;
    EXPECT_STREQ(text->mText.Get(), "") << "slot " << slot;
  }
}
}  // namespace

// Scaling the skin to the GUI scale, as the constructor and the rescale do.
TEST(SkinScale, ShapesTakeTheScaleAndTextSizesFollowTheVerticalScale)
{
  ScopedDataHome home;
  TestBrelvo plug;
  const struct
  {
    double scale;
    int caption;      // base 12
    int dialCaption;  // bitmap text, base 17
  } rows[] = {{1.25, 15, 21}, {0.5, 6, 8}, {3.0, 36, 51}, {1.0, 12, 17}};
  for (const auto& row : rows) {
    // The scale pair is set first, and then the images are rescaled from it.
    plug.SetGUIScalePair(row.scale);
    plug.ScaleSkinImages();
    const ISVGShape* caption = plug.SkinImages().Get(kSkinCaption)->mLayers.Get(0)->mShapes.Get(0);
    EXPECT_EQ(caption->mScaleX, row.scale);
    EXPECT_EQ(caption->mScaleY, row.scale);
    // mFontSize keeps its base of 12 at every scale; only mIText.mSize follows the scale.
    EXPECT_EQ(caption->mFontSize, 12);
    EXPECT_EQ(caption->mIText.mSize, row.caption);
    EXPECT_EQ(plug.SkinImages().Get(kSkinDialCaption)->mLayers.Get(0)->mShapes.Get(0)->mIText.mSize, row.dialCaption);
    // The grip's shape keeps a scale of 1 at every GUI scale, matching its mRescale being false.
    const ISVGShape* grip = plug.SkinImages().Get(kSkinResizeGrip)->mLayers.Get(0)->mShapes.Get(0);
    EXPECT_EQ(grip->mScaleX, 1.0);
    EXPECT_EQ(grip->mScaleY, 1.0);
  }
}

TEST(SkinScale, ADefaultPresetScaleReachesTheSkinAtConstruction)
{
  ScopedDataHome home;
  {
    TestBrelvo plug;
    plug.GetParam(kGUIScale)->Set(1.5);
    ASSERT_TRUE(plug.SaveDefaultPreset(plug.IPlugPathes::mPresetFolder));
  }
  TestBrelvo plug;
  // The readout value text is read from its layer 1; 51 is 1.5 times a base size of 34.
  const ISVGShape* value = plug.SkinImages().Get(kSkinReadoutValue)->mLayers.Get(1)->mShapes.Get(0);
  EXPECT_EQ(value->mScaleX, 1.5);
  EXPECT_EQ(value->mIText.mSize, 51);
  EXPECT_EQ(plug.SkinImages().Get(kSkinResizeGrip)->mLayers.Get(0)->mShapes.Get(0)->mScaleX, 1.0);
}

namespace {
// A back buffer of the test GUI object on which skin images are drawn as their controls draw them.
class SkinCanvas
{
public:
  // Prepares the back buffer and then copies kBackground over the whole bitmap, so any pixel an
  // image leaves untouched reads as the background.
  SkinCanvas(int w, int h) : graphics(&host, w, h)
  {
    graphics.PrepDraw();
    graphics.mDrawRECT = IRECT(0, 0, w, h);
    LICE_FillRect(graphics.mDrawBitmap, 0, 0, w, h, LiceColor(kBackground), 1.0f, LICE_BLIT_MODE_COPY);
  }

  // Every visible layer with the frame's shape (the last one beyond it), at move position t.
  void Draw(ISVGImage* image, IRECT r, int frame = 0, double t = 0.0)
  {
    for (int l = 0; l < image->mLayers.GetSize(); ++l) {
      ISVGLayer* layer = image->mLayers.Get(l);
      const int last = layer->mShapes.GetSize() - 1;
      // A frame past a layer's last shape uses that last shape, so single-shape layers draw the
      // same shape in every frame.
      ISVGShape* shape = layer->mShapes.Get(frame < last ? frame : last);
      // The move position is written into the image's own shape and stays there after drawing.
      shape->mTranslateT = t;
      shape->Draw(&graphics, r, nullptr);
    }
  }

  std::string At(int x, int y)
  {
    // The four bytes at the pixel are passed to IColor in memory order, and Hex then prints them.
    const auto* p = reinterpret_cast<const unsigned char*>(LICE_PixelAt(graphics.mDrawBitmap, x, y));
    return Hex(IColor(p[0], p[1], p[2], p[3]));
  }

  // Also serves as the expected colour of any corner a panel leaves undrawn.
  static inline const IColor kBackground{255, 10, 20, 30};
  HostCallRecordingPlug host;
  TestGraphics graphics;
};
}  // namespace

// 72 dB at 3 pixels each gives 216 pixels. At t = 0.75 the cover has moved up to 216 − 0.75 × 216
// = y 54, which is −6 dB, so y 56 is orange and y 51 still covered. At t = 1 the band edges sit at
// y 54 (0.75) and y 36 (5/6), so y 52 and y 38 are the second band and y 33 the third.
TEST_F(SkinImages, BarUncoversItsBandsWithTheValue)
{
  // A bar of the layout: 216 pixels, 3 per dB from -60 dB at the bottom to +12 dB at the top.
  const IRECT bar(0, 0, 16, 216);
  const struct
  {
    double t;
    int y;
    const char* colour;
  } probes[] = {
      {0.0, 2, "#3e3e3e"},    {0.0, 213, "#3e3e3e"},                         // all covered
      {0.75, 213, "#ffa540"}, {0.75, 56, "#ffa540"}, {0.75, 51, "#3e3e3e"},  // up to -6 dB only
      {1.0, 52, "#e4d9bc"},   {1.0, 38, "#e4d9bc"},  {1.0, 33, "#db693e"},  {1.0, 2, "#db693e"},
  };
  for (const auto& probe : probes) {
    // A fresh canvas is made for each probe, so no earlier drawing shows through.
    SkinCanvas canvas(16, 216);
    canvas.Draw(Image(kSkinOrangeBar), bar, 0, probe.t);
    EXPECT_EQ(canvas.At(8, probe.y), probe.colour) << "t " << probe.t << " y " << probe.y;
  }
  // With the cover fully up, y 200, 45 and 10 fall in the first, second and third cyan bands, by
  // the same edges at y 54 and y 36.
  SkinCanvas cyan(16, 216);
  cyan.Draw(Image(kSkinCyanBar), bar, 0, 1.0);
  EXPECT_EQ(cyan.At(8, 200), "#07daf8");
  EXPECT_EQ(cyan.At(8, 45), "#8feefc");
  EXPECT_EQ(cyan.At(8, 10), "#c1f5fd");
}

TEST_F(SkinImages, LampsLightInFrameOne)
{
  // Frame 0 draws the lamp layer at alpha 0 over the dark base, so only the base shows; frame 1
  // draws it opaque.
  for (int slot : {kSkinOrangeLed, kSkinCyanLed}) {
    SkinCanvas canvas(16, 5);
    canvas.Draw(Image(slot), IRECT(0, 0, 16, 5), 0);
    EXPECT_EQ(canvas.At(8, 2), "#3e3e3e");
    // The second Draw paints over the first on the same canvas, so the lit colour must cover the
    // dark base.
    canvas.Draw(Image(slot), IRECT(0, 0, 16, 5), 1);
    EXPECT_EQ(canvas.At(8, 2), slot == kSkinOrangeLed ? "#db693e" : "#c1f5fd");
  }
}

TEST_F(SkinImages, PanelsShowTheirColoursAndRoundOnlyTheirCorners)
{
  const std::string background = Hex(SkinCanvas::kBackground);
  const struct
  {
    int slot;
    const char* colour;
    bool bottomRightRound;
  } panels[] = {
      {kSkinHeaderStrip, "#e4d9bc", false}, {kSkinMeterPanel, "#e4d9bc", true}, {kSkinMeterBack, "#eae7d4", true}};
  for (const auto& panel : panels) {
    SkinCanvas canvas(120, 80);
    // The canvas is larger than the panel, so the shadow, offset 2 pixels down and right, has room
    // to land.
    canvas.Draw(Image(panel.slot), IRECT(0, 0, 100, 60));
    EXPECT_EQ(canvas.At(50, 30), panel.colour) << "slot " << panel.slot;
    // The bottom-left corner is round in all three (and the shadow, 2 pixels down and right, misses it).
    EXPECT_EQ(canvas.At(0, 59), background) << "slot " << panel.slot;
    // The top-right corner is round only in the meter back; the other two panels fill it.
    EXPECT_EQ(canvas.At(99, 0), panel.slot == kSkinMeterBack ? background : panel.colour) << "slot " << panel.slot;
    // A round bottom-right corner shows the shadow beneath it; a square one is filled.
    EXPECT_EQ(canvas.At(99, 59) == panel.colour, !panel.bottomRightRound) << "slot " << panel.slot;
  }
}

TEST(SkinHelpers, ASlotOutsideTheListIsLeftAlone)
{
  ScopedDataHome home;
  TestBrelvo plug;
  // −1 and kNumSkinImages lie just outside the valid slots 0 to kNumSkinImages − 1.
  for (int slot : {-1, int(kNumSkinImages)}) {
    plug.MakeOrangeBarImage(slot);
    plug.MakeCyanBarImage(slot);
    plug.MakePeakTextImage(slot);
    plug.MakeOrangeLedImage(slot);
    plug.MakeCyanLedImage(slot);
  }
  EXPECT_EQ(plug.SkinImages().GetSize(), kNumSkinImages);
  // The list keeps its size, and the orange bar keeps its two layers, after the calls with
  // out-of-range slots.
  EXPECT_EQ(plug.SkinImages().Get(kSkinOrangeBar)->mLayers.GetSize(), 2);
}
