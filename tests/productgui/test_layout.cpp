// The editor's layout: every control in its place and class, the mode groups and index lists,
// and the rectangles at the GUI scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "graphics/controls/IExtPresetMenu_SVG1_New.h"
#include "graphics/controls/IMyHelpMenuExt_SVG1.h"
#include "graphics/controls/ISVGCommandControls.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "graphics/controls/ISVGParamControls.h"
#include "graphics/controls/ISVGValueControls.h"
#include "product/gui/BrelvoLayout.h"
#include "product/gui/BrelvoSkin.h"
#include "tests/productgui/EditorModelFixture.h"

namespace {

// One letter per control class.
char ClassLetter(IControl* control)
{
  // Keyed by the exact dynamic class, so a control whose class derives from a listed one still
  // maps to '?' rather than to its base's letter, and the order check then fails at that index.
  static const std::map<std::type_index, char> letters = {
      {typeid(IPanelControlSVG), 'P'},
      {typeid(IBitmapControl_SVG1), 'B'},
      {typeid(ITextControl_SVG1), 'T'},
      {typeid(ITextControl_SVG2), 'U'},
      {typeid(IInvisibleClickControl_SVG1), 'I'},
      {typeid(IMyHelpMenuExt_SVG1), 'H'},
      {typeid(IExtPresetMenu_SVG1_New), 'M'},
      {typeid(IMyPopupMenu_SVG1), 'O'},
      {typeid(ISwitchControl_SVG1), 'S'},
      {typeid(ISVGClickControl1), 'C'},
      {typeid(IParameterButton_SVG1), 'V'},
      {typeid(ISVGKnobControl), 'K'},
      {typeid(ISVGClickControl), 'X'},
      {typeid(ISVGResizeControl), 'R'},
  };
  auto found = letters.find(typeid(*control));
  return found == letters.end() ? '?' : found->second;
}

// The attach order written out: backgrounds, header, settings, readouts, peak meter, resize handle.
std::string ExpectedClasses()
{
  // A readout with a match command spans six controls and one without spans five: box, caption,
  // text, value (U with a command, T without), unit, then the X click control for the match.
  const std::string withMatch = "BTTUTX", plain = "BTTTT";
  // Indices 0 to 2 are the three mode panels and 3 to 8 the six backgrounds, two per mode, as
  // GroupsAndIndexLists expects.
  std::string s = "PPPBBBBBB";
  s += "BTTTTTTIHMTTOTSTTSC";
  s += "TTOTVTTVTTSTTOTTVTTO";
  s += "TTOTVTTVTTS";
  s += "TTOTVTTVTTSTTV";
  for (bool match : {true, false, true, true, true, false}) s += match ? withMatch : plain;
  for (bool match : {true, false, true, false, true, true, false}) s += match ? withMatch : plain;
  for (bool match : {true, false, true, false, false, true, false}) s += match ? withMatch : plain;
  // Controls 184 to 206, then six columns of six controls each from 207, then the resize handle at
  // 243: 9 + 64 + 34 + 39 + 38 + 23 + 36 + 1 = 244.
  s += "BBBTT" + std::string(18, 'T');
  for (int k = 0; k < 6; ++k) s += "TKKTBB";
  return s + "R";
}

// Both ends are included: Range(28, 47) has 20 entries.
std::vector<int> Range(int first, int last)
{
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

// One index per meter column: each "TKKTBB" block is six controls wide, so 208, 214, ..., 238 are
// the six orange bars.
std::vector<int> Every6th(int first)
{
  std::vector<int> out;
  for (int k = 0; k < 6; ++k) out.push_back(first + 6 * k);
  return out;
}

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts)
{
  std::vector<int> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<int> List(const WDL_TypedBuf<int>& buf)
{
  return std::vector<int>(buf.Get(), buf.Get() + buf.GetSize());
}

// Group lists are compared sorted, so the order in which a group collects its controls does not
// matter.
std::vector<int> Sorted(std::vector<int> v)
{
  std::sort(v.begin(), v.end());
  return v;
}

// All four sides go into one string, so a failed comparison prints the whole rectangle.
std::string Rect(const IRECT& r)
{
  return std::to_string(r.L) + "," + std::to_string(r.T) + "," + std::to_string(r.R) + "," + std::to_string(r.B);
}

}  // namespace

using Layout = EditorModelFixture;

TEST_F(Layout, AttachesAllControlsInTheirClassesAndOrder)
{
  // ASSERT stops the test here, so the loop below never indexes past the last control.
  ASSERT_EQ(Gui()->GetNControls(), 244);
  std::string classes;
  // Compared as one string: a failure shows the first index whose class differs.
  for (int i = 0; i < 244; ++i) classes += ClassLetter(Control(i));
  EXPECT_EQ(classes, ExpectedClasses());
  EXPECT_EQ(static_cast<IControl*>(plug.ResizeControl()), Control(243));
  EXPECT_TRUE(Gui()->mHandleMouseOver);
}

TEST_F(Layout, GroupsAndIndexLists)
{
  // Orange bars (208 + 6k) and their lamps (211 + 6k) belong to both the RMS and EBU groups; cyan
  // ones (209, 212 + 6k) only to Dial.
  const std::vector<int> orange = Sorted(Concat({Every6th(208), Every6th(211)}));
  const std::vector<int> cyan = Sorted(Concat({Every6th(209), Every6th(212)}));
  EXPECT_EQ(Sorted(List(plug.ModeGroup(0))), Concat({{0, 3, 4}, Range(28, 47), Range(73, 106), orange}));
  EXPECT_EQ(Sorted(List(plug.ModeGroup(1))), Concat({{1, 5, 6}, Range(48, 58), Range(107, 145), orange}));
  EXPECT_EQ(Sorted(List(plug.ModeGroup(2))), Concat({{2, 7, 8}, Range(59, 72), Range(146, 183), cyan}));

  // Starts of the readout boxes, stepping 6 for a readout with a match and 5 without, e.g. 73 + 6
  // = 79, 79 + 5 = 84.
  const int boxes[20] = {73, 79, 84, 90, 96, 102, 107, 113, 118, 124, 129, 135, 141, 146, 152, 157, 163, 168, 173, 179};
  for (int i = 0; i < 20; ++i) {
    // The value is the fourth control of every readout block and the unit the fifth, whichever of
    // the two spans it has.
    EXPECT_EQ(plug.ReadoutControl(2 * i), boxes[i] + 3) << "value of readout " << i;
    EXPECT_EQ(plug.ReadoutControl(2 * i + 1), boxes[i] + 4) << "unit of readout " << i;
  }
  // Readouts 40 and 41 are the peak meter's "Peak" and "dBFS" captions.
  EXPECT_EQ(plug.ReadoutControl(40), 187);
  EXPECT_EQ(plug.ReadoutControl(41), 188);

  std::vector<int> meters;
  for (int slot = 0; slot < kNumMeterSlots; ++slot) meters.push_back(plug.MeterControl(slot));
  // Slots run in blocks of six channels: orange bars, orange lamps, cyan bars, cyan lamps, peak
  // numbers, then the texts at 207 + 6k.
  EXPECT_EQ(meters, Concat({Every6th(208), Every6th(211), Every6th(209), Every6th(212), Every6th(210), Every6th(207)}));
}

TEST_F(Layout, BindingsTextsAndTooltips)
{
  struct Row
  {
    int index, param;
    const char* text;
    const char* tooltip;
  };
  // A param of -1 means no parameter is bound; a null text skips the text check, while the tooltip
  // is always compared.
  const Row rows[] = {
      {10, -1, "Velmar V", ""},
      {14, -1, "QV", ""},
      {15, -1, "Halvik", ""},
      {16, -1, nullptr, "Ctrl mouse click to reset GUI scale"},
      {17, -1, nullptr, "Info"},
      {18, -1, nullptr, "Preset menu"},
      {21, kType, nullptr, "Measurement mode: RMS/EBU/Dial"},
      {23, kSync, nullptr, "DAW sync off/on"},
      {25, -1, "AUTO.", ""},
      {26, kWriteAutomationData, nullptr, "Automation data off/on"},
      {27, kReset, nullptr, "Reset measurement"},
      {28, -1, "CH.", ""},
      {30, kRMSChannelConfig, nullptr, "Channel configuration: Stereo/Left/Right/4.0/6.0"},
      {31, -1, "GAIN", ""},
      {32, kRMSGain, nullptr, "Additional pre-gain"},
      {44, kRMSWindow, nullptr, "RMS Window size"},
      {47, kRMSWeighting, nullptr, "Additional pre-filter: BS1770/Leq(A)/Leq(B)/Leq(C)/Leq(M)/Leq(A)+3dB"},
      {50, kEBUChannelConfig, nullptr, "Channel configuration: 1.0/2.0/4.0/4.1/5.1"},
      {58, kEBUOffset, nullptr, "Show measurement against reference level"},
      {70, -1, "SL", ""},
      {72, kDialSWindow, nullptr, "S-Window in ms"},
      {76, -1, "-144.0", "RMS Integrated"},
      {78, -1, nullptr, "Match RMS Integrated with reference level"},
      {103, -1, " ", ""},
      {104, -1, "Crest", ""},
      {105, -1, "0.0", "Crest (Peak - RMS Integrated)"},
      {171, -1, "0", "Dialog Percentage in %"},
      {187, -1, "Peak", ""},
      {188, -1, "dBFS", ""},
      {189, -1, "12", ""},
      {190, -1, "0", ""},
      {206, -1, "48", ""},
      {210, -1, "-144.0", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(Control(row.index)->mParamIdx, row.param);
    if (row.text) {
      EXPECT_EQ(TextOf(row.index), row.text);
    }
    EXPECT_STREQ(Control(row.index)->mTooltip.Get(), row.tooltip);
  }
  // The version line is checked against the plug-in's own text.
  EXPECT_EQ(TextOf(19), plug.GetVersionText());

  // Value fields edit their own parameter, vertically, four heights for the range.
  for (int index : {32, 35, 44, 52, 55, 63, 66, 72}) {
    auto* field = dynamic_cast<IParameterButton_SVG1*>(Control(index));
    // ASSERT here ends the whole test at the first field of another class.
    ASSERT_NE(field, nullptr) << index;
    EXPECT_EQ(field->mInteractionIdx, field->mParamIdx);
    EXPECT_EQ(field->mDirection, 0);
    EXPECT_EQ(field->mGearing, 4.0);
  }
  // Bars take no mouse and always show their value; commands of the readouts and the corner.
  auto* bar = dynamic_cast<ISVGKnobControl*>(Control(208));
  EXPECT_EQ(bar->mInteractionIdx, -1);
  EXPECT_TRUE(bar->mAlwaysShowValue);
  EXPECT_EQ(dynamic_cast<ITextControl_SVG2*>(Control(76))->mAction, kCmdMatchRMSIntegrated);
  EXPECT_EQ(dynamic_cast<ISVGClickControl*>(Control(78))->mAction, kCmdMatchRMSIntegrated);
  EXPECT_EQ(dynamic_cast<ISVGClickControl*>(Control(178))->mAction, kCmdMatchDialTruePeak);
  EXPECT_EQ(dynamic_cast<IInvisibleClickControl_SVG1*>(Control(16))->mAction, kCmdResetScaleCtrlClick);
  EXPECT_EQ(plug.ResizeControl()->mAction, kCmdResizeDrag);
  EXPECT_EQ(plug.ResizeControl()->mDblClickAction, kCmdResetScale);

  // Help menu: the product's own pages and the two switches.
  auto* help = dynamic_cast<IMyHelpMenuExt_SVG1*>(Control(17));
  EXPECT_STREQ(help->mManualURL.Get(), kManualURL);
  EXPECT_STREQ(help->mVersionURL.Get(), kChangelogURL);
  EXPECT_EQ(help->mTooltipsParam, kToggleTooltips);
  EXPECT_EQ(help->mTruePeakParam, kEnableTruePeak);
  // Preset browser: lists the user folder (the default preset lives in its "AAX" subfolder).
  auto* presets = dynamic_cast<IExtPresetMenu_SVG1_New*>(Control(18));
  EXPECT_STREQ(presets->mPresetFolder.Get(), plug.IPlugPathes::mUserFolder.Get());
  EXPECT_EQ(std::string(presets->mPresetFolder.Get()) + "AAX/", plug.IPlugPathes::mPresetFolder.Get());
  EXPECT_STREQ(presets->mExtension.Get(), "qvp");
  EXPECT_EQ(presets->mNameBudget, 20);
  EXPECT_EQ(presets->mFactoryDefault, &plug.mFactoryDefault);
  EXPECT_EQ(presets->mSaveDefaultAction, kCmdSaveDefaultPreset);
  EXPECT_EQ(presets->GetAreaRECT(presets->mNameArea), IRECT(208, 4, 387, 27));
}

TEST_F(Layout, ImagesOfReadoutsFollowModeAndRow)
{
  auto image = [this](int index) { return dynamic_cast<ISVGControl*>(Control(index))->mImage; };
  auto skin = [this](ESkinImage slot) { return plug.SkinImages().Get(slot); };
  // Boxes alternate between the two skin images row by row; 107 starts the EBU readouts, and its
  // box is again the first image.
  EXPECT_EQ(image(73), skin(kSkinReadoutBox));
  EXPECT_EQ(image(79), skin(kSkinReadoutBoxAlt));
  EXPECT_EQ(image(107), skin(kSkinReadoutBox));  // readout 6
  EXPECT_EQ(image(113), skin(kSkinReadoutBoxAlt));
  // 91 and 93 are the caption and value of box 90 (box + 1, box + 3); 125, 127 and 128 likewise of
  // box 124, and 134 is the match button of box 129 (box + 5).
  EXPECT_EQ(image(91), skin(kSkinReadoutCaption));  // "RMS" lower row keeps the large sizes
  EXPECT_EQ(image(93), skin(kSkinReadoutValue));
  EXPECT_EQ(image(125), skin(kSkinReadoutCaptionSmall));  // "EBU" lower row
  EXPECT_EQ(image(127), skin(kSkinReadoutValueSmall));
  EXPECT_EQ(image(128), skin(kSkinReadoutUnit));
  EXPECT_EQ(image(134), skin(kSkinMatchButton));
  EXPECT_EQ(image(146), skin(kSkinDialBox));
  EXPECT_EQ(image(147), skin(kSkinDialCaption));
  EXPECT_EQ(image(149), skin(kSkinDialValue));
  EXPECT_EQ(image(164), skin(kSkinDialCaptionSmall));
  EXPECT_EQ(image(166), skin(kSkinDialValueSmall));
  EXPECT_EQ(image(167), skin(kSkinDialUnit));
  EXPECT_EQ(image(151), skin(kSkinDialMatchButton));
  EXPECT_EQ(image(209), skin(kSkinCyanBar));
  EXPECT_EQ(image(212), skin(kSkinCyanLed));
  EXPECT_EQ(image(243), skin(kSkinResizeGrip));
}

TEST_F(Layout, RectanglesAtEveryScale)
{
  struct Row
  {
    double scale;
    // The resize handle is a 16 x 16 square in the window's corner at every scale.
    const char *panel, *handle, *orangeBar1, *meterCaption;
  };
  // Left and top are scaled and rounded down, and so are width and height apart from them: at 1.1
  // the orange bar's 408 becomes 448 and its width 16 becomes 17, so its right edge is 465, not
  // 424 × 1.1 rounded down (466).
  const Row rows[] = {
      {0.5, "0,0,308,176", "292,160,308,176", "204,56,212,164", "295,122,306,185"},
      {1.0, "0,0,616,352", "600,336,616,352", "408,112,424,328", "591,245,614,371"},
      {1.1, "0,0,677,387", "661,371,677,387", "448,123,465,360", "650,269,675,407"},
      {1.5, "0,0,924,528", "908,512,924,528", "612,168,636,492", "886,367,920,556"},
      {2.0, "0,0,1232,704", "1216,688,1232,704", "816,224,848,656", "1182,490,1228,742"},
      {3.0, "0,0,1848,1056", "1832,1040,1848,1056", "1224,336,1272,984", "1773,735,1842,1113"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scale);
    // The scale is set first; the rescale layout then places the controls that are already
    // attached.
    plug.SetGUIScalePair(row.scale);
    plug.LayoutGUI(nullptr, kLayoutRescale);
    // Each of the three mode panels covers the whole window.
    for (int panel = 0; panel < 3; ++panel) EXPECT_EQ(Rect(Control(panel)->mRECT), row.panel);
    EXPECT_EQ(Rect(Control(243)->mRECT), row.handle);
    EXPECT_EQ(Rect(Control(208)->mRECT), row.orangeBar1);
    EXPECT_EQ(Rect(Control(187)->mRECT), row.meterCaption);
  }
}

TEST_F(Layout, RectanglesAtScaleOneAreThoseOfTheTables)
{
  const std::pair<int, const char*> rows[] = {
      {3, "0,32,616,88"},       {4, "384,88,616,324"},   {9, "506,38,546,78"},     {13, "542,64,610,80"},
      {17, "504,32,616,80"},    {18, "180,4,415,27"},    {19, "6,334,206,350"},    {27, "333,317,383,357"},
      {28, "128,35,178,53"},    {30, "130,65,176,83"},   {31, "181,41,227,59"},    {42, "371,35,429,53"},
      {44, "377,65,423,83"},    {48, "130,35,176,53"},   {73, "10,98,140,204"},    {74, "15,96,140,131"},
      {76, "13,135,137,185"},   {77, "6,183,131,200"},   {78, "18,185,30,197"},    {124, "10,208,108,314"},
      {147, "19,96,144,131"},   {184, "400,92,462,372"}, {188, "591,101,614,167"}, {189, "422,112,442,130"},
      {206, "550,292,570,310"}, {207, "406,94,426,106"}, {210, "402,332,428,340"}, {211, "408,107,424,112"},
      {242, "568,107,584,112"},
  };
  // The control's index is streamed so a failure names it.
  for (const auto& [index, rect] : rows) EXPECT_EQ(Rect(Control(index)->mRECT), rect) << index;
}

TEST_F(Layout, RescaleOnlyLaysOut)
{
  plug.SetGUIScalePair(2.0);
  // Taken after the scale is set but before the layout, so any control shown or hidden by the
  // layout shows up as a difference.
  const std::vector<int> visible = Visible();
  plug.LayoutGUI(nullptr, kLayoutRescale);
  EXPECT_EQ(Gui()->GetNControls(), 244);
  EXPECT_EQ(Visible(), visible);
  EXPECT_EQ(Rect(Control(0)->mRECT), "0,0,1232,704");

  plug.LayoutGUI(Gui(), 7);  // any other mode does nothing
  EXPECT_EQ(Gui()->GetNControls(), 244);
}

TEST_F(Layout, ResizeHandleDragScalesTheGUI)
{
  IMouseMod mouse(true);
  plug.ResizeControl()->OnMouseDown(610, 345, &mouse);
  // A drag 61 pixels to the right of the press sets the scale to sqrt(1 + 61 / 616), about 1.048.
  plug.ResizeControl()->OnMouseDrag(671, 345, 61, 0, &mouse);
  EXPECT_NEAR(plug.ParamMirror(kGUIScale), std::sqrt(1.0 + 61.0 / 616.0), 1e-12);
  // The parameter is only required within 0.05 of the mirror, which holds the exact computed
  // scale.
  EXPECT_NEAR(plug.GetParam(kGUIScale)->Value(), plug.ParamMirror(kGUIScale), 0.05);
  // The drag leaves the resize flagged as pending for a later hand-over.
  EXPECT_TRUE(plug.HandOverFlag(Brelvo::kResizePending).load());

  // A double click on the handle sets the scale back to exactly 1.0.
  plug.ResizeControl()->OnMouseDblClick(610, 345, &mouse);
  EXPECT_EQ(plug.ParamMirror(kGUIScale), 1.0);
}
