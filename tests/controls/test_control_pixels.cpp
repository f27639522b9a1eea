// Skinned controls drawn on a real back buffer: what they show, and that redrawing only their
// dirty areas leaves what a full redraw gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "graphics/controls/ISVGCommandControls.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "graphics/controls/ISVGParamControls.h"
#include "graphics/controls/ISVGValueControls.h"
#include "plug/IParam.h"
#include "tests/controls/ControlsFixture.h"

namespace {

const IColor kWhite(255, 255, 255, 255);

ISVGShape* BoxShape(const IColor& color, bool shadow)
{
  ISVGShape* box = MakeRect(color);
  box->mRectRadius = 10;
  box->mScaleOn = true;
  box->mScaleFromX = box->mScaleFromY = 90;
  box->mEffectsOn = box->mShadowBlurOn = false;
  if (shadow) {
    box->mShadowOn = true;
    box->mShadowY = 5;
    box->mShadowOpacity = 25;
  }
  return box;
}

// The switch and popup picture: a light box with a 25 % shadow, a 64-alpha outline and the text
// layer (one text per frame, or one the control writes).
ISVGImage* SwitchImage(ControlsFixture& gui, std::initializer_list<const char*> texts)
{
  ISVGImage* image = gui.NewImage();
  AddLayer(image, {BoxShape(IColor(255, 0xd9, 0xd9, 0xd6), true)});
  ISVGShape* outline = BoxShape(IColor(64, 0, 0, 0), false);
  outline->mFilled = false;
  AddLayer(image, {outline});
  ISVGLayer* text = AddLayer(image, {});
  for (const char* t : texts)
    text->mShapes.Add(TextShape(t, 12, IColor(255, 0x5a, 0x5b, 0x59), std::strcmp(t, "ON") == 0));
  image->mFrames = std::max(image->mFrames, text->mShapes.GetSize());
  return image;
}

// The value-button picture: a dark box with a shadow and a light text the control writes.
ISVGImage* ValueButtonImage(ControlsFixture& gui)
{
  ISVGImage* image = gui.NewImage();
  AddLayer(image, {BoxShape(IColor(255, 0x44, 0x42, 0x3c), true)});
  AddLayer(image, {TextShape("", 12, IColor(255, 0xff, 0xff, 0xe4))});
  return image;
}

// The bar picture: a banded gradient from the bottom, under a dark cover that moves up by the
// value times the bar's height.
ISVGImage* BarImage(ControlsFixture& gui)
{
  ISVGImage* image = gui.NewImage();
  const BarShapes bar =
      MakeBarShapes(IColor(255, 0xff, 0xa5, 0x40), IColor(255, 0xe4, 0xd9, 0xbc), IColor(255, 0xdb, 0x69, 0x3e));
  AddLayer(image, {bar.bands});
  AddLayer(image, {bar.cover});
  return image;
}

// True when the w x h blocks at (x1, y1) and (x2, y2) hold the same pixels.
bool SameBlock(const ControlsFixture& gui, int x1, int y1, int x2, int y2, int w, int h)
{
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (gui.At(x1 + x, y1 + y) != gui.At(x2 + x, y2 + y)) return false;
  return true;
}

int CountPixels(const ControlsFixture& gui, IRECT r, bool (*match)(const Pixel&))
{
  int n = 0;
  for (int y = r.T; y < r.B; ++y)
    for (int x = r.L; x < r.R; ++x) n += match(gui.At(x, y)) ? 1 : 0;
  return n;
}

}  // namespace

// A switch at 1 shows its frame-1 text ("ON"), as the picture drawn in that frame alone does.
TEST(ControlPixels, SwitchShowsTheTextOfItsFrame)
{
  ControlsFixture gui(120, 90);
  gui.Attach(new IPanelControlSVG(gui.plug, kWhite, Layout(0, 0, 120, 90)));
  auto* button =
      gui.Attach(new ISwitchControl_SVG1(gui.plug, 1, SwitchImage(gui, {"OFF", "ON"}), Layout(0, 0, 60, 20)));
  gui.Attach(new IBitmapControl_SVG1(gui.plug, SwitchImage(gui, {"ON"}), Layout(0, 30, 60, 20)));
  gui.Attach(new IBitmapControl_SVG1(gui.plug, SwitchImage(gui, {"OFF"}), Layout(0, 60, 60, 20)));
  IMouseMod left(true);
  gui.graphics->OnMouseDown(30, 10, &left);
  EXPECT_EQ(1.0, button->mValue);
  gui.DrawAll();
  EXPECT_TRUE(SameBlock(gui, 0, 0, 0, 30, 60, 20));
  EXPECT_FALSE(SameBlock(gui, 0, 0, 0, 60, 60, 20));
  const int ink = CountPixels(gui, IRECT(0, 0, 60, 20), [](const Pixel& p) { return p.r < 0x80; });
  EXPECT_GT(ink, 10) << "the text shows";
}

// A value field shows its parameter's display text in the light text of its picture.
TEST(ControlPixels, ValueFieldShowsTheDisplayText)
{
  ControlsFixture gui(120, 60);
  gui.Attach(new IPanelControlSVG(gui.plug, kWhite, Layout(0, 0, 120, 60)));
  gui.plug->GetParam(1)->Set(-3.5);
  ISVGImage* image = ValueButtonImage(gui);
  gui.Attach(new IParameterButton_SVG1(gui.plug, 1, image, 1, 0, 4.0, Layout(0, 0, 50, 20)));
  gui.Attach(new ITextControl_SVG1(gui.plug, image, "-3.5", Layout(0, 30, 50, 20)));
  gui.DrawAll();
  EXPECT_TRUE(SameBlock(gui, 0, 0, 0, 30, 50, 20));
  const int ink = CountPixels(gui, IRECT(0, 0, 50, 20), [](const Pixel& p) { return p.b > 0xb0 && p.r > 0xb0; });
  EXPECT_GT(ink, 10) << "the text shows";
}

// A bar knob at 0 shows only its cover; at 0.75 the cover has moved up three quarters and the
// lower part shows the first band up to its top edge.
TEST(ControlPixels, BarKnobFollowsItsValue)
{
  ControlsFixture gui(40, 40);
  auto* bar = gui.Attach(new ISVGKnobControl(gui.plug, -1, BarImage(gui), -1, 0, 4.0, true, Layout(10, 0, 10, 40)));
  const Pixel cover{255, 0x3e, 0x3e, 0x3e}, orange{255, 0xff, 0xa5, 0x40};
  gui.graphics->SetControlFromPlug(0, 0.0);
  gui.DrawAll();
  for (int y = 0; y < 40; ++y) EXPECT_EQ(cover, gui.At(15, y)) << "row " << y;
  gui.graphics->SetControlFromPlug(0, 0.75);
  EXPECT_EQ(0.75, bar->mValue);
  gui.DrawDirty();
  for (int y = 0; y < 10; ++y) EXPECT_EQ(cover, gui.At(15, y)) << "row " << y;
  for (int y = 10; y < 40; ++y) EXPECT_EQ(orange, gui.At(15, y)) << "row " << y;
}

// The popup draws its picture once: its 25 % shadow over white stays 25 %, with the text on top.
TEST(ControlPixels, PopupShadowIsDrawnOnce)
{
  ControlsFixture gui(120, 60);
  gui.Attach(new IPanelControlSVG(gui.plug, kWhite, Layout(0, 0, 120, 60)));
  IParam* mode = gui.plug->FreshParam(2);
  mode->InitEnum("Mode", 1, 2);
  mode->SetDisplayText(0, "RMS");
  mode->SetDisplayText(1, "EBU");
  mode->Set(1);
  ISVGImage* image = SwitchImage(gui, {""});
  gui.Attach(new IMyPopupMenu_SVG1(gui.plug, 2, image, Layout(10, 10, 60, 40)));
  gui.DrawAll();
  const Pixel shadow = gui.At(40, 49);  // below the box and its outline, inside the shadow
  EXPECT_NEAR(191, shadow.r, 1);
  EXPECT_NEAR(191, shadow.b, 1);
  EXPECT_STREQ("EBU", SVGValueShape(image)->mText.Get());
  const int ink = CountPixels(gui, IRECT(10, 10, 70, 50), [](const Pixel& p) { return p.r < 0x80; });
  EXPECT_GT(ink, 10) << "the text shows";
}

// Every control's dirty area covers all it drew, shadows reaching past the control and text
// inked past it included: after random changes, redrawing only the dirty areas leaves what a
// full redraw gives.
TEST(ControlPixels, DirtyRedrawsEqualAFullRedraw)
{
  for (unsigned seed : {1u, 2u, 3u}) {
    ControlsFixture gui(160, 100, 6);
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    gui.Attach(new IPanelControlSVG(gui.plug, IColor(255, 0xe4, 0xd9, 0xbc), Layout(0, 0, 160, 100)));

    // A header strip with an absolute shadow, as the skin has.
    ISVGImage* strip = gui.NewImage();
    ISVGShape* stripBox = MakeRect(IColor(255, 0x44, 0x42, 0x3c));
    stripBox->mAbsoluteUnits = stripBox->mShadowOn = true;
    stripBox->mRectRadius = 10;
    stripBox->mShadowX = stripBox->mShadowY = 2;
    stripBox->mShadowOpacity = 20;
    stripBox->mShadowBlurOn = stripBox->mEffectsOn = false;
    AddLayer(strip, {stripBox});
    // A bitmap-font readout whose right-aligned text inks past its control.
    ISVGImage* readout = gui.NewImage();
    ISVGLayer* readoutLayer = AddLayer(readout, {});
    WDL_String empty;
    readoutLayer->AddITextShape(&empty, "Verdana", 20, 0, 2, 1, 0);
    const char* texts[] = {"-inf", "-23.0", "True Peak", "J", ""};

    std::vector<IControl*> controls;
    for (int i = 0; i < 14; ++i) {
      const int x = uniform(-5, 130), y = uniform(-5, 80);
      IControl* control = nullptr;
      switch (i % 7) {
      case 0: control = new IBitmapControl_SVG1(gui.plug, strip, Layout(x, y, uniform(10, 40), uniform(8, 25))); break;
      case 1: control = new ITextControl_SVG1(gui.plug, readout, texts[uniform(0, 4)], Layout(x, y, 30, 16)); break;
      case 2:
        control = new ISwitchControl_SVG1(gui.plug, 3, SwitchImage(gui, {"OFF", "ON"}), Layout(x, y, 40, 18));
        break;
      case 3: control = new ISVGKnobControl(gui.plug, -1, BarImage(gui), -1, 0, 4.0, true, Layout(x, y, 8, 30)); break;
      case 4:
        control = new IParameterButton_SVG1(gui.plug, 1, ValueButtonImage(gui), 1, 0, 4.0, Layout(x, y, 40, 18));
        break;
      case 5: control = new ITextControl_SVG2(gui.plug, readout, texts[uniform(0, 4)], -1, Layout(x, y, 12, 12)); break;
      default: control = new ISVGClickControl(gui.plug, -1, strip, Layout(x, y, 20, 12)); break;
      }
      gui.Attach(control);
      controls.push_back(control);
    }
    gui.DrawAll();

    for (int step = 0; step < 120; ++step) {
      IControl* control = controls[(size_t)uniform(0, (int)controls.size() - 1)];
      if (auto* text = dynamic_cast<ISVGTextControl*>(control); text && uniform(0, 1) == 0) {
        text->SetText(texts[uniform(0, 4)]);
      } else if (uniform(0, 3) == 0) {
        control->Hide(!control->mHidden);
      } else {
        control->SetValueFromPlug(uniform(0, 100) / 100.0);
      }
      if (uniform(0, 2) == 0) continue;  // several changes may gather before a frame
      gui.DrawDirty();
      if (step % 10 != 9) continue;
      const std::vector<LICE_pixel> partial = gui.Snapshot();
      gui.DrawAll();
      ASSERT_TRUE(partial == gui.Snapshot()) << "seed " << seed << " step " << step;
    }
  }
}
