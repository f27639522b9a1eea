// Display and command controls: text fields, the invisible click area, the command button and
// the resize corner.
#include <gtest/gtest.h>

#include "graphics/controls/ISVGCommandControls.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "tests/controls/ControlsFixture.h"

namespace {

using Ints = std::vector<int>;
const IColor kBack(255, 240, 240, 240);
const Pixel kBackPixel{255, 240, 240, 240};

// A two-frame button picture: grey released, red pressed.
ISVGImage* ButtonImage(ControlsFixture& gui)
{
  ISVGImage* image = gui.NewImage();
  AddLayer(image, {MakeRect(IColor(255, 90, 90, 90)), MakeRect(IColor(255, 255, 0, 0))});
  return image;
}

}  // namespace

// A text field with an empty text draws nothing at all, not even the layers under its text; a
// text is written into the value shape (a bounded copy) and a change marks the field dirty.
TEST(TextControls, EmptyTextDrawsNothingAndTextsAreBounded)
{
  ControlsFixture gui;
  gui.Attach(new IPanelControlSVG(gui.plug, kBack, Layout(0, 0, 120, 60)));
  ISVGImage* image = gui.NewImage();
  AddLayer(image, {MakeRect(IColor(255, 30, 30, 30))});
  AddLayer(image, {TextShape("", 12, IColor(255, 255, 255, 255))});
  auto* field = gui.Attach(new ITextControl_SVG1(gui.plug, image, nullptr, Layout(10, 10, 60, 20)));
  gui.DrawAll();
  EXPECT_EQ(kBackPixel, gui.At(12, 12));

  field->SetClean();
  field->SetText("-23.0");
  EXPECT_TRUE(field->IsDirty());
  gui.DrawAll();
  EXPECT_EQ((Pixel{255, 30, 30, 30}), gui.At(12, 12));
  EXPECT_STREQ("-23.0", SVGValueShape(image)->mText.Get());
  field->SetClean();
  field->SetClean();
  field->SetText("-23.0");
  EXPECT_FALSE(field->IsDirty());  // unchanged text: no redraw

  const std::string longText(4000, '8');
  auto* bounded = new ITextControl_SVG2(gui.plug, image, longText.c_str(), -1, Layout(0, 0, 10, 10));
  gui.Attach(bounded);
  EXPECT_EQ(kSVGTextMaxLength, bounded->mStr.GetLength());
  bounded->SetText(longText.c_str());
  EXPECT_EQ(kSVGTextMaxLength, bounded->mStr.GetLength());
}

// The readout text sends its command on Shift-click only, once, and never prompts; the invisible
// click area sends on every click and ignores double clicks.
TEST(CommandControls, TextAndInvisibleClickCommands)
{
  ControlsFixture gui;
  ISVGImage* image = gui.NewImage();
  AddLayer(image, {TextShape("", 12, IColor())});
  gui.Attach(new ITextControl_SVG2(gui.plug, image, "-14.0", 50, Layout(0, 0, 40, 20)));
  gui.Attach(new ITextControl_SVG2(gui.plug, image, "-14.0", -1, Layout(0, 20, 40, 20)));
  gui.Attach(new IInvisibleClickControl_SVG1(gui.plug, 52, Layout(60, 0, 40, 20)));
  IMouseMod left(true), shift(true, false, true), right(false, true);
  gui.graphics->OnMouseDown(5, 5, &left);
  gui.graphics->OnMouseDown(5, 5, &right);
  gui.graphics->OnMouseUp(5, 5, &right);
  EXPECT_TRUE(gui.plug->changed.empty());
  gui.graphics->OnMouseDown(5, 5, &shift);
  gui.graphics->OnMouseUp(5, 5, &shift);
  EXPECT_EQ(Ints{50}, gui.plug->changed);
  gui.graphics->OnMouseDown(5, 25, &shift);  // no command
  EXPECT_EQ(Ints{50}, gui.plug->changed);
  EXPECT_EQ(nullptr, gui.graphics->textEntryControl);

  gui.plug->changed.clear();
  gui.graphics->OnMouseDown(70, 5, &left);
  gui.graphics->OnMouseUp(70, 5, &left);
  gui.graphics->OnMouseDblClick(70, 5, &left);
  EXPECT_EQ(Ints{52}, gui.plug->changed);
}

// The command button sends its command on mouse-down, before its redraw, and shows frame 1
// until the mouse-up; without a picture it draws nothing.
TEST(CommandControls, ClickControlShowsThePress)
{
  ControlsFixture gui;
  gui.Attach(new IPanelControlSVG(gui.plug, kBack, Layout(0, 0, 120, 60)));
  auto* button = gui.Attach(new ISVGClickControl(gui.plug, 46, ButtonImage(gui), Layout(10, 10, 20, 20)));
  gui.Attach(new ISVGClickControl(gui.plug, 47, nullptr, Layout(50, 10, 20, 20)));
  gui.DrawAll();
  EXPECT_EQ((Pixel{255, 90, 90, 90}), gui.At(20, 20));
  IMouseMod left(true);
  gui.graphics->OnMouseDown(20, 20, &left);
  EXPECT_EQ(Ints{46}, gui.plug->changed);
  EXPECT_TRUE(button->mPressed);
  gui.DrawDirty();
  EXPECT_EQ((Pixel{255, 255, 0, 0}), gui.At(20, 20));
  gui.graphics->OnMouseUp(20, 20, &left);
  gui.DrawDirty();
  EXPECT_EQ((Pixel{255, 90, 90, 90}), gui.At(20, 20));
  EXPECT_EQ(Ints{46}, gui.plug->changed);  // once per press

  gui.graphics->OnMouseDown(60, 20, &left);
  gui.DrawAll();
  EXPECT_EQ(kBackPixel, gui.At(60, 20));
}

// The resize corner: every drag step is kept and sent; a double click sends the reset command
// and sets the arrow; the cursor follows the mouse in and out.
TEST(CommandControls, ResizeCornerCommandsAndCursors)
{
  ControlsFixture gui;
  gui.graphics->mHandleMouseOver = true;
  gui.Attach(new IPanelControlSVG(gui.plug, kBack, Layout(0, 0, 120, 60)));
  auto* corner = gui.Attach(new ISVGResizeControl(gui.plug, 59, 60, ButtonImage(gui), Layout(100, 40, 16, 16)));
  std::vector<std::pair<int, int>> seen;
  struct Recorder : HostCallRecordingPlug
  {};
  IMouseMod none, left(true);
  gui.graphics->OnMouseOver(105, 45, &none);
  EXPECT_EQ(Ints{1}, gui.graphics->cursors);
  gui.graphics->OnMouseOver(50, 20, &none);  // over the panel
  EXPECT_EQ((Ints{1, 0}), gui.graphics->cursors);

  gui.graphics->cursors.clear();
  gui.graphics->OnMouseDown(105, 45, &left);
  EXPECT_EQ(0, corner->mDragX);
  EXPECT_EQ(Ints{1}, gui.graphics->cursors);
  gui.graphics->OnMouseDrag(115, 45, &left);
  seen.emplace_back(corner->mDragX, corner->mDragY);
  gui.graphics->OnMouseDrag(115, 50, &left);
  seen.emplace_back(corner->mDragX, corner->mDragY);
  gui.graphics->OnMouseUp(115, 50, &left);
  EXPECT_EQ((Ints{59, 59}), gui.plug->changed);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 0}, {0, 5}}), seen);
  EXPECT_EQ(0, corner->mDragX);  // the last step stays until the next press...
  EXPECT_EQ(5, corner->mDragY);

  gui.graphics->OnMouseDblClick(105, 45, &left);
  EXPECT_EQ((Ints{59, 59, 60}), gui.plug->changed);
  EXPECT_EQ(0, corner->mDragY);  // ...or double click
  EXPECT_EQ(0, gui.graphics->cursors.back());
}
