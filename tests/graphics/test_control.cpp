/*
 * Unit tests for rectangle geometry and for how IControl places itself, holds and pushes its
 * value, hides, greys out, prompts and refreshes captions. Most tests build a bare
 * HostCallRecordingPlug and FillControl and read the plug-in's events and changed lists to see
 * what reached the host. The prompt test uses GuiFixture, because a text entry needs attached
 * graphics that record the request. Each test makes its own plug-in, so recorded events never
 * carry over between tests.
 */
#include <gtest/gtest.h>

#include "tests/graphics/GraphicsDoubles.h"

// Contains is half-open: the left and top edges are inside, the right and bottom are not. For r =
// (10,20)-(30,40), the point (29,39) is the last one inside and (30,25) falls on the right edge,
// outside.
TEST(IRECTTest, ContainsIntersectsAndUnion)
{
  const IRECT r(10, 20, 30, 40);
  struct Point
  {
    int x, y;
    bool inside;
  };
  for (const Point& p : {Point{10, 20, true}, Point{29, 39, true}, Point{30, 25, false}, Point{15, 40, false},
                         Point{9, 25, false}, Point{15, 19, false}})
    EXPECT_EQ(p.inside, r.Contains(p.x, p.y)) << p.x << "," << p.y;
  // A default IRECT is empty and contains no point, not even the origin.
  EXPECT_FALSE(IRECT().Contains(0, 0));

  // The other rectangle's right and bottom edges count as inside; this one's do not.
  struct Meet
  {
    IRECT other;
    bool meets;
  };
  // Example: (0,0,10,20) has R = 10 = r.L and B = 20 = r.T, so it meets r; (0,0,9,50) ends at 9,
  // one short of r.L, so it misses.
  const Meet meets[] = {
      {IRECT(0, 0, 10, 20), true},     // other's R and B touch this L and T
      {IRECT(30, 40, 50, 60), false},  // other's L and T touch this R and B
      {IRECT(0, 25, 10, 30), true},
      {IRECT(30, 25, 40, 30), false},
      {IRECT(0, 0, 9, 50), false},
      {IRECT(15, 25, 16, 26), true},
      {IRECT(), false},
  };
  for (const Meet& m : meets) {
    EXPECT_EQ(m.meets, r.Intersects(m.other)) << m.other.L << "," << m.other.T;
  }
  // An empty rectangle meets nothing, whichever side of the call it is on.
  EXPECT_FALSE(IRECT().Intersects(r));

  // Union takes the smaller L and T and the larger R and B: L = min(10,30) = 10, T = min(10,5) =
  // 5, R = 40, B = 20.
  EXPECT_EQ(IRECT(10, 5, 40, 20), IRECT(10, 10, 20, 20).Union(IRECT(30, 5, 40, 15)));
  // The empty rectangle leaves the other unchanged, on either side of Union.
  EXPECT_EQ(r, IRECT().Union(r));
  EXPECT_EQ(r, r.Union(IRECT()));
}

// Every mode on both axes, in both layout forms, with negative values, at the scales the GUI uses.
TEST(ControlLayout, ScaledRectangles)
{
  struct Case
  {
    IRECTResize layout;
    double scale;
    IRECT expected;
  };
  using P = IRECTp;
  using P1 = IRECTp1;
  // Against the 616 x 352 reference, mode 1 adds the value to the scaled width and mode 2 to the
  // scaled height, mode 3 scales the value, and mode 0 keeps it. First case at 1.5: L = 924 -
  // 16*1.5 = 900, T = 528 - 24 = 504, W = H = 24. Fourth case at 1.25: L = 5*1.25 = 6.25,
  // truncated to 6, and W = 770 + 0.
  const Case cases[] = {
      // The corner square of a 924 x 528 window.
      {IRECTResize(P(-16, 1), P(-16, 2), P(16, 3), P(16, 3)), 1.5, IRECT(900, 504, 924, 528)},
      {IRECTResize(P(-16, 1), P(-16, 2), P(16, 3), P(16, 3)), 0.5, IRECT(300, 168, 308, 176)},
      {IRECTResize(P(-16, 1), P(-16, 2), P(16, 3), P(16, 3)), 3.0, IRECT(1800, 1008, 1848, 1056)},
      {IRECTResize(P(5, 3), P(-16, 1), P(0, 1), P(0, 2)), 1.25, IRECT(6, -16, 6 + 770, -16 + 440)},
      // Fixed values ignore the scale; modes 1 and 2 on the other axis give the value unscaled.
      {IRECTResize(P(-7, 0), P(-3, 0), P(10, 2), P(10, 1)), 2.0, IRECT(-7, -3, 3, 7)},
      // Truncation towards zero, also for negative results; unknown modes act as fixed.
      {IRECTResize(P(-5, 3), P(-5, 3), P(7, 3), P(3, 99)), 1.25, IRECT(-6, -6, 2, -3)},
      {IRECTResize(P(-700, 1), P(-400, 2), P(1, 0), P(1, 0)), 1.5, IRECT(-126, -72, -125, -71)},
      // The four-edge form.
      {IRECTResize(P1(10, 3), P1(-10, 2), P1(-10, 1), P1(20, 0)), 2.0, IRECT(20, 684, 1212, 20)},
      {IRECTResize(P1(0, 0), P1(0, 0), P1(0, 1), P1(0, 2)), 0.75, IRECT(0, 0, 462, 264)},
  };
  HostCallRecordingPlug plug;
  for (const Case& c : cases) {
    FillControl control(&plug, IRECT());
    control.mLayout = c.layout;
    // Modes 1 and 2 measure from this reference size once it is scaled.
    control.mRefWidth = 616;
    control.mRefHeight = 352;
    control.SetScale(c.scale, c.scale);
    EXPECT_EQ(c.expected, control.GetScaledRECT())
        << c.scale << " got " << control.GetScaledRECT().L << "," << control.GetScaledRECT().T << ","
        << control.GetScaledRECT().R << "," << control.GetScaledRECT().B;
  }

  // Any variant other than 0 and 1 resolves to the empty rectangle, which is never hit.
  FillControl control(&plug, IRECT(0, 0, 10, 10));
  // The layout holds its values, but variant 2 alone makes the scaled rectangle empty.
  control.mLayout.variant = 2;
  control.SetRECT(control.GetScaledRECT());
  EXPECT_TRUE(control.mRECT.Empty());
  EXPECT_FALSE(control.IsHit(0, 0));
}

// At construction the four values are taken raw: L = -16, T = -16, W = 16 gives (-16,-16,0,0),
// whatever the modes.
TEST(ControlLayout, ConstructionRectangleIgnoresModes)
{
  HostCallRecordingPlug plug;
  FillControl scaled(&plug, IRECTResize(IRECTp(-16, 1), IRECTp(-16, 2), IRECTp(16, 3), IRECTp(16, 3)));
  EXPECT_EQ(IRECT(-16, -16, 0, 0), scaled.mRECT);
  EXPECT_EQ(scaled.mRECT, scaled.mTargetRECT);
  // With no scale set, the reference width is 100.
  EXPECT_EQ(100, scaled.mRefWidth);
  EXPECT_TRUE(scaled.mDirty);
  EXPECT_TRUE(scaled.mNoPrompt);
  EXPECT_STREQ("Verdana", scaled.mText.mFont);
  EXPECT_EQ(12, scaled.mText.mSize);
  EXPECT_EQ(1, scaled.mText.mAlign);
}

// SetDirty(true) clamps mValue into [mClampLo, mClampHi] before pushing it. For example, 1.7 with
// 0..1 becomes 1.0, and 0.1 with 0.2..1 becomes 0.2. The push sets the parameter's normalized
// value, records one "set" and calls OnParamChange once.
TEST(ControlValue, SetDirtyClampsAndPushesToThePlugIn)
{
  struct Case
  {
    double value, clampLo, clampHi, expected;
  };
  for (const Case& c : {Case{1.7, 0.0, 1.0, 1.0}, Case{0.1, 0.2, 1.0, 0.2}, Case{-0.5, 0.0, 1.0, 0.0},
                        Case{0.5, 0.0, 0.4, 0.4}, Case{0.3, 0.0, 1.0, 0.3}}) {
    HostCallRecordingPlug plug;
    FillControl control(&plug, IRECT(0, 0, 10, 10), IColor(), 1);
    control.mClampLo = c.clampLo;
    control.mClampHi = c.clampHi;
    control.mValue = c.value;
    control.mDirty = false;
    control.SetDirty(true);
    EXPECT_DOUBLE_EQ(c.expected, control.mValue);
    EXPECT_TRUE(control.mDirty);
    EXPECT_DOUBLE_EQ(c.expected, plug.GetParam(1)->GetNormalized()) << c.value;
    EXPECT_EQ(std::vector<std::string>{"set 1"}, plug.events);
    EXPECT_EQ(std::vector<int>{1}, plug.changed);
  }

  // Without push, or without a parameter, the plug-in hears nothing.
  HostCallRecordingPlug plug;
  // Parameter index 2 is bound; the second control has no parameter.
  FillControl bound(&plug, IRECT(0, 0, 10, 10), IColor(), 2);
  FillControl unbound(&plug, IRECT(0, 0, 10, 10));
  bound.mValue = 0.9;
  // SetDirty(false) marks the control without pushing anything to the plug-in.
  bound.SetDirty(false);
  // With no parameter there is nothing to push, even when push is asked for.
  unbound.SetDirty(true);
  EXPECT_TRUE(plug.events.empty());
}

TEST(ControlValue, DefaultsFromParameterOrFirstPlugValue)
{
  HostCallRecordingPlug plug;
  // A default of 5.0 in -10..10 normalizes to (5 + 10) / 20 = 0.75, the bound control's default.
  plug.GetParam(0)->InitDouble("Gain", 5.0, -10.0, 10.0, 0.1);
  FillControl bound(&plug, IRECT(0, 0, 10, 10), IColor(), 0);
  EXPECT_DOUBLE_EQ(0.75, bound.mDefaultValue);

  // The first value from the plug-in becomes the default of a control without parameter,
  // without marking it dirty; a double click restores it.
  FillControl unbound(&plug, IRECT(0, 0, 10, 10));
  // Until the plug-in sends a value, the default of an unbound control stays negative, meaning
  // none.
  EXPECT_LT(unbound.mDefaultValue, 0.0);
  unbound.mDirty = false;
  unbound.SetValueFromPlug(0.3);
  EXPECT_DOUBLE_EQ(0.3, unbound.mDefaultValue);
  EXPECT_DOUBLE_EQ(0.3, unbound.GetValue());
  EXPECT_FALSE(unbound.IsDirty());
  // A later, different value marks the control dirty and asks for a redraw, but leaves the default
  // at 0.3.
  unbound.SetValueFromPlug(0.6);
  EXPECT_TRUE(unbound.IsDirty());
  EXPECT_TRUE(unbound.mRedrawRequested);
  IMouseMod mod;
  // The double click puts back the default captured from the first plug-in value.
  unbound.OnMouseDblClick(0, 0, &mod);
  EXPECT_DOUBLE_EQ(0.3, unbound.GetValue());

  // A negative default: a double click changes nothing.
  FillControl noDefault(&plug, IRECT(0, 0, 10, 10));
  noDefault.mValue = 0.4;
  noDefault.mDirty = false;
  noDefault.OnMouseDblClick(0, 0, &mod);
  EXPECT_DOUBLE_EQ(0.4, noDefault.GetValue());
  EXPECT_FALSE(noDefault.IsDirty());
}

// A value equal to the current one is dropped, whether it comes from the plug-in or the user, so
// nothing redraws and the host hears nothing. The aux value 0.0 below leaves the control clean
// too.
TEST(ControlValue, UnchangedValuesCauseNoRedraw)
{
  HostCallRecordingPlug plug;
  FillControl control(&plug, IRECT(0, 0, 10, 10), IColor(), 0);
  control.mValue = 0.5;
  control.mDirty = false;
  control.SetValueFromPlug(0.5);
  control.SetValueFromUserInput(0.5);
  control.AddAuxParam(3);
  control.SetAuxParamValueFromPlug(0, 0.0);
  EXPECT_FALSE(control.IsDirty());
  EXPECT_TRUE(plug.events.empty());

  // A changed user value marks the control dirty and pushes it to the host as "set 0".
  control.SetValueFromUserInput(0.25);
  EXPECT_TRUE(control.IsDirty());
  EXPECT_TRUE(control.mRedrawRequested);
  EXPECT_EQ(std::vector<std::string>{"set 0"}, plug.events);

  // AuxParamIdx maps parameter 3 to aux slot 0; a parameter that was never added gives -1.
  EXPECT_EQ(0, control.AuxParamIdx(3));
  EXPECT_EQ(-1, control.AuxParamIdx(2));
  control.mDirty = control.mRedrawRequested = false;
  control.SetAuxParamValueFromPlug(0, 0.8);
  EXPECT_DOUBLE_EQ(0.8, control.mAuxParams[0].mValue);
  EXPECT_TRUE(control.IsDirty());
  EXPECT_TRUE(control.mRedrawRequested);
}

// Hide(false) must leave the control dirty for two SetClean calls, so the spot it left and the
// control itself both redraw. The third call finds it at rest.
TEST(ControlState, HideDrawsTwiceAndGrayingSetsTheWeight)
{
  HostCallRecordingPlug plug;
  FillControl control(&plug, IRECT(0, 0, 10, 10));
  control.mDirty = false;
  control.Hide(true);
  EXPECT_TRUE(control.mHidden);
  control.Hide(false);
  // Dirty now, dirty again after the first clean, then at rest.
  EXPECT_TRUE(control.IsDirty());
  EXPECT_TRUE(control.SetClean());
  EXPECT_FALSE(control.SetClean());

  // Greying out sets the blend weight to 0.25. SetDimmed then moves the weight between 1.0 and
  // 0.25 while mGrayed stays set; only GrayOut(false) clears the flag.
  control.GrayOut(true);
  EXPECT_TRUE(control.mGrayed);
  EXPECT_FLOAT_EQ(0.25f, control.mBlend.mWeight);
  control.SetDimmed(false);
  EXPECT_TRUE(control.mGrayed);
  EXPECT_FLOAT_EQ(1.0f, control.mBlend.mWeight);
  control.SetDimmed(true);
  EXPECT_TRUE(control.mGrayed);
  EXPECT_FLOAT_EQ(0.25f, control.mBlend.mWeight);
  control.GrayOut(false);
  EXPECT_FALSE(control.mGrayed);
  EXPECT_FLOAT_EQ(1.0f, control.mBlend.mWeight);

  // A control that skips drawing still takes hits. Its hit test is half-open: x = 10 and y = 10
  // fall outside the 10 x 10 rectangle.
  control.SetSkipDraw(true);
  EXPECT_TRUE(control.mSkipDraw);
  EXPECT_TRUE(control.IsHit(5, 5));
  EXPECT_FALSE(control.IsHit(10, 5));
  EXPECT_FALSE(control.IsHit(5, 10));
}

// Prompting is off by default (mNoPrompt is true), so the first right-click opens no entry.
TEST(ControlPrompt, RightClickPromptsOnlyWhenAllowed)
{
  GuiFixture gui;
  FillControl* control = gui.Add(IRECT(10, 20, 50, 41), IColor(), 1);
  IMouseMod right(false, true);
  control->OnMouseDown(15, 25, &right);
  EXPECT_EQ(nullptr, gui.graphics->textEntryControl);  // prompts are off by default

  control->mNoPrompt = false;
  // Centre of (10,20)-(50,41): ((10+50)/2, (20+41)/2) = (30, 30). A 40 x 16 entry centred there
  // spans 10..50 by 22..38.
  control->OnMouseDown(15, 25, &right);
  EXPECT_EQ(control, gui.graphics->textEntryControl);
  // A 40 x 16 entry centred on the control: centre (30, 30).
  EXPECT_EQ(IRECT(10, 22, 50, 38), gui.graphics->textEntryRect);
  EXPECT_TRUE(control->mRedrawRequested);

  // A rectangle passed by the caller is used as given, with no centring.
  IRECT given(1, 2, 3, 4);
  control->PromptUserInput(&given);
  EXPECT_EQ(given, gui.graphics->textEntryRect);

  // A control without a parameter opens no entry, even with prompting allowed.
  FillControl* unbound = gui.Add(IRECT(0, 0, 5, 5));
  unbound->mNoPrompt = false;
  gui.graphics->textEntryControl = nullptr;
  unbound->PromptUserInput();
  EXPECT_EQ(nullptr, gui.graphics->textEntryControl);
}

// Normalized 0.75 on -10..10 displays as 5.0 with the unit, and the name caption is the parameter
// name plus its unit. A second SetDirty produces the same texts, so neither caption control is
// marked again.
TEST(ControlCaptions, RefreshedOnlyWhenTheTextChanges)
{
  HostCallRecordingPlug plug;
  plug.GetParam(0)->InitDouble("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
  FillControl control(&plug, IRECT(0, 0, 10, 10), IColor(), 0);
  FillControl value(&plug, IRECT(0, 0, 10, 10));
  FillControl name(&plug, IRECT(0, 0, 10, 10));
  control.mValDisplayControl = &value;
  control.mNameDisplayControl = &name;
  control.mValue = 0.75;
  control.SetDirty(true);
  EXPECT_EQ("5.0 dB", value.GetCaptionText());
  EXPECT_EQ("Gain dB", name.GetCaptionText());
  value.mDirty = name.mDirty = false;
  control.SetDirty(true);
  EXPECT_FALSE(value.IsDirty());
  EXPECT_FALSE(name.IsDirty());
}
