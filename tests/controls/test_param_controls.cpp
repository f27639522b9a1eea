// Parameter controls: the momentary button, the switch, the popup, the value field and the knob.
#include <gtest/gtest.h>

#include "graphics/controls/ISVGDisplayControls.h"
#include "graphics/controls/ISVGParamControls.h"
#include "graphics/controls/ISVGValueControls.h"
#include "plug/IParam.h"
#include "tests/controls/ControlsFixture.h"

namespace {

using Log = std::vector<std::string>;
using Ints = std::vector<int>;

ISVGImage* FramesImage(ControlsFixture& gui, int frames)
{
  ISVGImage* image = gui.NewImage();
  ISVGLayer* layer = AddLayer(image, {MakeRect(IColor(255, 0, 0, 0))});
  for (int f = 1; f < frames; ++f) layer->mShapes.Add(MakeRect(IColor(255, 40 * f, 0, 0)));
  image->mFrames = frames;
  return image;
}

// A value-button picture: a box and a text layer whose text shape is placed by vAlign.
ISVGImage* ValueImage(ControlsFixture& gui, int vAlign = 1, int textSize = 15)
{
  ISVGImage* image = gui.NewImage();
  AddLayer(image, {MakeRect(IColor(255, 68, 66, 60))});
  ISVGLayer* text = AddLayer(image, {});
  WDL_String empty;
  text->AddITextShape(&empty, "Verdana", textSize, 0, 1, vAlign, 0);
  return image;
}

IParam* EnumParam(ControlsFixture& gui, int idx, std::initializer_list<const char*> texts, int value)
{
  IParam* param = gui.plug->FreshParam(idx);
  param->InitEnum("Mode", 0, (int)texts.size());
  int v = 0;
  for (const char* text : texts) param->SetDisplayText(v++, text);
  param->Set(value);
  return param;
}

}  // namespace

// The momentary button sends 1.0 on press and 0.0 on release inside one gesture.
TEST(ParamControls, MomentaryButtonSendsTwoChangesPerClick)
{
  ControlsFixture gui;
  auto* button = gui.Attach(new ISVGClickControl1(gui.plug, 1, FramesImage(gui, 2), Layout(0, 0, 20, 20)));
  IMouseMod left(true);
  gui.graphics->OnMouseDown(5, 5, &left);
  EXPECT_TRUE(button->mPressed);
  EXPECT_EQ(1.0, gui.plug->GetParam(1)->GetNormalized());
  gui.graphics->OnMouseUp(5, 5, &left);
  EXPECT_FALSE(button->mPressed);
  EXPECT_EQ(0.0, gui.plug->GetParam(1)->GetNormalized());
  EXPECT_EQ((Log{"touch 1", "set 1", "set 1", "release 1"}), gui.plug->events);
  EXPECT_EQ((Ints{1, 1}), gui.plug->changed);
}

// Switch sequences: a two-state switch toggles, a three-state one steps up and wraps above
// 1.001; the second click of a double click sets the default instead of stepping.
TEST(ParamControls, SwitchSteps)
{
  struct Case
  {
    int frames;
    std::vector<int> shownFrames;  // after each click
  };
  const Case cases[] = {{2, {1, 0, 1}}, {3, {1, 2, 0, 1}}, {1, {0, 0}}, {0, {0, 0}}};
  for (const Case& c : cases) {
    ControlsFixture gui;
    ISVGImage* image = FramesImage(gui, c.frames);
    auto* button = gui.Attach(new ISwitchControl_SVG1(gui.plug, 1, image, Layout(0, 0, 20, 20)));
    IMouseMod left(true);
    std::vector<int> shown;
    for (size_t i = 0; i < c.shownFrames.size(); ++i) {
      gui.graphics->OnMouseDown(5, 5, &left);
      gui.graphics->OnMouseUp(5, 5, &left);
      shown.push_back(SVGFrameFromValue(image, button->mValue));
      gui.DrawAll();
      EXPECT_EQ(shown.back() * 40, gui.At(10, 10).r);
    }
    EXPECT_EQ(c.shownFrames, shown) << c.frames << " frames";
  }
  ControlsFixture gui;
  auto* button = gui.Attach(new ISwitchControl_SVG1(gui.plug, 1, FramesImage(gui, 3), Layout(0, 0, 20, 20)));
  button->SetDefaultValue(0.5);
  IMouseMod left(true);
  gui.graphics->OnMouseDown(5, 5, &left);
  gui.graphics->OnMouseDown(5, 5, &left);
  gui.graphics->OnMouseDblClick(5, 5, &left);
  EXPECT_EQ(0.5, button->mValue);
}

// The popup lists the display texts with the check mark at the current value; a choice sets
// value i / (n - 1); a dismissed popup sends nothing.
TEST(ParamControls, PopupItemsCheckMarkAndChoice)
{
  ControlsFixture gui;
  EnumParam(gui, 2, {"SUM", "AES17", "AVG", "BS1770", "Leq(A)"}, 3);
  auto* popup = gui.Attach(new IMyPopupMenu_SVG1(gui.plug, 2, ValueImage(gui), Layout(10, 10, 60, 18)));
  IMouseMod left(true);
  gui.graphics->menuAnswer = 1;
  gui.graphics->OnMouseDown(20, 15, &left);
  EXPECT_EQ((std::vector<std::string>{"SUM", "AES17", "AVG", "BS1770", "Leq(A)"}), gui.graphics->shownMenuTexts);
  EXPECT_EQ((std::vector<bool>{false, false, false, true, false}), gui.graphics->shownMenuChecked);
  EXPECT_EQ(IRECT(10, 10, 70, 28), gui.graphics->menuRect);
  EXPECT_EQ(0.25, popup->mValue);
  EXPECT_EQ(1, gui.plug->GetParam(2)->Int());
  EXPECT_TRUE(popup->mMenu.GetItem(1)->GetChecked());
  gui.graphics->OnMouseUp(20, 15, &left);

  gui.plug->changed.clear();
  gui.graphics->menuAnswer = -1;
  gui.graphics->OnMouseDown(20, 15, &left);
  EXPECT_TRUE(gui.plug->changed.empty());
  EXPECT_EQ(1, gui.plug->GetParam(2)->Int());
  gui.DrawAll();
  EXPECT_STREQ("AES17", SVGValueShape(popup->mImage)->mText.Get());
}

// A popup over a parameter with one display text, or none, gives a defined value and no crash;
// choosing the value the parameter has, and an item the platform reports out of range, change
// nothing.
TEST(ParamControls, PopupWithFewTexts)
{
  struct Case
  {
    std::vector<const char*> texts;
    int answer;
    size_t shownItems;
  };
  const Case cases[] = {{{"Only"}, 0, 1}, {{}, 0, 0}, {{"A", "B"}, 5, 2}};
  for (const Case& c : cases) {
    ControlsFixture gui;
    IParam* param = gui.plug->FreshParam(2);
    param->InitEnum("Mode", 0, 2);
    for (size_t v = 0; v < c.texts.size(); ++v) param->SetDisplayText((int)v, c.texts[v]);
    auto* popup = gui.Attach(new IMyPopupMenu_SVG1(gui.plug, 2, ValueImage(gui), Layout(10, 10, 60, 18)));
    gui.graphics->menuAnswer = c.answer;
    gui.graphics->shownMenuTexts.assign(9, "not shown");
    if (c.shownItems == 0) gui.graphics->shownMenuTexts.clear();
    IMouseMod left(true);
    gui.graphics->OnMouseDown(20, 15, &left);
    EXPECT_EQ(c.shownItems, gui.graphics->shownMenuTexts.size());
    EXPECT_EQ(0.0, popup->mValue);
    EXPECT_TRUE(gui.plug->changed.empty());
    gui.DrawAll();
  }
}

// Drag, wheel and Option-click numbers of a vertical value field 18 pixels high with gearing
// 4: dragging up by 18 pixels raises the value by the whole range over the gearing.
TEST(ParamControls, ValueFieldDragWheelAndDefault)
{
  struct Case
  {
    const char* what;
    IMouseMod mod;
    int dragY;
    int wheel;
    double change;
  };
  const Case cases[] = {
      {"drag up 18", IMouseMod(true), -18, 0, 0.25},
      {"drag up 18 with Shift", IMouseMod(true, false, true), -18, 0, 0.025},
      {"drag up 18 with Control", IMouseMod(true, false, false, true), -18, 0, 0.5},
      {"drag up 1", IMouseMod(true), -1, 0, 1.0 / 72},
      {"drag down 9", IMouseMod(true), 9, 0, -0.125},
      {"three wheel steps", IMouseMod(), 0, 3, 0.03},
      {"three wheel steps with Shift", IMouseMod(false, false, true), 0, 3, 0.003},
      {"two wheel steps down with Control", IMouseMod(false, false, false, true), 0, -2, -0.1},
  };
  for (const Case& c : cases) {
    ControlsFixture gui;
    auto* field =
        gui.Attach(new IParameterButton_SVG1(gui.plug, 1, ValueImage(gui), 1, 0, 4.0, Layout(10, 10, 40, 18)));
    field->mValue = 0.4;
    IMouseMod mod = c.mod;
    if (c.dragY != 0) {
      gui.graphics->OnMouseDown(20, 20, &mod);
      EXPECT_NEAR(0.4, field->mValue, 1e-12) << c.what;  // the press itself moves nothing
      gui.graphics->OnMouseDrag(20, 20 + c.dragY, &mod);
      gui.graphics->OnMouseUp(20, 20 + c.dragY, &mod);
    } else {
      gui.graphics->OnMouseWheel(20, 15, &mod, c.wheel);
    }
    EXPECT_NEAR(0.4 + c.change, field->mValue, 1e-12) << c.what;
    EXPECT_NEAR(field->mValue, gui.plug->GetParam(1)->GetNormalized(), 1e-12) << c.what;
  }

  ControlsFixture gui;
  auto* field = gui.Attach(new IParameterButton_SVG1(gui.plug, 1, ValueImage(gui), 1, 1, 4.0, Layout(0, 0, 40, 18)));
  IMouseMod none;
  field->mValue = 0.99;
  gui.graphics->OnMouseWheel(5, 5, &none, 3);
  EXPECT_EQ(1.0, field->mValue);  // kept within 0..1
  IMouseMod left(true);
  gui.graphics->OnMouseDown(5, 5, &left);
  gui.graphics->OnMouseDrag(25, 5, &left);  // horizontal: 20 of 40 pixels at gearing 4
  EXPECT_NEAR(1.0, field->mValue, 1e-12);
  gui.graphics->OnMouseDrag(5, 5, &left);
  EXPECT_NEAR(0.875, field->mValue, 1e-12);
  IMouseMod option(true, false, false, false, true);
  gui.graphics->OnMouseDown(5, 5, &option);
  EXPECT_EQ(0.5, field->mValue);  // the default of 0 dB in -10..10
  EXPECT_EQ(0.0, gui.plug->GetParam(1)->Value());

  // A field without height moves nothing and never divides by zero.
  auto* flat = gui.Attach(new IParameterButton_SVG1(gui.plug, 2, ValueImage(gui), 2, 0, 4.0, Layout(60, 0, 40, 0)));
  flat->mTargetRECT = IRECT(60, 0, 100, 10);
  flat->mValue = 0.3;
  gui.graphics->OnMouseDown(70, 5, &left);
  gui.graphics->OnMouseDrag(70, 9, &left);
  EXPECT_EQ(0.3, flat->mValue);
}

// Right click and double click open the text entry over the shown value: the rectangle follows
// the value shape's placement and text size, and grows at the bottom by half the old text size.
TEST(ParamControls, ValueEntryRectangle)
{
  struct Case
  {
    int vAlign;
    IRECT expected;
  };
  // Field (10, 10, 50, 30), value text size 15, control text size 12 before the prompt.
  const Case cases[] = {{0, IRECT(10, 10, 50, 31)}, {1, IRECT(10, 13, 50, 33)}, {2, IRECT(10, 15, 50, 36)}};
  for (const Case& c : cases) {
    for (bool viaDoubleClick : {false, true}) {
      ControlsFixture gui;
      auto* field = gui.Attach(
          new IParameterButton_SVG1(gui.plug, 1, ValueImage(gui, c.vAlign), 1, 0, 4.0, Layout(10, 10, 40, 20)));
      IMouseMod right(false, true), left(true);
      if (viaDoubleClick)
        gui.graphics->OnMouseDblClick(20, 20, &left);
      else
        gui.graphics->OnMouseDown(20, 20, &right);
      EXPECT_EQ(field, gui.graphics->textEntryControl);
      EXPECT_EQ(c.expected, gui.graphics->textEntryRect) << "vAlign " << c.vAlign;
      EXPECT_EQ("0.0", gui.graphics->textEntryText);
      EXPECT_EQ(15, field->mText.mSize);
      EXPECT_EQ(8, field->mTextEntryLength);
    }
  }
  // The typed text comes back as the field's value and reaches the plug-in.
  ControlsFixture gui;
  auto* field = gui.Attach(new IParameterButton_SVG1(gui.plug, 1, ValueImage(gui), 1, 0, 4.0, Layout(10, 10, 40, 20)));
  gui.graphics->SetFromStringAfterPrompt(field, gui.plug->GetParam(1), "-5");
  EXPECT_EQ(0.25, field->mValue);
  EXPECT_EQ(-5.0, gui.plug->GetParam(1)->Value());
}

// A bar knob (interaction -1) ignores clicks, drags, wheel and double clicks but shows hover;
// an interactive knob shows its value text while hovered, or always with mAlwaysShowValue.
TEST(ParamControls, KnobHoverAndInteraction)
{
  ControlsFixture gui;
  gui.graphics->mHandleMouseOver = true;
  ISVGImage* image = ValueImage(gui);
  auto* bar = gui.Attach(new ISVGKnobControl(gui.plug, -1, image, -1, 0, 4.0, true, Layout(0, 0, 20, 40)));
  bar->mValue = 0.5;
  IMouseMod left(true), right(false, true), none;
  gui.graphics->OnMouseDown(5, 20, &left);
  gui.graphics->OnMouseDrag(5, 2, &left);
  gui.graphics->OnMouseUp(5, 2, &left);
  gui.graphics->OnMouseWheel(5, 20, &none, 5);
  gui.graphics->OnMouseDown(5, 20, &right);
  gui.graphics->OnMouseDblClick(5, 20, &left);
  EXPECT_EQ(0.5, bar->mValue);
  EXPECT_EQ(nullptr, gui.graphics->textEntryControl);

  gui.DrawAll();
  EXPECT_FALSE(bar->IsDirty());
  gui.graphics->OnMouseOver(5, 20, &none);
  EXPECT_TRUE(bar->mHover);
  EXPECT_TRUE(bar->IsDirty());
  gui.DrawAll();
  gui.graphics->OnMouseOver(60, 20, &none);  // nothing there: the knob keeps its hover
  EXPECT_TRUE(bar->mHover);
  gui.Attach(new IPanelControlSVG(gui.plug, IColor(), Layout(50, 0, 50, 50)));
  gui.graphics->OnMouseOver(60, 20, &none);
  EXPECT_FALSE(bar->mHover);
  EXPECT_TRUE(bar->IsDirty());
  EXPECT_TRUE(gui.plug->events.empty());

  // Interactive, shown on hover only.
  ISVGImage* knobImage = ValueImage(gui);
  auto* knob = gui.Attach(new ISVGKnobControl(gui.plug, 1, knobImage, 1, 0, 4.0, false, Layout(0, 50, 20, 10)));
  gui.DrawAll();
  ISVGLayer* textLayer = knobImage->mLayers.Get(1);
  EXPECT_FALSE(textLayer->mShowText);
  EXPECT_STREQ("0.0 dB", SVGValueShape(knobImage)->mText.Get());
  gui.graphics->OnMouseOver(5, 55, &none);
  gui.DrawAll();
  EXPECT_TRUE(textLayer->mShowText);
  gui.graphics->OnMouseWheel(5, 55, &none, 10);
  EXPECT_NEAR(0.1, knob->mValue, 1e-12);
  gui.graphics->OnMouseDown(5, 55, &left);
  gui.graphics->OnMouseUp(5, 55, &left);
  // A click is a touch and a release with no value between.
  EXPECT_EQ((Log{"touch 1", "set 1", "release 1", "touch 1", "release 1"}), gui.plug->events);

  // Set by the plug-in through the GUI: shown, not sent back.
  gui.plug->events.clear();
  gui.graphics->SetParameterFromGUI(1, true, 0.25);
  EXPECT_EQ(0.25, knob->mValue);
  EXPECT_TRUE(knob->IsDirty());
  EXPECT_TRUE(gui.plug->events.empty());
}
