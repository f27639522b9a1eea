// The image pass shared by every skinned control: layers, frames, text layers, animation
// positions, the value shape and the area a picture covers.
#include <gtest/gtest.h>

#include "graphics/controls/ISVGDisplayControls.h"
#include "tests/controls/ControlsFixture.h"

namespace {

const IColor kRed(255, 255, 0, 0), kGreen(255, 0, 255, 0), kBlue(255, 0, 0, 255), kGray(255, 90, 90, 90);
const Pixel kRedPixel{255, 255, 0, 0}, kGreenPixel{255, 0, 255, 0}, kBluePixel{255, 0, 0, 255},
    kGrayPixel{255, 90, 90, 90};

}  // namespace

// Frames chosen for values over pictures of 1, 2 and 3 frames (and a picture that counts none).
TEST(ImagePass, FrameFromValue)
{
  struct Case
  {
    int frames;
    double value;
    int frame;
  };
  const Case cases[] = {{0, 1.0, 0},  {1, 0.0, 0},  {1, 0.49, 0}, {1, 0.5, 0}, {1, 1.0, 0},
                        {2, 0.0, 0},  {2, 0.49, 0}, {2, 0.5, 1},  {2, 1.0, 1}, {3, 0.0, 0},
                        {3, 0.49, 1}, {3, 0.5, 1},  {3, 1.0, 2},  {3, 1.7, 2}, {3, -0.2, 0}};
  const IColor colors[] = {kRed, kGreen, kBlue};
  const Pixel pixels[] = {kRedPixel, kGreenPixel, kBluePixel};
  for (const Case& c : cases) {
    ControlsFixture gui;
    ISVGImage* image = gui.NewImage();
    ISVGLayer* layer = AddLayer(image, {MakeRect(colors[0])});
    for (int f = 1; f < std::max(c.frames, 1); ++f) layer->mShapes.Add(MakeRect(colors[f]));
    image->mFrames = c.frames;
    auto* picture = gui.Attach(new IBitmapControl_SVG1(gui.plug, image, Layout(10, 10, 20, 20)));
    picture->mValue = c.value;
    gui.DrawAll();
    EXPECT_EQ(c.frame, SVGFrameFromValue(image, c.value)) << c.frames << " frames, value " << c.value;
    EXPECT_EQ(pixels[c.frame], gui.At(20, 20)) << c.frames << " frames, value " << c.value;
  }
}

// Layers are drawn in order, hidden and empty layers are skipped, a layer shorter than the frame
// shows its last shape, and a layer that starts with a text shape is drawn only with mShowText.
TEST(ImagePass, LayerRules)
{
  struct Case
  {
    const char* what;
    bool topVisible;
    bool showText;
    bool disabled;
    Pixel expected;
  };
  const Case cases[] = {
      {"top layer over the others", true, true, false, kBluePixel},
      {"hidden top layer", false, true, false, kGreenPixel},
      {"text layer without mShowText", true, false, false, kGreenPixel},
      {"disabled picture", true, true, true, kGrayPixel},
  };
  for (const Case& c : cases) {
    ControlsFixture gui;
    gui.Attach(new IPanelControlSVG(gui.plug, kGray, Layout(0, 0, 120, 60)));
    ISVGImage* image = gui.NewImage();
    AddLayer(image, {MakeRect(kRed), MakeRect(kGreen)});  // frame 2 shows the last shape
    image->mLayers.Add(new ISVGLayer());                  // no shape: skipped
    ISVGShape* text = TextShape("", 10, kRed);
    ISVGLayer* top = AddLayer(image, {text, MakeRect(kRed), MakeRect(kBlue)});
    top->mVisible = c.topVisible;
    top->mShowText = c.showText;
    image->mEnabled = !c.disabled;
    auto* picture = gui.Attach(new IBitmapControl_SVG1(gui.plug, image, Layout(10, 10, 20, 20)));
    picture->mValue = 1.0;  // frame 2 of 3
    gui.DrawAll();
    EXPECT_EQ(c.expected, gui.At(20, 20)) << c.what;
  }
}

// The control writes its animation position into all six positions of each shape it draws.
TEST(ImagePass, AnimationPositionsAndValueShape)
{
  ControlsFixture gui;
  ISVGImage* image = gui.NewImage();
  ISVGShape* back = MakeRect(kRed);
  AddLayer(image, {back});
  ISVGShape* value = TextShape("", 10, kBlue);
  AddLayer(image, {value});
  DrawSVGImage(gui.graphics, image, 0, 0.625, IRECT(0, 0, 20, 20), nullptr);
  for (const ISVGShape* shape : {back, value}) {
    EXPECT_EQ(0.625, shape->mArcT);
    EXPECT_EQ(0.625, shape->mTicksT);
    EXPECT_EQ(0.625, shape->mColorT);
    EXPECT_EQ(0.625, shape->mScaleT);
    EXPECT_EQ(0.625, shape->mTranslateT);
    EXPECT_EQ(0.625, shape->mRotateT);
  }

  EXPECT_EQ(value, SVGValueShape(image));
  const std::string longText(1000, 'x');
  SetSVGValueText(image, longText.c_str());
  EXPECT_EQ(kSVGTextMaxLength, value->mText.GetLength());  // a bounded copy
  SetSVGValueText(image, "abcdef", 3);
  EXPECT_STREQ("abc", value->mText.Get());
  SetSVGValueText(image, nullptr);
  EXPECT_STREQ("", value->mText.Get());
  ISVGImage* empty = gui.NewImage();
  EXPECT_EQ(nullptr, SVGValueShape(empty));
  SetSVGValueText(empty, "nothing to write into");  // no crash
}

// A picture covers its rectangle, grown towards every absolute shadow of any of its shapes.
TEST(ImagePass, DrawAreaCoversShadows)
{
  ControlsFixture gui;
  ISVGImage* image = gui.NewImage();
  ISVGShape* plain = MakeRect(kRed);
  ISVGShape* relative = MakeRect(kRed);
  relative->mShadowOn = true;
  relative->mShadowY = 5;  // percent: drawn inside the rectangle
  AddLayer(image, {plain, relative});
  auto* picture = gui.Attach(new IBitmapControl_SVG1(gui.plug, image, Layout(10, 10, 20, 20)));
  EXPECT_EQ(IRECT(10, 10, 30, 30), picture->GetDrawRECT());

  ISVGShape* absolute = MakeRect(kRed);
  absolute->mShadowOn = true;
  absolute->mAbsoluteUnits = true;
  absolute->mShadowX = 2;
  absolute->mShadowY = -1;
  AddLayer(image, {absolute});
  EXPECT_EQ(IRECT(10, 6, 38, 30), picture->GetDrawRECT());
}

// A shadow reaching past the control is drawn, and cleared again when the control is hidden.
TEST(ImagePass, ShadowPastTheControlIsDrawnAndCleared)
{
  ControlsFixture gui;
  gui.Attach(new IPanelControlSVG(gui.plug, IColor(255, 255, 255, 255), Layout(0, 0, 120, 60)));
  ISVGImage* image = gui.NewImage();
  ISVGShape* box = MakeRect(kGray);
  box->mShadowOn = box->mAbsoluteUnits = true;
  box->mShadowBlurOn = false;
  box->mShadowX = box->mShadowY = 3;
  box->mShadowOpacity = 50;
  AddLayer(image, {box});
  auto* picture = gui.Attach(new IBitmapControl_SVG1(gui.plug, image, Layout(10, 10, 20, 20)));
  gui.DrawAll();
  EXPECT_NEAR(127, gui.At(31, 31).r, 1);
  picture->Hide(true);
  gui.DrawDirty();
  EXPECT_EQ((Pixel{255, 255, 255, 255}), gui.At(31, 31));
}
