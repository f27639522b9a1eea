// The mode display: which controls each mode shows, the units, the peak-meter caption and the
// channel labels after the settings, and that only changed texts are marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/productgui/EditorModelFixture.h"

namespace {
bool InGroup(const WDL_TypedBuf<int>& group, int index)
{
  return std::find(group.Get(), group.Get() + group.GetSize(), index) != group.Get() + group.GetSize();
}

// Units of the level readouts that follow the settings: "RMS", "EBU" and "DIAL".
const int kRMSUnits[] = {77, 83, 88};
const int kEBUUnits[] = {111, 117, 122, 128, 133};
const int kDialUnits[] = {150, 156, 161};
const int kLabels[] = {207, 213, 219, 225, 231, 237};
}  // namespace

using ModeDisplay = EditorModelFixture;

TEST_F(ModeDisplay, ShowsOneModeGroupAndTheCommonControls)
{
  const int visibleCounts[] = {124, 120, 122};
  for (int type : {kTypeEBU, kTypeDIAL, kTypeRMS}) {
    SCOPED_TRACE(type);
    Set(kType, type);
    EXPECT_EQ((int)Visible().size(), visibleCounts[type]);
    for (int i = 0; i < 244; ++i) {
      bool grouped = false, inShown = InGroup(plug.ModeGroup(type), i);
      for (int mode = 0; mode < 3; ++mode) grouped = grouped || InGroup(plug.ModeGroup(mode), i);
      EXPECT_EQ(Control(i)->mHidden, grouped && !inShown) << i;
    }
  }
}

TEST_F(ModeDisplay, UnitsFollowOffsetAndMeterMode)
{
  struct Row
  {
    int meterMode, offset;
    const char* unit;
  };
  const Row rms[] = {{0, 0, "dBov"}, {1, 0, "dBFS"}, {2, 0, "dBov"}, {0, 1, "dB"}, {1, 1, "dB"}, {2, 1, "dB"}};
  for (const Row& row : rms) {
    Set(kRMSMeterMode, row.meterMode);
    Set(kRMSOffset, row.offset);
    for (int index : kRMSUnits) EXPECT_EQ(TextOf(index), row.unit) << row.meterMode << "/" << row.offset;
  }
  // Units of every mode are kept up to date whichever mode is shown.
  Set(kType, kTypeDIAL);
  Set(kEBUOffset, 1);
  for (int index : kEBUUnits) EXPECT_EQ(TextOf(index), "LU");
  Set(kEBUOffset, 0);
  for (int index : kEBUUnits) EXPECT_EQ(TextOf(index), "LUFS");
  Set(kDialOffset, 1);
  for (int index : kDialUnits) EXPECT_EQ(TextOf(index), "LK");
  Set(kDialOffset, 0);
  for (int index : kDialUnits) EXPECT_EQ(TextOf(index), "LKFS");
  // The other units keep the layout's texts.
  for (auto [index, unit] : {std::pair<int, const char*>{94, "dBFS"},
                             {100, "dBTP"},
                             {106, "dB"},
                             {139, "dBTP"},
                             {145, "LU"},
                             {167, "LK"},
                             {172, "%"},
                             {183, "LK"}})
    EXPECT_EQ(TextOf(index), unit) << index;
}

TEST_F(ModeDisplay, PeakMeterCaptionFollowsModeAndTruePeak)
{
  struct Row
  {
    int type, truePeak;
    const char *caption, *unit;
  };
  const Row rows[] = {
      {kTypeRMS, 1, "Peak", "dBFS"},  {kTypeEBU, 1, "True Peak", "dBTP"}, {kTypeDIAL, 1, "True Peak", "dBTP"},
      {kTypeDIAL, 0, "Peak", "dBFS"}, {kTypeEBU, 0, "Peak", "dBFS"},      {kTypeRMS, 0, "Peak", "dBFS"},
  };
  for (const Row& row : rows) {
    Set(kType, row.type);
    Set(kEnableTruePeak, row.truePeak);
    EXPECT_EQ(TextOf(187), row.caption) << row.type << "/" << row.truePeak;
    EXPECT_EQ(TextOf(188), row.unit) << row.type << "/" << row.truePeak;
  }
}

TEST_F(ModeDisplay, ChannelLabelsFollowTheModesConfiguration)
{
  struct Row
  {
    int type, param, config;
    const char* labels;  // the six labels joined by '|'
  };
  const Row rows[] = {
      {kTypeEBU, kEBUChannelConfig, 0, "M|||||"},           {kTypeEBU, kEBUChannelConfig, 1, "L|R||||"},
      {kTypeEBU, kEBUChannelConfig, 2, "L|R|Ls|Rs||"},      {kTypeEBU, kEBUChannelConfig, 3, "L|R|Ls|Rs|LFE|"},
      {kTypeEBU, kEBUChannelConfig, 4, "L|R|C|LFE|Ls|Rs"},  {kTypeDIAL, kDialChannelConfig, 0, "M|||||"},
      {kTypeDIAL, kDialChannelConfig, 3, "L|R|Ls|Rs|LFE|"}, {kTypeRMS, kRMSChannelConfig, 1, "L|R|3|4|5|6"},
      {kTypeRMS, kRMSChannelConfig, 4, "L|R|3|4|5|6"},
  };
  for (const Row& row : rows) {
    Set(kType, row.type);
    Set(row.param, row.config);
    std::string labels;
    for (int k = 0; k < 6; ++k) labels += (k ? "|" : "") + TextOf(kLabels[k]);
    EXPECT_EQ(labels, row.labels) << row.type << "/" << row.config;
  }
}

TEST_F(ModeDisplay, MarksOnlyTextsThatChange)
{
  Set(kType, kTypeEBU);
  Set(kEBUChannelConfig, 4);
  CleanAll();
  Set(kEBUChannelConfig, 1);
  EXPECT_EQ(Dirty(), (std::vector<int>{219, 225, 231, 237}));
  EXPECT_EQ(TextOf(207), "L");
  EXPECT_EQ(TextOf(213), "R");

  // A second display with unchanged settings marks nothing, visibility included.
  CleanAll();
  plug.UpdateModeDisplay();
  EXPECT_TRUE(Dirty().empty());
}

TEST_F(ModeDisplay, AnotherThreadLeavesItToTheGUITick)
{
  Gui()->mShowTooltips = false;
  std::thread host([this] {
    Set(kType, kTypeDIAL);
    Set(kToggleTooltips, 0);
    Set(kToggleTooltips, 1);
  });
  host.join();
  EXPECT_TRUE(Control(2)->mHidden) << "nothing changes off the GUI thread";
  EXPECT_FALSE(Gui()->mShowTooltips);

  Gui()->OnGUITimerTick();
  EXPECT_FALSE(plug.HandOverFlag(Brelvo::kModeDisplayDue).load());
  EXPECT_FALSE(Control(2)->mHidden);
  EXPECT_TRUE(Control(0)->mHidden);
  EXPECT_EQ((int)Visible().size(), 122);
  EXPECT_TRUE(Gui()->mShowTooltips);

  // On the GUI thread both act at once.
  Set(kType, kTypeRMS);
  Set(kToggleTooltips, 0);
  EXPECT_FALSE(Control(0)->mHidden);
  EXPECT_FALSE(Gui()->mShowTooltips);
  EXPECT_TRUE(Gui()->mHandleMouseOver);
}

// A mode set on a host thread while the editor is closed shows as soon as it opens again, before
// any tick; so does a tooltips switch.
TEST_F(ModeDisplay, ModeSetWhileClosedShowsWhenTheEditorOpens)
{
  plug.OnGUIOpen();
  plug.OnGUIClose();
  std::thread host([this] {
    Set(kType, kTypeDIAL);
    Set(kToggleTooltips, 0);
  });
  host.join();
  EXPECT_TRUE(Control(2)->mHidden);
  plug.OnGUIOpen();
  EXPECT_FALSE(Control(2)->mHidden);
  EXPECT_TRUE(Control(0)->mHidden);
  EXPECT_EQ((int)Visible().size(), 122);
  EXPECT_FALSE(Gui()->mShowTooltips);
}

TEST(EditorStart, StoredModeAndScaleShowFromTheStart)
{
  ScopedDataHome home;
  {
    TestBrelvo plug;
    plug.SetFromHost(kType, kTypeEBU);
    plug.SetFromHost(kGUIScale, 1.5);
    plug.SetFromHost(kEBUChannelConfig, 0);
    ASSERT_TRUE(plug.SaveDefaultPreset(plug.IPlugPathes::mPresetFolder));
  }
  Brelvo plug;
  IGraphics* gui = static_cast<IGraphics*>(plug.GetGUI());
  int visible = 0;
  for (int i = 0; i < gui->GetNControls(); ++i) visible += gui->GetControl(i)->mHidden ? 0 : 1;
  EXPECT_EQ(visible, 120);
  EXPECT_FALSE(gui->GetControl(1)->mHidden);
  EXPECT_EQ(gui->GetControl(243)->mRECT, IRECT(908, 512, 924, 528));
  EXPECT_STREQ(dynamic_cast<ISVGTextControl*>(gui->GetControl(207))->GetText(), "M");
  // Every control shows its parameter's value.
  EXPECT_DOUBLE_EQ(gui->GetControl(21)->mValue, plug.GetParam(kType)->GetNormalized());
  EXPECT_DOUBLE_EQ(gui->GetControl(50)->mValue, 0.0);
  // The tooltips are on as "Toggle Tooltips" says, with mouse-over handling.
  EXPECT_EQ(plug.GetParam(kToggleTooltips)->Int(), 1);
  EXPECT_TRUE(gui->mShowTooltips);
  EXPECT_TRUE(gui->mHandleMouseOver);
}
